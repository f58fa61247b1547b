/*
 * Helpers that look up a kind's parameters and their oscillators, read the global time, and supply
 * tiny textures and clears for drawing. The lookups accept null settings, so callers need not
 * check first.
 */
#include "engine/shaders/KindSupport.h"

#include <map>

#include "engine/model/GlobalTimeParameters.h"
#include "engine/model/Parameter.h"
#include "engine/shaders/settings/SettingsCatalogue.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "engine/tilebrowser/CommonViews.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofTexture.h"

std::shared_ptr<Parameter> requiredParameter(ShaderSettings* settings, const char* name) {
    auto p = settings ? settings->findParameter(name) : nullptr;
    return p ? p : std::make_shared<Parameter>(name, 0.0f, 0.0f, 1.0f);
}

std::shared_ptr<WaveformOscillator> tableOscillatorOf(ShaderSettings* settings, const std::shared_ptr<Parameter>& p) {
    auto* catalogue = dynamic_cast<CatalogueSettings*>(settings);
    return catalogue && p ? catalogue->tableOscillator(p->name) : nullptr;
}

float globalTimeValue() { return GlobalTimeParameters::getInstance()->time->value.load(); }

const ofTexture& onePixelTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Drawn on the engine thread only.
    static std::map<uint32_t, ofTexture> textures;
    // Packs the colour into one key: 255, 0, 0, 255 gives 0xFF0000FF. The casts come before the
    // shifts because a uint8_t would otherwise be shifted as a signed int.
    const uint32_t key = uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | a;
    // A map keeps its elements in place when others are added, so references returned earlier stay
    // valid.
    ofTexture& texture = textures[key];
    if (!texture.isAllocated()) {
        const uint8_t pixel[4] = {r, g, b, a};
        texture.loadData(pixel, 1, 1, GL_RGBA);
    }
    return texture;
}

void clearOpaqueThenTransparent() {
    ofClear(0, 0, 0, 255);
    ofClear(0, 0, 0, 0);
}

void parameterSliders(ShaderSettings* settings, std::initializer_list<std::shared_ptr<Parameter>> parameters) {
    for (const auto& p : parameters) CommonViews::ParameterSlider(p, tableOscillatorOf(settings, p));
}
