/*
 * Renders text in two steps: the font is drawn into a text frame, then that frame goes through the
 * stroke program into the output frame. Each update picks the font, takes one snapshot of the text
 * state, reloads the font if needed, works out the frame size and drawing position, and then runs
 * both steps. Both frames are always allocated together with the same size and sample count. The
 * drawing position is shared state, so it must be set before the text frame is drawn. Saving and
 * loading work on the same display text object as the editor.
 */
#include "engine/sources/TextSource.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <nlohmann/json.hpp>

#include "engine/persistence/FontService.h"
#include "engine/sources/TextEditorPanel.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofUtils.h"

// Values below 5 give 4 samples, and larger ones drop their fraction, so 8.7 gives 8. The driver's
// maximum then caps the count, turning that 8 into 4 where the limit is 4. A reported limit of 0
// is ignored. The query needs a current GL context.
int textSampleCount(float antialiasing) {
    int samples = antialiasing >= 5.0f ? static_cast<int>(antialiasing) : 4;
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (maxSamples > 0) samples = std::min(samples, static_cast<int>(maxSamples));
    return std::max(samples, 0);
}

// The editor and later members must use this->displayText, because the parameter of the same name
// has been moved from. This depends on displayText being declared before editorView, since members
// are initialised in declaration order.
TextSource::TextSource(std::string id, std::string name, std::shared_ptr<DisplayText> displayText)
    : VideoSource(std::move(id), std::move(name), VideoSource_Text),
      displayText(std::move(displayText)),
      editorView(DisplayTextFields::of(this->displayText)),
      clock([] { return static_cast<double>(ofGetElapsedTimef()); }) {}

TextSource::~TextSource() = default;

std::shared_ptr<Settings> TextSource::settings() { return displayText; }

void TextSource::drawSettings() { drawTextEditorPanel("Text Editor", editorView, nullptr); }

// The text frame is later drawn at 0, 0 without scaling, so the two frames have to match in size.
void TextSource::allocateFrames(int width, int height) {
    ofFboSettings frameSettings;
    frameSettings.width = width;
    frameSettings.height = height;
    frameSettings.internalformat = GL_RGBA;
    frameSettings.numSamples = textSampleCount(displayText->textAntialiasing->value);
    frameSettings.minFilter = GL_LINEAR;
    frameSettings.maxFilter = GL_LINEAR;
    outputFbo->allocate(frameSettings);
    textFbo.allocate(frameSettings);
}

void TextSource::loadFont(const DisplayText::TextState& state, bool contours) {
    loadedFontPath = state.fontPath;
    if (font.load(state.fontPath, state.fontSize, true, true, contours, 0.0f)) {
        fontFailed = false;
        return;
    }
    // Remembering the path and size that failed lets ensureFont skip them instead of trying the
    // load again on every tick.
    fontFailed = true;
    failedFontPath = state.fontPath;
    failedFontSize = state.fontSize;
}

// Loads only when size or path differs from the loaded font. A failed pair is tried once and again
// only after the path or size changes, or when setup runs. The contours flag is not compared, so
// changing it alone does not reload.
void TextSource::ensureFont(const DisplayText::TextState& state, bool contours) {
    if (font.isLoaded() && font.getSize() == state.fontSize && loadedFontPath == state.fontPath) return;
    if (fontFailed && failedFontPath == state.fontPath && failedFontSize == state.fontSize) return;
    loadFont(state, contours);
}

void TextSource::setup() {
    const auto [width, height] = outputPixelSize();
    appliedAntialiasing = displayText->textAntialiasing->value;
    allocateFrames(width, height);
    font.setLetterSpacing(1.0f);
    loadFont(displayText->state(), true);
    strokeShader.load("shaders/Stroke");
    // The selector can switch the font after the first load; when it reports a change, the new
    // state is read and loaded.
    if (displayText->selectFont(displayText->font->intValue)) loadFont(displayText->state(), true);
}

// Measured from a drawing point at the origin, so the box's x and y are the offset from that point
// to the visible text.
ofRectangle TextSource::textBox(const std::string& text) const { return font.getStringBoundingBox(text, 0.0f, 0.0f); }

void TextSource::drawTextFrame(const std::string& text, bool withBackground) {
    textFbo.begin();
    ofEnableSmoothing();
    ofEnableAlphaBlending();
    // Coverage adds up in the alpha channel, so the frame holds the text's own alpha.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ofEnableAntiAliasing();
    if (withBackground && displayText->background->boolValue) {
        const auto c = displayText->backgroundColor->getColor();
        ofClear(c[0] * 255.0f, c[1] * 255.0f, c[2] * 255.0f, c[3] * 255.0f);
    } else {
        ofClear(0, 0, 0, 0);
    }
    const auto c = displayText->color->getColor();
    ofSetColor(static_cast<int>(c[0] * 255.0f), static_cast<int>(c[1] * 255.0f), static_cast<int>(c[2] * 255.0f),
               static_cast<int>(c[3] * 255.0f));
    // Without a font or text the frame has still been cleared above, so the previous text does not
    // stay visible.
    if (font.isLoaded() && !text.empty()) font.drawString(text, drawPosition.first, drawPosition.second);
    ofDisableAntiAliasing();
    // Puts the ordinary blend function back in place of the separate one set above.
    ofEnableAlphaBlending();
    ofSetColor(255);
    textFbo.end();
}

// throughProgram chooses the stroke program over a plain draw, which is also the fallback when the
// program is not loaded. plainUniforms allows the background colour, the neutral stroke values and
// the edge softness; without it the stroke colour and weight are sent even while the stroke is
// off.
void TextSource::compositeOutput(bool throughProgram, bool plainUniforms) {
    const DisplayText& d = *displayText;
    outputFbo->begin();
    if (plainUniforms && d.background->boolValue) {
        const auto c = d.backgroundColor->getColor();
        ofClear(c[0] * 255.0f, c[1] * 255.0f, c[2] * 255.0f, c[3] * 255.0f);
    } else {
        ofClear(0, 0, 0, 0);
    }
    ofSetColor(255);
    if (throughProgram && strokeShader.isLoaded()) {
        const auto textColor = d.color->getColor();
        const bool strokeOn = d.stroke->boolValue;
        // The program's picture replaces the frame: straight colour and alpha, no blending.
        ofDisableAlphaBlending();
        strokeShader.begin();
        strokeShader.setUniform4f("backgroundColor", textColor[0], textColor[1], textColor[2], 0.0f);
        if (strokeOn || !plainUniforms) {
            const auto s = d.strokeColor->getColor();
            strokeShader.setUniform4f("strokeColor", s[0], s[1], s[2], s[3]);
            strokeShader.setUniform1f("weight", d.strokeWeight->value);
        } else {
            // With the stroke off, its colour is the text's own at alpha 0, so no foreign colour
            // can mix into the edges.
            strokeShader.setUniform4f("strokeColor", textColor[0], textColor[1], textColor[2], 0.0f);
            strokeShader.setUniform1f("weight", 0.5f);
        }
        strokeShader.setUniform1f("fineness", 64.0f);
        // A uniform keeps its value in the program, so skipping this leaves the softness that was
        // set last.
        if (plainUniforms) strokeShader.setUniform1f("edgeSoftness", d.edgeSmoothing->value);
        strokeShader.setUniform2f("dimensions", outputFbo->getWidth(), outputFbo->getHeight());
        strokeShader.setUniform1f("minThresh", strokeOn ? 0.1f : 0.0f);
        strokeShader.setUniform1f("maxThresh", strokeOn ? 0.6f : 0.0f);
        strokeShader.setUniformTexture("tex", textFbo.getTexture(), 4);
        textFbo.draw(0, 0);
        strokeShader.end();
        ofEnableAlphaBlending();
    } else {
        textFbo.draw(0, 0);
    }
    outputFbo->end();
}

void TextSource::update() {
    DisplayText& d = *displayText;
    // Selecting the font comes before the snapshot, so that a font changed on this tick is already
    // in it. Loading, measuring and drawing then all use the same state.
    d.selectFont(d.font->intValue);
    const DisplayText::TextState state = d.state();
    ensureFont(state, true);

    auto [width, height] = outputPixelSize();
    // Measuring needs a loaded font and some text; otherwise the frame keeps the full output size.
    const bool cropping = d.cropToText->boolValue && font.isLoaded() && !state.text.empty();
    int margin = 0;
    ofRectangle box;
    if (cropping) {
        box = textBox(state.text);
        // The padding leaves room for the stroke and soft edge. With weight 3 and smoothing 1.5,
        // pad is 4.5, r is 5 and the margin is 7. A box of 200.3 x 40 then gives a frame of 215 x
        // 54, which is the rounded box plus 7 on each side.
        const float pad = d.stroke->boolValue ? d.strokeWeight->value + d.edgeSmoothing->value : d.edgeSmoothing->value.load();
        const int r = static_cast<int>(std::ceil(pad));
        width = std::max(1, static_cast<int>(std::ceil(box.width)) + 2 * r + 4);
        height = std::max(1, static_cast<int>(std::ceil(box.height)) + 2 * r + 4);
        margin = r + 2;
    }

    const float antialiasing = d.textAntialiasing->value;
    // Reallocation happens only on a change of size or sampling; while cropping, editing the text
    // can be enough to cause one.
    if (static_cast<int>(outputFbo->getWidth()) != width || static_cast<int>(outputFbo->getHeight()) != height ||
        appliedAntialiasing != antialiasing) {
        appliedAntialiasing = antialiasing;
        allocateFrames(width, height);
        font.setLetterSpacing(1.0f);
        strokeShader.load("shaders/Stroke");
    }

    // Subtracting the box offset puts the visible corner on the margin: with margin 7 and a box at
    // 1, -30 the text is drawn at 6, 37 and its corner lands on 7, 7. Without cropping the
    // position is a fraction of the frame, so 0.25 of 1920 is 480.
    if (cropping)
        drawPosition = {static_cast<float>(margin) - box.x, static_cast<float>(margin) - box.y};
    else
        drawPosition = {outputFbo->getWidth() * d.xPosition->value, outputFbo->getHeight() * d.yPosition->value};

    drawTextFrame(state.text, true);
    compositeOutput(true, true);
}

// Works back from a centred box to the fractions that update multiplies by the frame size. For a
// width of 1000 and a box 200 wide at x 4, the result is 0.396: drawing starts at 396 and the
// visible text spans 400 to 600. Without a font, text or frame the position stays unchanged.
void TextSource::centerText() {
    const std::string text = displayText->getText();
    if (!font.isLoaded() || text.empty() || !outputFbo->isAllocated()) return;
    const ofRectangle box = textBox(text);
    const float w = outputFbo->getWidth();
    const float h = outputFbo->getHeight();
    if (w <= 0.0f || h <= 0.0f) return;
    displayText->xPosition->value = ((w - box.width) * 0.5f - box.x) / w;
    displayText->yPosition->value = ((h - box.height) * 0.5f - box.y) / h;
}

nlohmann::json TextSource::serialize() {
    const DisplayText& d = *displayText;
    const DisplayText::TextState state = d.state();
    const auto [px, py] = savedPosition();
    nlohmann::json j = nlohmann::json::object();
    j["videoSourceType"] = static_cast<int>(VideoSource_Text);
    j["id"] = sourceId;
    j["fontSize"] = state.fontSize;
    j["text"] = state.text;
    j["fontSelector"] = d.font->serialize();
    j["fontName"] = state.fontName;
    j["color"] = d.color->serialize();
    j["strokeColor"] = d.strokeColor->serialize();
    j["sourceName"] = sourceName;
    j["displayX"] = d.xPosition->value.load();
    j["displayY"] = d.yPosition->value.load();
    j["settings"] = videoSourceSettings->serialize();
    j["strokeEnabled"] = d.stroke->boolValue.load();
    j["backgroundColor"] = d.backgroundColor->serialize();
    j["backgroundEnabled"] = d.background->boolValue.load();
    j["edgeSoftness"] = d.edgeSmoothing->value.load();
    j["textSmoothing"] = d.textAntialiasing->value.load();
    j["cropToText"] = d.cropToText->boolValue.load();
    j["displayTextSettings"] = displayText->serialize();
    j["x"] = px;
    j["y"] = py;
    return j;
}

void TextSource::deserialize(const nlohmann::json& j) {
    if (!j.is_object()) return;
    DisplayText& d = *displayText;
    // Returns null for a missing key, so each field without a stored value keeps what it has.
    auto read = [&j](const char* key) -> const nlohmann::json* {
        auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    };
    if (auto* v = read("text")) d.setText(v->get<std::string>());
    if (auto* v = read("fontSize")) d.setFontSize(v->get<int>());
    if (auto* v = read("fontSelector")) {
        d.readParameter(d.font, *v);
        const auto& fonts = FontService::getInstance()->editorFonts;
        const int index = d.font->intValue;
        // An index outside the current font list leaves the font unchanged.
        if (index >= 0 && static_cast<size_t>(index) < fonts.size())
            d.setFont(fonts[static_cast<size_t>(index)].first, fonts[static_cast<size_t>(index)].second);
    }
    // Applied after the selector, so a stored name takes effect on top of the font found by index.
    if (auto* v = read("fontName")) d.setFontName(v->get<std::string>());
    // These four are stored on their own too: each is registered again under its stored id.
    if (auto* v = read("color")) d.readParameter(d.color, *v);
    if (auto* v = read("strokeColor")) d.readParameter(d.strokeColor, *v);
    if (auto* v = read("displayX")) readFinite(*v, d.xPosition->value);
    if (auto* v = read("displayY")) readFinite(*v, d.yPosition->value);
    if (auto* v = read("settings")) videoSourceSettings->deserialize(*v);
    if (auto* v = read("strokeEnabled")) d.stroke->setBoolValue(v->get<bool>());
    if (auto* v = read("backgroundColor")) d.readParameter(d.backgroundColor, *v);
    if (auto* v = read("backgroundEnabled")) d.background->setBoolValue(v->get<bool>());
    if (auto* v = read("edgeSoftness")) readFinite(*v, d.edgeSmoothing->value);
    if (auto* v = read("textSmoothing")) readFinite(*v, d.textAntialiasing->value);
    if (auto* v = read("cropToText")) d.cropToText->setBoolValue(v->get<bool>());
    // Read after the single keys, so its values win wherever both hold the same setting.
    if (auto* v = read("displayTextSettings")) displayText->deserialize(*v);
    restoreLayoutPosition(j);
}
