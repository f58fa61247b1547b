/*
 * Sends the mirror program its axis switches and offset according to a mode parameter, and keeps
 * the node and the settings panel to the offsets that mode uses. The mode is read once before the
 * pass and kept in `passMode`, from which the uniforms are then looked up in a constant table. The
 * panel reads the parameter itself, so it can follow a change before the next pass.
 */
#include "engine/shaders/effects/MirrorShader.h"

#include <array>

#include "engine/model/Parameter.h"
#include "engine/shaders/KindSupport.h"
#include "engine/shaders/ShaderKind.h"
#include "engine/shaders/settings/SettingsCatalogue.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "engine/tilebrowser/CommonViews.h"

namespace {

// What each mode sends: the mirrored axes and where each offset axis comes from.
enum class Axis : uint8_t { zero, offsetX, offsetY };
// The U source fills the first component of "offset" and the V source the second.
struct ModeUniforms {
    int mirrorX;
    int mirrorY;
    Axis offsetU;
    Axis offsetV;
};
// Indexed by the mode number, so the rows have to keep the order of MirrorShader::Mode and of the
// choices in the record.
constexpr std::array<ModeUniforms, 4> Modes = {{
    {1, 1, Axis::offsetX, Axis::offsetX},  // X / Y Locked
    {1, 1, Axis::offsetX, Axis::offsetY},  // X / Y Separate
    {1, 0, Axis::offsetX, Axis::zero},     // X Only
    {0, 1, Axis::zero, Axis::offsetY},     // Y Only
}};

}  // namespace

MirrorShader::MirrorShader(const ShaderKind& kind, ShaderSettings* settings)
    : TableShader(kind, settings),
      mirrorType(requiredParameter(settings, "Mirror Type")),
      offsetX(requiredParameter(settings, "Offset X")),
      offsetY(requiredParameter(settings, "Offset Y")) {}

int MirrorShader::mode() const { return integerReading(*mirrorType); }

void MirrorShader::beforeShade() {
    // setKindUniforms uses this stored value, so the hidden flags and the uniforms of one pass
    // come from the same reading.
    passMode = mode();
    offsetX->hiddenFromNode = passMode == YOnly;
    offsetY->hiddenFromNode = passMode == LockedXY || passMode == XOnly;
}

void MirrorShader::setKindUniforms() {
    // The negative test comes first because the cast would turn -1 into a huge index.
    if (passMode < 0 || static_cast<size_t>(passMode) >= Modes.size()) return;
    const ModeUniforms& m = Modes[static_cast<size_t>(passMode)];
    // Loads the offset when called, so the uniforms carry the parameter's current value.
    auto axis = [&](Axis a) {
        switch (a) {
            case Axis::zero: return 0.0f;
            case Axis::offsetX: return offsetX->value.load();
            case Axis::offsetY: return offsetY->value.load();
        }
        // Reached only by a value outside the enumerators. It gives every path a result.
        return 0.0f;
    };
    shader.setUniform1i("mirrorXEnabled", m.mirrorX);
    shader.setUniform1i("mirrorYEnabled", m.mirrorY);
    // With Offset X = 0.3 and Offset Y = 0.7 the locked mode sends (0.3, 0.3), the separate mode
    // (0.3, 0.7), X Only (0.3, 0) and Y Only (0, 0.7).
    shader.setUniform2f("offset", axis(m.offsetU), axis(m.offsetV));
}

void MirrorShader::drawSettings() {
    CommonViews::ParameterDropdown(mirrorType, mirrorType->getOptions(), true);
    // Settings of another type give null here, and the sliders are then drawn without an
    // oscillator.
    auto* catalogue = dynamic_cast<CatalogueSettings*>(typedSettings);
    auto oscillator = [&](const std::shared_ptr<Parameter>& p) {
        return catalogue ? catalogue->tableOscillator(p->name) : nullptr;
    };
    // Taken after the dropdown and not from `passMode`, so the sliders match a mode picked in this
    // very draw.
    const int m = mode();
    if (m == LockedXY || m == SeparateXY || m == XOnly) CommonViews::ParameterSlider(offsetX, oscillator(offsetX));
    if (m == SeparateXY || m == YOnly) CommonViews::ParameterSlider(offsetY, oscillator(offsetY));
}

// ---- The records ----------------------------------------------------------------------------------

std::span<const ShaderKind> mirrorKinds() {
    using enum ShaderClock;
    using namespace TableFlag;
    using enum ParameterType;
    // A function static, so the span handed out stays valid after the return.
    static const std::vector<ShaderKind> kinds = {
        // Mirror's mode uniforms are set by MirrorShader.
        {.id = 5, .name = "Mirror", .className = "Mirror", .listings = {{ShaderCategory_Basic, 6}},
         .parameters = {P("Offset X", 0, 0, 1).osc(), P("Offset Y", 0, 0, 1).osc(),
                        P("Mirror Type", int_, 0, 0, 3).choices({"X / Y Locked", "X / Y Separate", "X Only", "Y Only"})},
         .listOrder = {"Mirror Type", "Offset X", "Offset Y"},
         .program = {"mirror", nullptr, none, nullptr, 1, "tex; dimensions"},
         .classes = classesOf<MirrorShader>(), .reducible = true},
    };
    return kinds;
}
