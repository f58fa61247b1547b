#include "engine/shaders/effects/MirrorShader.h"

#include <array>

#include "engine/graph/ShaderCatalogue.h"
#include "engine/model/Parameter.h"
#include "engine/shaders/settings/SettingsCatalogue.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "engine/tilebrowser/CommonViews.h"

namespace {

// What each mode sends: the mirrored axes and where each offset axis comes from.
enum class Axis : uint8_t { zero, offsetX, offsetY };
struct ModeUniforms {
    int mirrorX;
    int mirrorY;
    Axis offsetU;
    Axis offsetV;
};
constexpr std::array<ModeUniforms, 4> Modes = {{
    {1, 1, Axis::offsetX, Axis::offsetX},  // X / Y Locked
    {1, 1, Axis::offsetX, Axis::offsetY},  // X / Y Separate
    {1, 0, Axis::offsetX, Axis::zero},     // X Only
    {0, 1, Axis::zero, Axis::offsetY},     // Y Only
}};

std::shared_ptr<Parameter> required(ShaderSettings* settings, const char* name) {
    auto p = settings ? settings->findParameter(name) : nullptr;
    return p ? p : std::make_shared<Parameter>(name, 0.0f, 0.0f, 1.0f);
}

}  // namespace

MirrorShader::MirrorShader(ShaderSettings* settings)
    : TableShader(*findTableKind(ShaderTypeMirror), settings),
      mirrorType(required(settings, "Mirror Type")),
      offsetX(required(settings, "Offset X")),
      offsetY(required(settings, "Offset Y")) {}

int MirrorShader::mode() const { return integerReading(*mirrorType); }

void MirrorShader::beforeShade() {
    passMode = mode();
    offsetX->hiddenFromNode = passMode == YOnly;
    offsetY->hiddenFromNode = passMode == LockedXY || passMode == XOnly;
}

void MirrorShader::setKindUniforms() {
    if (passMode < 0 || static_cast<size_t>(passMode) >= Modes.size()) return;
    const ModeUniforms& m = Modes[static_cast<size_t>(passMode)];
    auto axis = [&](Axis a) {
        switch (a) {
            case Axis::zero: return 0.0f;
            case Axis::offsetX: return offsetX->value.load();
            case Axis::offsetY: return offsetY->value.load();
        }
        return 0.0f;
    };
    shader.setUniform1i("mirrorXEnabled", m.mirrorX);
    shader.setUniform1i("mirrorYEnabled", m.mirrorY);
    shader.setUniform2f("offset", axis(m.offsetU), axis(m.offsetV));
}

void MirrorShader::drawSettings() {
    CommonViews::ParameterDropdown(mirrorType, mirrorType->getOptions(), true);
    auto* catalogue = dynamic_cast<CatalogueSettings*>(typedSettings);
    auto oscillator = [&](const std::shared_ptr<Parameter>& p) {
        return catalogue ? catalogue->tableOscillator(p->name) : nullptr;
    };
    const int m = mode();
    if (m == LockedXY || m == SeparateXY || m == XOnly) CommonViews::ParameterSlider(offsetX, oscillator(offsetX));
    if (m == SeparateXY || m == YOnly) CommonViews::ParameterSlider(offsetY, oscillator(offsetY));
}
