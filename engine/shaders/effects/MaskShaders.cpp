/*
 * Draws three masking effects: one takes its mask from a second input, one brings in a picture of
 * the texture library, and one keys on a colour. They share one path: the constructor looks up its
 * parameters by name, setup() loads the program, and shade() binds textures and values and draws
 * the input into the canvas. The names looked up have to match the records in maskKinds() at the
 * end. Texture Masker also keeps the picture it loaded together with the value it was loaded for,
 * and Color Mask keeps a flag that stops its auxiliary strand from re-entering itself.
 */
#include "engine/shaders/effects/MaskShaders.h"

#include <cstdint>

#include "engine/shaders/KindSupport.h"
#include "engine/model/Parameter.h"
#include "engine/shaders/ShaderKind.h"
#include "engine/shaders/TableShader.h"
#include "engine/shaders/effects/TextureLibrary.h"
#include "engine/shaders/settings/SettingsCatalogue.h"
#include "engine/tilebrowser/CommonViews.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofLog.h"
#include "platform/kit/ofTexture.h"

namespace {

// Opaque white: the mask of a Masker without a mask input, which keeps the whole picture.
const ofTexture& keepAllMask() { return onePixelTexture(255, 255, 255, 255); }

// Transparent black: the picture of a swapped Masker without a second input.
const ofTexture& nothing() { return onePixelTexture(0, 0, 0, 0); }

}  // namespace

// ---- Masker --------------------------------------------------------------------------------------

MaskShader::MaskShader(ShaderSettings* settings)
    : Shader(settings), blend(requiredParameter(settings, "Blend")), swap(requiredParameter(settings, "Swap")) {}

void MaskShader::setup() { shader.load(shaderPath()); }

void MaskShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!frame || !canvas) return;
    canvas->begin();
    shader.begin();
    clearOpaqueThenTransparent();
    // A second input whose node has no picture yet counts as none.
    auto second = drawableInputFrame(1);
    if (swap->boolValue.load()) {
        shader.setUniformTexture("maskTex", frame->getTexture(), 4);
        const ofTexture& picture = second ? second->getTexture() : nothing();
        shader.setUniformTexture("tex", picture, 12);
        // Both samplers may name unit 12 because they read the same picture; two different
        // textures on one unit would not work.
        shader.setUniformTexture("tex2", picture, 12);
    } else {
        shader.setUniformTexture("tex", frame->getTexture(), 4);
        shader.setUniformTexture("tex2", frame->getTexture(), 4);
        shader.setUniformTexture("maskTex", second ? second->getTexture() : keepAllMask(), 12);
    }
    shader.setUniform1f("time", globalTimeValue());
    // The size comes from the first input even when Swap makes the second one the picture.
    shader.setUniform2f("dimensions", frame->getWidth(), frame->getHeight());
    shader.setUniform1f("blend", blend->value.load());
    frame->draw(0, 0);
    shader.end();
    canvas->end();
}

void MaskShader::drawSettings() {
    CommonViews::ParameterSlider(blend, tableOscillatorOf(shaderSettings.get(), blend));
    CommonViews::Checkbox(swap);
}

// ---- Texture Masker ------------------------------------------------------------------------------

TextureMaskShader::TextureMaskShader(ShaderSettings* settings)
    : Shader(settings), texture(requiredParameter(settings, "texture")), blend(requiredParameter(settings, "blend")) {
    // The list of names lives in the settings when they are of the catalogue's type, otherwise in
    // this object. The pointer is set in both cases, so the other methods use it without a null
    // test.
    auto* typed = dynamic_cast<CatalogueSettings*>(settings);
    textureNames = typed ? &typed->textureNames : &ownNames;
}

TextureMaskShader::~TextureMaskShader() { selectedTexture.reset(); }

void TextureMaskShader::setup() {
    shader.load(shaderPath());
    std::vector<std::string> names = TextureLibrary::getInstance()->textureNames();
    // Puts "No Texture" at index 0 and shifts the library by one: its first name becomes choice 1.
    names.insert(names.begin(), "No Texture");
    *textureNames = names;
    // The move has to come after the copy into textureNames, because it leaves names in an
    // unspecified state.
    texture->setOptions(std::move(names));
    // Comes last because selectTexture() looks the chosen index up in the list just filled.
    selectTexture();
}

// Loads the picture for the current choice, or leaves none. With the list "No Texture", A, B the
// indices 1 and 2 give A and B, while 0 and 3 give no picture.
void TextureMaskShader::selectTexture() {
    // Remembered even when no picture results, so that shade() sees the choice as dealt with and
    // does not repeat the lookup for every frame.
    selectedFor = texture->value.load();
    // Dropped before the tests, so that each early return leaves no picture instead of the
    // previous one.
    selectedTexture.reset();
    if (selectedFor == 0.0f) return;
    const int index = texture->intValue.load();
    // The parameter's range goes up to 1000, well past a short list, so the index is checked
    // against the names actually there.
    if (index <= 0 || static_cast<size_t>(index) >= textureNames->size()) return;
    selectedTexture = TextureLibrary::getInstance()->textureNamed((*textureNames)[static_cast<size_t>(index)]);
}

void TextureMaskShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!frame || !canvas) return;
    // A choice made through the inspector, the bridge or a loaded graph shows at once.
    if (texture->value.load() != selectedFor) selectTexture();
    canvas->begin();
    shader.begin();
    shader.setUniformTexture("tex", frame->getTexture(), 4);
    // The picture is bound on the input's own unit, so it stands in for the input as "tex".
    const bool picture = selectedTexture && selectedTexture->fbo.isAllocated();
    // This must follow the binding of "tex": the later binding takes over unit 4, so both samplers
    // read the library picture. In the opposite order both would read the input. Without a picture
    // the input is simply bound again.
    shader.setUniformTexture("tex2", picture ? selectedTexture->fbo.getTexture() : frame->getTexture(), 4);
    // The input gets a unit of its own here, which keeps it readable as the mask after the library
    // picture has taken unit 4.
    shader.setUniformTexture("maskTex", frame->getTexture(), 12);
    shader.setUniform1f("time", globalTimeValue());
    shader.setUniform1f("blend", blend->value.load());
    shader.setUniform2f("dimensions", frame->getWidth(), frame->getHeight());
    frame->draw(0, 0);
    shader.end();
    canvas->end();
}

void TextureMaskShader::drawSettings() {
    // The picture is loaded right away, and selectTexture() notes the value, so the next shade()
    // finds nothing left to do.
    if (CommonViews::ParameterDropdown(texture, *textureNames, true)) selectTexture();
    CommonViews::ParameterSlider(blend, tableOscillatorOf(shaderSettings.get(), blend));
}

// ---- Color Mask ----------------------------------------------------------------------------------

ColorKeyMaskMakerShader::ColorKeyMaskMakerShader(ShaderSettings* settings)
    : Shader(settings),
      invert(requiredParameter(settings, "Invert")),
      drawMiss(requiredParameter(settings, "Draw Miss")),
      tolerance(requiredParameter(settings, "Tolerance")),
      color(requiredParameter(settings, "Color")),
      drawMatch(requiredParameter(settings, "Draw Match")) {}

void ColorKeyMaskMakerShader::setup() { shader.load(shaderPath()); }

// Runs the strand cabled to the auxiliary output on the given frame and returns the picture of its
// last node. Whenever the strand cannot deliver one, the result is the input's own texture, so the
// caller has something to bind.
ofTexture ColorKeyMaskMakerShader::auxiliaryTexture(const std::shared_ptr<ofFbo>& frame) {
    auto target = std::dynamic_pointer_cast<Shader>(firstOutputTarget(AuxOutputSlot));
    // A strand drawn from inside itself (it leads back into this key) uses the input instead.
    if (!target || target.get() == this || renderingStrand) return frame->getTexture();
    bool looped = false;
    // Passing this node lets the walk end where the strand leads back to it; looped then reports
    // that the end was forced.
    auto last = target->lastAlongFirstOutputs(this, looped);
    if (looped)
        ofLogWarning("ColorKeyMaskMaker") << "The auxiliary strand of " << shaderId << " loops; it ends at "
                                          << last->name();
    // traverseFrame() can come back to this node's shade() when the strand loops. The flag makes
    // that inner call use its input directly, where it would otherwise start the strand again
    // without end.
    renderingStrand = true;
    target->traverseFrame(frame);
    renderingStrand = false;
    auto picture = last->frame();
    if (!picture || !picture->isAllocated()) return frame->getTexture();
    return picture->getTexture();
}

void ColorKeyMaskMakerShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!canvas || !frame) return;
    // Settled before the canvas is opened, because the strand renders other nodes into canvases of
    // their own.
    const ofTexture aux = hasOutputConnections(AuxOutputSlot) ? auxiliaryTexture(frame) : frame->getTexture();
    canvas->begin();
    shader.begin();
    clearOpaqueThenTransparent();
    shader.setUniformTexture("tex", frame->getTexture(), 0);
    shader.setUniformTexture("auxTex", aux, 4);
    shader.setUniform1f("tolerance", tolerance->value.load());
    // The uniform names differ from the parameter names: "Draw Miss" feeds drawTex and "Draw
    // Match" feeds drawBackground. Keep this pairing when renaming either side.
    shader.setUniform1i("drawTex", integerReading(*drawMiss));
    shader.setUniform1i("drawBackground", integerReading(*drawMatch));
    shader.setUniform1i("invert", invert->intValue.load());
    shader.setUniform1f("time", globalTimeValue());
    shader.setUniform2f("dimensions", frame->getWidth(), frame->getHeight());
    const auto c = color->getColor();
    // Only red, green and blue come from the parameter; alpha is fixed at 1, so the transparency
    // of the chosen colour has no influence.
    shader.setUniform4f("chromaKey", c[0], c[1], c[2], 1.0f);
    frame->draw(0, 0);
    shader.end();
    canvas->end();
}

void ColorKeyMaskMakerShader::drawSettings() {
    CommonViews::ParameterSlider(tolerance, tableOscillatorOf(shaderSettings.get(), tolerance));
    CommonViews::Checkbox(drawMatch);
    CommonViews::Checkbox(drawMiss);
    CommonViews::ColorPicker(color);
}

// ---- The records ----------------------------------------------------------------------------------

std::span<const ShaderKind> maskKinds() {
    using enum ParameterType;
    // The parameter names are the keys the constructors ask for, and the spelling differs between
    // kinds: Masker has "Blend", Texture Masker "blend". Changing a name here means changing it in
    // the matching constructor. The vector is built on the first call and lives until the program
    // ends, so the returned span stays valid.
    static const std::vector<ShaderKind> kinds = {
        {.id = 40, .name = "Masker", .className = "Mask", .listings = {{ShaderCategory_Mask, 1}},
         .parameters = {P("Blend", 1, 0, 1).osc(), P("Swap", bool_, 0, 0, 1)},
         .classes = classesOf<MaskShader>(), .reducible = true},
        {.id = 63, .name = "Texture Masker", .className = "TextureMask", .listings = {{ShaderCategory_Mask, 2}},
         .parameters = {P("texture", 0, 0, 1000), P("blend", 1, 0, 1).osc()},
         .classes = classesOf<TextureMaskShader>(), .reducible = true},
        {.id = 45, .name = "Color Mask", .className = "ColorKeyMaskMaker", .listings = {{ShaderCategory_Mask, 4}},
         .parameters = {P("Tolerance", 0.1, 0, 1).osc(), P("Color", color, 0, 0, 1), P("Invert", bool_, 0, 0, 1),
                        P("Draw Miss", bool_, 0, 0, 1), P("Draw Match", bool_, 1, 0, 1)},
         .classes = classesOf<ColorKeyMaskMakerShader>(), .reducible = true},
    };
    return kinds;
}
