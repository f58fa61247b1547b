/*
 * Runs the modal share form, from taking a picture of the node to showing the link of the
 * published strand. The first draw calls appear to fill the form, and each draw lays out headline,
 * preview, fields, outcome and buttons from the community model's current state. Button presses
 * and keys are noted in a SheetInput; draw carries them out after the popup has ended, by copying
 * the link, uploading or closing. Upload progress and result live in the model, while the texts
 * and the preview belong to the sheet.
 */
#include "app/browsers/ShareSheet.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include "app/browsers/BrowserControls.h"
#include "app/client/EditorBrowsers.h"
#include "app/client/EditorCommunity.h"
#include "app/client/EditorGraph.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "app/design/SystemColors.h"
#include "app/widgets/PreviewTile.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/Draw.h"
#include "platform/ui/FrameRequests.h"
#include "platform/ui/ImageClipboard.h"
#include "platform/ui/Symbols.h"

namespace {
constexpr float Width = 400, Pad = 20, Spacing = 16, Radius = 8;
constexpr const char* PopupName = "Share Strand##sheet";
}  // namespace

// Derived afresh from the model on each call. A running upload is tested first, so a result left
// from an earlier attempt does not show through while the next one is sent.
ShareStrandSheet::State ShareStrandSheet::state(const EditorCommunity& community) {
    if (*community.shareInProgress) return State::uploading;
    if (const auto& result = *community.shareResult) {
        if (std::holds_alternative<EditorCommunity::ShareSuccess>(*result)) return State::shared;
        return State::failed;
    }
    return State::editing;
}

bool ShareStrandSheet::canShare(const EditorCommunity& community) const {
    return !title.empty() && !*community.shareInProgress;
}

// Fills the form from the node, the graph and the stored defaults. Without a node id the preview
// and title stay as they are, and a node no longer in the graph leaves the title alone too.
void ShareStrandSheet::appear(ViewContext& context) {
    EditorCommunity& community = context.community;
    if (const auto& nodeId = *community.shareNodeId) {
        takePreview(context);
        if (const NodeModel* node = context.graph.findNode(*nodeId)) title = node->name;
    }
    author = context.defaults.stringForKey(AuthorKey, "");
    // The result lives in the model and not in the sheet, so it is cleared here; otherwise a new
    // showing would open on the last one's success or error.
    community.shareResult.set(std::nullopt);
}

// Keeps the snapshot twice: previewImage holds the pixels for the PNG, still_ the copy that is
// drawn. When there is no snapshot yet, previewImage stays empty and draw calls this again in a
// later frame.
void ShareStrandSheet::takePreview(ViewContext& context) {
    const auto& nodeId = *context.community.shareNodeId;
    if (!nodeId) return;
    previewImage = context.textures.snapshot(*nodeId);
    if (previewImage)
        still_.emplace(*previewImage);
    else
        ui::requestFrameAfter(TextureProvider::MissingRetrySeconds);  // the engine's next tick may draw it
}

// No picture and an encoder that returns no bytes both give nullopt, and share passes that on as a
// strand without a preview.
std::optional<std::vector<uint8_t>> ShareStrandSheet::previewPng() const {
    if (!previewImage) return std::nullopt;
    auto bytes = ui::encodePng(previewImage->rgba.data(), previewImage->width, previewImage->height);
    if (bytes.empty()) return std::nullopt;
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Needs three things: a result, that result being a success, and a configured web address. If one
// is missing it gives nullopt, and drawOutcome then leaves out the link row.
std::optional<std::string> ShareStrandSheet::link(const EditorCommunity& community) const {
    const auto& result = *community.shareResult;
    if (!result) return std::nullopt;
    const auto* success = std::get_if<EditorCommunity::ShareSuccess>(&*result);
    const auto base = community.communityWebUrl();
    if (!success || !base) return std::nullopt;
    return EditorCommunity::strandLink(*base, success->slug);
}

// Does not ask canShare itself; drawButtons does so before it sets the wish. The author is stored
// before the upload and whatever its outcome, and an empty one leaves the stored name in place.
void ShareStrandSheet::share(ViewContext& context) {
    EditorCommunity& community = context.community;
    if (!author.empty()) context.defaults.setString(AuthorKey, author);
    if (const auto& nodeId = *community.shareNodeId)
        community.shareStrand(*nodeId, title, description, author, previewPng());
}

void ShareStrandSheet::close(ViewContext& context) { context.community.showShareSheet.set(false); }

// ---------------------------------------------------------------------------------------------
// Drawing: one region after the other, top to bottom; the buttons and keys say what the user
// asked for, and the draw does it once the sheet is drawn.

namespace {

// The sheet's popup look, for as long as the scope lives.
struct SheetStyle {
    explicit SheetStyle(const ColorTokens& colors) {
        ImGui::PushStyleColor(ImGuiCol_PopupBg, ds::u32(colors.backgroundSecondary));
        ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, ds::u32(Color::black(0.35)));
        ImGui::PushStyleColor(ImGuiCol_Text, ds::u32(colors.textPrimary));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(Pad, Pad));
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, Spacing));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 10);
    }
    ~SheetStyle() {
        // Three of each, matching the constructor; a push added there needs its pop here, or
        // ImGui's style stacks drift.
        ImGui::PopStyleVar(3);
        ImGui::PopStyleColor(3);
    }
    SheetStyle(const SheetStyle&) = delete;
    SheetStyle& operator=(const SheetStyle&) = delete;
};

// What the user asked for in a frame.
struct SheetInput {
    bool close = false;
    bool share = false;
    std::optional<std::string> copiedLink;
};

void drawHeadline(float inner, const ColorTokens& colors) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const std::string headline = "Share Strand";
    const Font font = Font::system(13, FontWeight::bold);
    const ImVec2 s = ds::textSize(ds::font(font), headline);
    browserui::label("share-title", ui::Vec2{origin.x + (inner - s.x) / 2, origin.y}, headline, font, colors.textPrimary);
    // The label is drawn at an absolute position; this reserves its height so the next region
    // starts below it.
    ImGui::Dummy(ImVec2(inner, s.y));
}

// The still at most 160 high, centred; without one a placeholder 120 high.
void drawPreview(float inner, StillTexture* still, const ColorTokens& colors) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    void* texture = still ? still->texture() : nullptr;
    if (texture) {
        // The height is capped by both limits: with inner 360, an aspect of 2 gives min(160, 180)
        // = 160 high and 320 wide, and an aspect of 4 gives 90 high and 360 wide.
        const float h = std::min(160.f, inner / still->aspect()), w = h * still->aspect();
        const ImVec2 min(at.x + (inner - w) / 2, at.y), max(min.x + w, min.y + h);
        list->AddImageRounded(reinterpret_cast<ImTextureID>(texture), min, max, ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE,
                              Radius);
        ui::ControlTable::shared().record("share-preview", ui::Rect{min.x, min.y, w, h}, "picture", true);
        ImGui::Dummy(ImVec2(inner, h));
        return;
    }
    constexpr float Height = 120;
    const ImVec2 max(at.x + inner, at.y + Height);
    ui::draw::fillRoundedRect(list, at, max, Radius, ds::u32(colors.surface));
    ImFont* symbol = ds::symbols(32);
    const std::string glyph = ui::symbolText("photo");
    const ImVec2 s = ds::textSize(symbol, glyph);
    ds::drawText(list, symbol, ImVec2(at.x + (inner - s.x) / 2, at.y + (Height - s.y) / 2), ds::u32(colors.textTertiary),
                 glyph);
    ui::ControlTable::shared().record("share-preview", ui::Rect{at.x, at.y, inner, Height}, "photo", true);
    ImGui::Dummy(ImVec2(inner, Height));
}

void drawField(const ThemeManager& theme, const char* id, float inner, std::string& text, const char* prompt) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    browserui::searchField(theme, id, ui::Vec2{at.x, at.y}, inner, text, prompt);
}

// The description grows from three to five lines.
void drawDescription(float inner, std::string& description, const ColorTokens& colors) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const Font font = Font::system(13, FontWeight::regular);
    const float line = ds::pointSize(ds::font(font)) * 1.25f;
    // Only newlines count: empty text has 1 line and is raised to 3, three newlines make 4, and
    // seven make 8, cut to 5.
    const int lines = std::clamp(int(std::count(description.begin(), description.end(), '\n')) + 1, 3, 5);
    const float height = line * float(lines) + 6;
    ImDrawList* list = ImGui::GetWindowDrawList();
    ImGui::PushFont(ds::font(font));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 5);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ds::u32(colors.backgroundTertiary));
    ImGui::PushStyleColor(ImGuiCol_Border, ds::u32(colors.border));
    ImGui::InputTextMultiline("##description", &description, ImVec2(inner, height));
    if (description.empty())
        ds::drawText(list, ds::font(font), ImVec2(at.x + 6, at.y + 3), ds::u32(colors.textTertiary),
                     "Description (optional)");
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(2);
    ImGui::PopFont();
    ui::ControlTable::shared().record("share-description-field", ui::Rect{at.x, at.y, inner, height}, description, true);
}

void drawUploading(float inner, const ColorTokens& colors, double now) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const Font font = Font::system(12, FontWeight::regular);
    const ImVec2 s = ds::textSize(ds::font(font), "Uploading...");
    // Spinner box 16, gap 8 and text are centred as one block: a text 66 wide in 360 starts the
    // block at 135, with the spinner's centre at 143 and the text at 159.
    const float left = at.x + (inner - (16 + 8 + s.x)) / 2;
    browserui::spinner(ui::Vec2{left + 8, at.y + s.y / 2}, 7, colors.textSecondary, now);
    browserui::label("share-uploading", ui::Vec2{left + 24, at.y}, "Uploading...", font, colors.textSecondary);
    ImGui::Dummy(ImVec2(inner, s.y));
}

void drawError(float inner, const std::string& error, const Color& red) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImFont* symbol = ds::symbols(12);
    const std::string glyph = ui::symbolText("exclamationmark.triangle.fill");
    const ImVec2 gs = ds::textSize(symbol, glyph);
    ds::drawText(ImGui::GetWindowDrawList(), symbol, at, ds::u32(red), glyph);
    const Font font = Font::system(12, FontWeight::regular);
    const std::string message = ds::fittedText(ds::font(font), error, inner - gs.x - 6);
    const ui::Vec2 ms = browserui::label("share-error", ui::Vec2{at.x + gs.x + 6, at.y}, message, font, red);
    ImGui::Dummy(ImVec2(inner, std::max(gs.y, ms.y)));
}

void drawSuccess(float inner, const Color& green) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImFont* symbol = ds::symbols(13);
    const std::string glyph = ui::symbolText("checkmark.circle.fill");
    const ImVec2 gs = ds::textSize(symbol, glyph);
    const Font font = Font::system(13, FontWeight::medium);
    const ImVec2 ts = ds::textSize(ds::font(font), "Shared successfully!");
    const float left = at.x + (inner - (gs.x + 6 + ts.x)) / 2;
    ds::drawText(ImGui::GetWindowDrawList(), symbol, ImVec2(left, at.y), ds::u32(green), glyph);
    browserui::label("share-success", ui::Vec2{left + gs.x + 6, at.y}, "Shared successfully!", font, green);
    ImGui::Dummy(ImVec2(inner, std::max(gs.y, ts.y)));
}

// The strand's link, cut in its middle, and "Copy Link" at the row's trailing edge; returns
// whether the button was pressed.
bool drawLinkRow(float inner, const std::string& url, const ThemeManager& theme) {
    const ImVec2 row = ImGui::GetCursorScreenPos();
    const std::string copy = "Copy Link";
    // The button's width is worked out before it is drawn, because both the room for the link and
    // the button's left edge depend on it. With 360 inside and a button of 90, the link gets 360 -
    // 90 - 8 = 262.
    const float copyWidth = ds::textSize(ds::font(theme.typography().captionFont()), copy).x + 2 * float(theme.spacing().md);
    const Font linkFont = Font::system(11, FontWeight::regular);
    const std::string shownLink = ds::fittedText(ds::font(linkFont), url, inner - copyWidth - 8, ds::TextCut::middle);
    const float rowHeight = float(theme.sizing().buttonHeightSm);
    const ImVec2 ls = ds::textSize(ds::font(linkFont), shownLink);
    browserui::label("share-link", ui::Vec2{row.x, row.y + (rowHeight - ls.y) / 2}, shownLink, linkFont,
                     theme.colors().textSecondary);
    ImGui::SetCursorScreenPos(ImVec2(row.x + inner - copyWidth, row.y));
    ui::setNextControlId("share-copy-link");
    const bool pressed = DSButton(copy, DSButtonVariant::secondary, DSButtonSize::sm);
    // Back to the row's start, so that the reserved item spans the whole row and the next region
    // starts below all of it.
    ImGui::SetCursorScreenPos(row);
    ImGui::Dummy(ImVec2(inner, rowHeight));
    return pressed;
}

// The title, the description and the author, closer to each other than the regions are.
void drawFields(float inner, ShareStrandSheet& sheet, const ThemeManager& theme) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 8));
    ImGui::BeginGroup();
    drawField(theme, "share-title-field", inner, sheet.title, "Title (required)");
    drawDescription(inner, sheet.description, theme.colors());
    drawField(theme, "share-author-field", inner, sheet.author, "Author (optional)");
    ImGui::EndGroup();
    ImGui::PopStyleVar();
}

// The upload, or its outcome; returns the link when "Copy Link" was pressed.
std::optional<std::string> drawOutcome(float inner, const ShareStrandSheet& sheet, ViewContext& context) {
    const EditorCommunity& community = context.community;
    const auto scheme = context.theme.colorScheme();
    // The state guards what is read from the result: std::get runs only under failed, when a
    // result is there and is not a ShareSuccess.
    switch (ShareStrandSheet::state(community)) {
        case ShareStrandSheet::State::editing: break;
        case ShareStrandSheet::State::uploading: drawUploading(inner, context.theme.colors(), context.now); break;
        case ShareStrandSheet::State::failed:
            drawError(inner, std::get<EditorCommunity::ShareError>(**community.shareResult).message,
                      systemColor(SystemColor::red, scheme));
            break;
        case ShareStrandSheet::State::shared:
            drawSuccess(inner, systemColor(SystemColor::green, scheme));
            // Without a configured address link gives nullopt, and the success line stands alone.
            // The url is handed back only in the frame of the press.
            if (const auto url = sheet.link(community); url && drawLinkRow(inner, *url, context.theme)) return url;
            break;
    }
    return std::nullopt;
}

// Cancel at the leading edge, Share (or Done once shared) at the trailing one; Escape cancels
// while no field is being typed in, Return presses the primary button while no text is taken.
void drawButtons(float inner, bool shared, bool canShare, const ThemeManager& theme, SheetInput& input) {
    const ImVec2 row = ImGui::GetCursorScreenPos();
    ui::setNextControlId("share-cancel");
    if (DSButton("Cancel", DSButtonVariant::secondary, DSButtonSize::md)) input.close = true;
    const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)) && !ImGui::IsAnyItemActive();
    // Return makes a new line in the description, so it counts as the primary button only while
    // ImGui wants no text.
    const bool enter = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) && !ImGui::IsItemActive() &&
                       !ImGui::GetIO().WantTextInput;
    if (escape) input.close = true;
    const std::string primary = shared ? "Done" : "Share";
    // The width is needed up front to place the button's left edge: a text 40 wide with 16 of
    // padding on each side makes 72, so the button starts at inner - 72.
    const float width =
        ds::textSize(ds::font(Font::system(theme.typography().bodySize, FontWeight::medium)), primary).x +
        2 * float(theme.spacing().lg);
    ImGui::SetCursorScreenPos(ImVec2(row.x + inner - width, row.y));
    if (shared) {
        ui::setNextControlId("share-done");
        if (DSButton(primary, DSButtonVariant::primary, DSButtonSize::md) || enter) input.close = true;
    } else {
        DSEnabledScope scope(canShare);
        ui::setNextControlId("share-share");
        // canShare is checked again outside the button because Return does not pass through it,
        // and it stands last so that the disabled button is still drawn.
        if ((DSButton(primary, DSButtonVariant::primary, DSButtonSize::md) || (enter && canShare)) && canShare)
            input.share = true;
    }
}

}  // namespace

// Reads the model, draws the popup, and only then acts on the input, so that no region sees the
// sheet's own actions change the model between two parts of the same frame.
void ShareStrandSheet::draw(ui::Rect area, ViewContext& context) {
    DSThemeScope theme(context.theme);
    const ColorTokens& colors = context.theme.colors();
    EditorCommunity& community = context.community;
    // appear runs once per sheet object; after that only a missing preview is asked for again, and
    // once there it stays fixed.
    if (!appeared_) {
        appeared_ = true;
        appear(context);
    } else if (!previewImage) {
        takePreview(context);
    }
    ImGui::PushID("share-sheet");
    // Opening and beginning must run under the same id stack, since ImGui derives the popup's id
    // from it. The popup is opened again whenever ImGui has it closed, so the sheet stays up as
    // long as it is drawn.
    if (!ImGui::IsPopupOpen(PopupName)) ImGui::OpenPopup(PopupName);
    ImGui::SetNextWindowPos(ImVec2(area.x + area.w / 2, area.y + area.h / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(Width, 0));
    SheetInput input;
    {
        // Has to precede BeginPopupModal, which takes over padding, rounding and background, and
        // to last until after EndPopup.
        const SheetStyle style(colors);
        if (ImGui::BeginPopupModal(PopupName, nullptr,
                                   ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_AlwaysAutoResize)) {
            const float inner = Width - 2 * Pad;
            drawHeadline(inner, colors);
            drawPreview(inner, still_ ? &*still_ : nullptr, colors);
            drawFields(inner, *this, context.theme);
            input.copiedLink = drawOutcome(inner, *this, context);
            const State shown = state(community);
            drawButtons(inner, shown == State::shared, canShare(community), context.theme, input);
            // ImGui's popup is closed here and the model's flag below; were the flag left set, the
            // next draw would open the popup again.
            if (input.close) ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
    }
    ImGui::PopID();
    if (input.copiedLink) ImGui::SetClipboardText(input.copiedLink->c_str());
    if (input.share) share(context);
    if (input.close) close(context);
}
