/*
 * Draws the editor of a text source and keeps the chosen font's name and path in step with its
 * "Font" parameter. On each frame draw() copies the plain fields out under their lock, hands the
 * copies to the widgets and writes back what changed, while the other controls work on parameters
 * looked up by name. Font previews are rendered into frame buffers that are kept between frames
 * and redrawn when previewsDirty is set and their header is open. syncFont() runs last and turns
 * the font index into the name and path fields.
 */
#include "engine/tilebrowser/TextEditorView.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "engine/model/Identifiers.h"
#include "engine/model/Oscillator.h"
#include "engine/model/Parameter.h"
#include "engine/model/Settings.h"
#include "engine/persistence/FontService.h"
#include "engine/tilebrowser/CommonViews.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofLog.h"

namespace {

// The buffers are allocated at this size, tested against it before use and shown at it, so the
// three places must agree.
constexpr int PreviewWidth = 250;
constexpr int PreviewHeight = 140;
constexpr int PreviewFontSize = 28;

// Gives null when there is no such oscillator or when it is of another kind.
std::shared_ptr<WaveformOscillator> waveform(const Settings& settings, const std::string& name) {
    return std::dynamic_pointer_cast<WaveformOscillator>(settings.findOscillator(name));
}

}  // namespace

TextEditorView::TextEditorView(DisplayTextFields fields) : fields(std::move(fields)) {}

TextEditorView::~TextEditorView() = default;

void TextEditorView::draw() {
    // Everything but the lock is required. The code below dereferences these pointers without
    // another check.
    if (!fields.settings || !fields.text || !fields.fontSize || !fields.fontName || !fields.fontPath) return;
    const Settings& settings = *fields.settings;
    // A parameter that the settings lack comes back null, and its control is then left out.
    auto parameter = [&](const char* name) { return settings.findParameter(name); };

    // The whole text is edited: the field grows its string as it needs, so nothing is cut.
    ImGui::Text("Text:");
    ImGui::SameLine();
    // The widget edits a local copy. It is written back on a change alone, so a frame without
    // typing does not overwrite text that another thread has just put in.
    std::string text = guarded([&] { return *fields.text; });
    const bool textChanged =
        ImGui::InputTextMultiline("##TextValue", &text, ImVec2(ImGui::GetContentRegionAvail().x - 8, 200));
    if (textChanged) {
        guarded([&] { *fields.text = text; });
        // Marks the pictures as outdated without drawing them. The flag stays set until the
        // preview header is open again.
        previewsDirty = true;
    }

    if (auto font = parameter("Font")) CommonViews::ParameterDropdown(font, FontService::getInstance()->fontNames, true);

    drawPreviews(textChanged);

    if (auto color = parameter("Color")) CommonViews::ColorPicker(color);
    if (auto antialiasing = parameter("Text Antialiasing")) CommonViews::ParameterSlider(antialiasing, nullptr);
    auto stroke = parameter("Stroke");
    if (stroke) CommonViews::Checkbox(stroke);
    if (stroke && stroke->boolValue) {
        if (auto strokeColor = parameter("Stroke Color")) CommonViews::ColorPicker(strokeColor);
        if (auto weight = parameter("Stroke Weight")) CommonViews::ParameterSlider(weight, nullptr);
        if (auto smoothing = parameter("Edge Smoothing")) CommonViews::ParameterSlider(smoothing, nullptr);
    }

    ImGui::Text("Font Size");
    ImGui::SameLine();
    int fontSize = guarded([&] { return *fields.fontSize; });
    // The clamp flag also holds typed-in numbers to 1 to 300, which dragging alone would not
    // ensure.
    if (ImGui::SliderInt("##FontSizeValue", &fontSize, 1, 300, "%d", ImGuiSliderFlags_AlwaysClamp))
        guarded([&] { *fields.fontSize = fontSize; });

    auto x = parameter("X");
    auto y = parameter("Y");
    if (x && y)
        CommonViews::Position2D("Position", settings.id, x, y, waveform(settings, "X"), waveform(settings, "Y"),
                                0.5625f);
    if (auto crop = parameter("Crop To Text")) CommonViews::Checkbox(crop);

    // Has to follow the dropdown and the previews, so that an index set by either reaches the font
    // fields in the same frame.
    syncFont();
}

void TextEditorView::drawPreviews(bool textChanged) {
    // Typing folds the header, which avoids rendering every font again for each keystroke.
    if (textChanged) ImGui::SetNextItemOpen(false, ImGuiCond_Always);
    if (!ImGui::CollapsingHeader("Font Previews")) return;
    const auto& fonts = FontService::getInstance()->editorFonts;

    bool stale = false;
    if (previewsReady && !previews.empty()) {
        // All buffers are allocated together at one size, so the first stands for the rest. If it
        // no longer fits, all are dropped and `stale` forces a redraw even when the text is
        // unchanged.
        const std::shared_ptr<ofFbo>& first = previews.begin()->second;
        if (!first || !first->isAllocated() || first->getWidth() != PreviewWidth || first->getHeight() != PreviewHeight) {
            previews.clear();
            previewsReady = false;
            stale = true;
        }
    }
    if (!previewsReady) {
        previews.clear();
        for (const auto& [name, path] : fonts) {
            auto buffer = std::make_shared<ofFbo>();
            buffer->allocate(PreviewWidth, PreviewHeight, GL_RGBA);
            // Cleared to transparent, so a font that fails to load shows an empty picture and not
            // leftover memory.
            buffer->begin();
            ofClear(0, 0, 0, 0);
            buffer->end();
            previews[name] = buffer;
        }
        previewsReady = true;
    }
    // Must come after the allocation, because renderPreviews() returns at once while previewsReady
    // is false.
    if (stale || previewsDirty) renderPreviews();

    const ImGuiStyle& style = ImGui::GetStyle();
    // Room for the picture with its frame padding, one gap and the name below. With a padding of
    // 3, a gap of 4 and a 13 pixel line it is 140 + 6 + 4 + 13 = 163.
    const float childHeight = PreviewHeight + 2 * style.FramePadding.y + style.ItemSpacing.y + ImGui::GetTextLineHeight();
    for (size_t i = 0; i < fonts.size(); ++i) {
        // Named apart, not as a structured binding: clang 14 cannot capture those in a lambda.
        const std::string& name = fonts[i].first;
        const std::string& path = fonts[i].second;
        auto found = previews.find(name);
        // A font without a usable buffer is passed over, and the indices of the others do not
        // shift.
        if (found == previews.end() || !found->second || !found->second->isAllocated()) continue;
        const int index = static_cast<int>(i);
        ImGui::BeginChild(formatString("FontPreviewChild%d", index).c_str(), ImVec2(0, childHeight), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
        const auto texture =
            reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(found->second->getTexture().getId()));
        const ImGuiID buttonId = ImGui::GetID(formatString("##FontPreviewButton%d", index).c_str());
        if (ImGui::ImageButtonEx(buttonId, texture, ImVec2(PreviewWidth, PreviewHeight), ImVec2(0, 0), ImVec2(1, 1),
                                 style.FramePadding, ImVec4(0, 0, 0, 0), ImVec4(1, 1, 1, 1))) {
            // The index counts in editorFonts, the same list that syncFont() reads.
            if (auto font = fields.settings->findParameter("Font")) font->setValue(static_cast<float>(index));
            // Name and path change under one hold of the lock, so no other thread that takes it
            // sees the name of one font with the path of another.
            guarded([&] {
                *fields.fontName = name;
                *fields.fontPath = path;
            });
        }
        ImGui::Text("%s", name.c_str());
        ImGui::EndChild();
    }
    ImGui::NewLine();
}

void TextEditorView::renderPreviews() {
    if (!previewsReady) return;
    for (const auto& [name, path] : FontService::getInstance()->editorFonts) {
        auto found = previews.find(name);
        if (found != previews.end() && found->second) renderPreview(*found->second, path);
    }
    // Cleared even if some font failed to load, so a broken file is not tried again on every
    // frame.
    previewsDirty = false;
}

void TextEditorView::renderPreview(ofFbo& buffer, const std::string& path) {
    if (!buffer.isAllocated()) return;
    // One font object serves all previews and is loaded again when the path or size differs.
    if (!previewFont.isLoaded() || previewFontPath_ != path || previewFont.getSize() != PreviewFontSize) {
        // Forgotten before loading and set on success alone, so after a failure the next call
        // tries again instead of taking the old font for this one.
        previewFontPath_.clear();
        if (previewFont.load(path, PreviewFontSize, true, true, false, 0.0f, 0)) previewFontPath_ = path;
    }
    if (previewFontPath_ != path || !previewFont.isLoaded()) {
        ofLogError("TextEditorView") << "Failed to load preview font: " << path;
        return;
    }
    std::array<float, 4> colour{1, 1, 1, 1};
    if (auto color = fields.settings->findParameter("Color")) colour = color->getColor();
    buffer.begin();
    ofClear(0, 0, 0, 0);
    // Components are scaled from 0..1 to 0..255 and cut to whole numbers, so 0.5 becomes 127.
    // White is used when there is no "Color" parameter.
    ofSetColor(static_cast<int>(colour[0] * 255), static_cast<int>(colour[1] * 255), static_cast<int>(colour[2] * 255),
               static_cast<int>(colour[3] * 255));
    const std::string text = guarded([&] { return *fields.text; });
    previewFont.drawString(text.empty() ? "Sample" : text, 10, 70);
    buffer.end();
}

// The index is looked up in editorFonts while the dropdown offers fontNames, so both lists need
// the same order.
void TextEditorView::syncFont() {
    auto font = fields.settings->findParameter("Font");
    if (!font) return;
    const auto& fonts = FontService::getInstance()->editorFonts;
    const int index = font->intValue;
    // Only an index inside the font list names a font; any other leaves the chosen font as it is.
    if (index < 0 || index >= static_cast<int>(fonts.size())) return;
    const std::string& name = fonts[static_cast<size_t>(index)].first;
    const std::string& path = fonts[static_cast<size_t>(index)].second;
    guarded([&] {
        // Compared and written under the same lock. An unchanged name leaves the path alone too.
        if (*fields.fontName == name) return;
        *fields.fontName = name;
        *fields.fontPath = path;
    });
}
