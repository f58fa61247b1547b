/*
 * Holds the text, font and look of a text source, and lists the editor fonts it can choose from.
 * The constructor builds the parameters, picks a starting font and registers everything. After
 * that the text, size, font name and font path are reached through small accessors that each take
 * textLock, so one thread can replace them while another draws. state() copies all four under a
 * single lock, and selectFont() turns an index into a name and path from FontService.
 */
#include "engine/sources/DisplayText.h"

#include <algorithm>

#include "engine/model/Identifiers.h"
#include "engine/persistence/FontService.h"
#include "platform/kit/ofFileUtils.h"

std::vector<std::string> editorFontFileNames() {
    ofDirectory directory("fonts/editor");
    directory.listDir();
    std::vector<std::string> names;
    for (const ofFile& file : directory.getFiles()) {
        if (!file.isFile()) continue;
        std::string fileName = file.getFileName();
        const size_t dot = fileName.rfind('.');
        // Only the last extension goes: "Open.Sans.ttf" gives "Open.Sans", and a name without a
        // dot stays whole. Two files that differ only in extension give two equal entries.
        names.push_back(dot == std::string::npos ? fileName : fileName.substr(0, dot));
    }
    // The Font parameter stores a position in this list, so the order must not depend on how the
    // directory happens to be read.
    std::sort(names.begin(), names.end());
    return names;
}

DisplayText::DisplayText()
    : displayTextId(generateUUID()),
      color(std::make_shared<Parameter>("Color", ParameterType::color)),
      backgroundColor(std::make_shared<Parameter>("Background Color", ParameterType::color)),
      background(std::make_shared<Parameter>("Background", ParameterType::bool_)),
      strokeColor(std::make_shared<Parameter>("Stroke Color", ParameterType::color)),
      strokeWeight(std::make_shared<Parameter>("Stroke Weight", 5.0f, 0.0f, 20.0f)),
      stroke(std::make_shared<Parameter>("Stroke", ParameterType::bool_)),
      edgeSmoothing(std::make_shared<Parameter>("Edge Smoothing", 0.8f, 0.0f, 2.0f)),
      textAntialiasing(std::make_shared<Parameter>("Text Antialiasing", 8.0f, 0.0f, 16.0f)),
      cropToText(std::make_shared<Parameter>("Crop To Text", ParameterType::bool_)),
      xPosition(std::make_shared<Parameter>("X", 0.1f, 0.0f, 1.0f)),
      yPosition(std::make_shared<Parameter>("Y", 0.4f, 0.0f, 1.0f)),
      xOscillator(std::make_shared<WaveformOscillator>(xPosition)),
      yOscillator(std::make_shared<WaveformOscillator>(yPosition)),
      font(std::make_shared<Parameter>("Font", 0.0f, 0.0f, 0.0f, ParameterType::hidden)) {
    const std::vector<std::string> names = editorFontFileNames();
    const auto roboto = std::find(names.begin(), names.end(), "Roboto");
    // With the names Arial, Roboto and Times the index is 1; without Roboto, or with no fonts at
    // all, it is 0.
    const int fontIndex = roboto == names.end() ? 0 : static_cast<int>(roboto - names.begin());

    color->setColor({1.0f, 1.0f, 1.0f, 1.0f});
    backgroundColor->setColor({0.0f, 0.0f, 0.0f, 1.0f});
    font->setOptions(names);
    font->intValue = fontIndex;
    font->value = static_cast<float>(fontIndex);

    // The index was found in the directory's names but is used on FontService's list, so both must
    // hold the fonts in the same order. If that list is too short, the font name and path stay
    // empty.
    const auto& fonts = FontService::getInstance()->editorFonts;
    if (static_cast<size_t>(fontIndex) < fonts.size()) {
        fontName = fonts[static_cast<size_t>(fontIndex)].first;
        fontPath = fonts[static_cast<size_t>(fontIndex)].second;
    }

    oscillators = {xOscillator, yOscillator};
    parameters = {xPosition,   yPosition, color, backgroundColor, background,       strokeColor,
                  strokeWeight, stroke,   font,  edgeSmoothing,   textAntialiasing, cropToText};
    registerParameters();
}

DisplayText::~DisplayText() = default;

DisplayText::TextState DisplayText::state() const {
    // One lock for all four values: separate getter calls could pair the name of one font with the
    // path of the next.
    std::lock_guard<std::mutex> lock(textLock);
    return {text, fontSize, fontName, fontPath};
}

std::string DisplayText::getText() const {
    std::lock_guard<std::mutex> lock(textLock);
    return text;
}

void DisplayText::setText(const std::string& newText) {
    std::lock_guard<std::mutex> lock(textLock);
    text = newText;
}

int DisplayText::getFontSize() const {
    std::lock_guard<std::mutex> lock(textLock);
    return fontSize;
}

void DisplayText::setFontSize(int size) {
    std::lock_guard<std::mutex> lock(textLock);
    fontSize = size;
}

std::string DisplayText::getFontName() const {
    std::lock_guard<std::mutex> lock(textLock);
    return fontName;
}

std::string DisplayText::getFontPath() const {
    std::lock_guard<std::mutex> lock(textLock);
    return fontPath;
}

void DisplayText::setFont(const std::string& name, const std::string& path) {
    std::lock_guard<std::mutex> lock(textLock);
    fontName = name;
    fontPath = path;
}

void DisplayText::setFontName(const std::string& name) {
    std::lock_guard<std::mutex> lock(textLock);
    // The path keeps its earlier value; setFont() replaces both under one lock.
    fontName = name;
}

bool DisplayText::selectFont(int index) {
    const auto& fonts = FontService::getInstance()->editorFonts;
    // The negative test comes first because the cast would turn -1 into a huge unsigned number.
    if (index < 0 || static_cast<size_t>(index) >= fonts.size()) return false;
    const auto& [name, path] = fonts[static_cast<size_t>(index)];
    std::lock_guard<std::mutex> lock(textLock);
    // Reads the field directly, since getFontName() would try to take the mutex this thread
    // already holds.
    if (name == fontName) return false;
    fontName = name;
    fontPath = path;
    return true;
}
