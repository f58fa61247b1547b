#include "app/browsers/ShareSheet.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include "app/browsers/Widgets.h"
#include "app/client/EditorBrowsers.h"
#include "app/client/EditorCommunity.h"
#include "app/client/EditorGraph.h"
#include "app/design/Controls.h"
#include "app/design/DSSupport.h"
#include "app/design/SystemColors.h"
#include "app/widgets/PreviewTile.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/Draw.h"
#include "platform/ui/ImageClipboard.h"
#include "platform/ui/Symbols.h"

namespace {
constexpr float Width = 400, Pad = 20, Spacing = 16, Radius = 8;
constexpr const char* PopupName = "Share Strand##sheet";
}  // namespace

ShareStrandSheet::ShareStrandSheet() : author(ui::UserDefaults::standard().stringForKey(AuthorKey, "")) {}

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

void ShareStrandSheet::appear(ViewContext& context) {
    EditorCommunity& community = context.community;
    if (const auto& nodeId = *community.shareNodeId) {
        previewImage = context.textures.snapshot(*nodeId);
        if (previewImage) still_.emplace(*previewImage);
        if (const NodeModel* node = context.graph.findNode(*nodeId)) title = node->name;
    }
    community.shareResult.set(std::nullopt);
}

std::optional<std::vector<uint8_t>> ShareStrandSheet::previewPng() const {
    if (!previewImage) return std::nullopt;
    auto bytes = ui::encodePng(previewImage->rgba.data(), previewImage->width, previewImage->height);
    if (bytes.empty()) return std::nullopt;
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::optional<std::string> ShareStrandSheet::link(const EditorCommunity& community) const {
    const auto& result = *community.shareResult;
    if (!result) return std::nullopt;
    const auto* success = std::get_if<EditorCommunity::ShareSuccess>(&*result);
    const auto base = community.communityWebUrl();
    if (!success || !base) return std::nullopt;
    return EditorCommunity::strandLink(*base, success->slug);
}

void ShareStrandSheet::share(ViewContext& context) {
    EditorCommunity& community = context.community;
    if (!author.empty()) context.defaults.setString(AuthorKey, author);
    if (const auto& nodeId = *community.shareNodeId)
        community.shareStrand(*nodeId, title, description, author, previewPng());
}

void ShareStrandSheet::close(ViewContext& context) { context.community.showShareSheet.set(false); }

void ShareStrandSheet::draw(ui::Rect area, ViewContext& context) {
    DSThemeScope theme(context.theme);
    const ColorTokens& colors = context.theme.colors();
    EditorCommunity& community = context.community;
    if (!appeared_) {
        appeared_ = true;
        appear(context);
    }
    ImGui::PushID("share-sheet");
    if (!ImGui::IsPopupOpen(PopupName)) ImGui::OpenPopup(PopupName);
    ImGui::SetNextWindowPos(ImVec2(area.x + area.w / 2, area.y + area.h / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(Width, 0));
    ImGui::PushStyleColor(ImGuiCol_PopupBg, ds::u32(colors.backgroundSecondary));
    ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, ds::u32(Color::black(0.35)));
    ImGui::PushStyleColor(ImGuiCol_Text, ds::u32(colors.textPrimary));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(Pad, Pad));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, Spacing));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 10);
    bool closeNow = false;
    if (ImGui::BeginPopupModal(PopupName, nullptr,
                               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_AlwaysAutoResize)) {
        const float inner = Width - 2 * Pad;
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        ImDrawList* list = ImGui::GetWindowDrawList();
        // 1. The headline.
        {
            const std::string headline = "Share Strand";
            const Font font = Font::system(13, FontWeight::bold);
            const ImVec2 s = ds::textSize(ds::font(font), headline);
            browserui::label("share-title", ui::Vec2{origin.x + (inner - s.x) / 2, origin.y}, headline, font,
                             colors.textPrimary);
            ImGui::Dummy(ImVec2(inner, s.y));
        }
        // 2. The preview.
        {
            const ImVec2 at = ImGui::GetCursorScreenPos();
            void* texture = still_ ? still_->texture() : nullptr;
            if (texture) {
                float h = std::min(160.f, inner / still_->aspect()), w = h * still_->aspect();
                const ImVec2 min(at.x + (inner - w) / 2, at.y), max(min.x + w, min.y + h);
                list->AddImageRounded(reinterpret_cast<ImTextureID>(texture), min, max, ImVec2(0, 0), ImVec2(1, 1),
                                      IM_COL32_WHITE, Radius);
                ui::ControlTable::shared().record("share-preview", ui::Rect{min.x, min.y, w, h}, "picture", true);
                ImGui::Dummy(ImVec2(inner, h));
            } else {
                const ImVec2 max(at.x + inner, at.y + 120);
                ui::draw::fillRoundedRect(list, at, max, Radius, ds::u32(colors.surface));
                ImFont* symbol = ds::symbols(32);
                const std::string glyph = ui::symbolText("photo");
                const ImVec2 s = ds::textSize(symbol, glyph);
                ds::drawText(list, symbol, ImVec2(at.x + (inner - s.x) / 2, at.y + (120 - s.y) / 2),
                             ds::u32(colors.textTertiary), glyph);
                ui::ControlTable::shared().record("share-preview", ui::Rect{at.x, at.y, inner, 120}, "photo", true);
                ImGui::Dummy(ImVec2(inner, 120));
            }
        }
        // 3. The fields.
        {
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 8));
            ImGui::BeginGroup();
            const auto field = [&](const char* id, std::string& text, const char* prompt) {
                const ImVec2 at = ImGui::GetCursorScreenPos();
                browserui::searchField(id, ui::Vec2{at.x, at.y}, inner, text, prompt);
            };
            field("share-title-field", title, "Title (required)");
            // The description grows from three to five lines.
            {
                const ImVec2 at = ImGui::GetCursorScreenPos();
                const float line = ds::pointSize(ds::font(Font::system(13, FontWeight::regular))) * 1.25f;
                const int lines = std::clamp(int(std::count(description.begin(), description.end(), '\n')) + 1, 3, 5);
                ImGui::PushFont(ds::font(Font::system(13, FontWeight::regular)));
                ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 5);
                ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1);
                ImGui::PushStyleColor(ImGuiCol_FrameBg, ds::u32(colors.backgroundTertiary));
                ImGui::PushStyleColor(ImGuiCol_Border, ds::u32(colors.border));
                ImGui::InputTextMultiline("##description", &description, ImVec2(inner, line * float(lines) + 6));
                if (description.empty()) {
                    ds::drawText(list, ds::font(Font::system(13, FontWeight::regular)), ImVec2(at.x + 6, at.y + 3),
                                 ds::u32(colors.textTertiary), "Description (optional)");
                }
                ImGui::PopStyleColor(2);
                ImGui::PopStyleVar(2);
                ImGui::PopFont();
                ui::ControlTable::shared().record("share-description-field",
                                                  ui::Rect{at.x, at.y, inner, line * float(lines) + 6}, description, true);
            }
            field("share-author-field", author, "Author (optional)");
            ImGui::EndGroup();
            ImGui::PopStyleVar();
        }
        // 4. The upload, 5. the result.
        const State shown = state(community);
        if (shown == State::uploading) {
            const ImVec2 at = ImGui::GetCursorScreenPos();
            const Font font = Font::system(12, FontWeight::regular);
            const ImVec2 s = ds::textSize(ds::font(font), "Uploading...");
            const float left = at.x + (inner - (16 + 8 + s.x)) / 2;
            browserui::spinner(ui::Vec2{left + 8, at.y + s.y / 2}, 7, colors.textSecondary, context.now);
            browserui::label("share-uploading", ui::Vec2{left + 24, at.y}, "Uploading...", font, colors.textSecondary);
            ImGui::Dummy(ImVec2(inner, s.y));
        } else if (shown == State::failed) {
            const auto& error = std::get<EditorCommunity::ShareError>(**community.shareResult);
            const Color red = systemColor(SystemColor::red, context.theme.colorScheme());
            const ImVec2 at = ImGui::GetCursorScreenPos();
            ImFont* symbol = ds::symbols(12);
            const std::string glyph = ui::symbolText("exclamationmark.triangle.fill");
            const ImVec2 gs = ds::textSize(symbol, glyph);
            ds::drawText(list, symbol, at, ds::u32(red), glyph);
            const Font font = Font::system(12, FontWeight::regular);
            const std::string message = browserui::fitted(error.message, font, inner - gs.x - 6);
            const ui::Vec2 ms = browserui::label("share-error", ui::Vec2{at.x + gs.x + 6, at.y}, message, font, red);
            ImGui::Dummy(ImVec2(inner, std::max(gs.y, ms.y)));
        } else if (shown == State::shared) {
            const Color green = systemColor(SystemColor::green, context.theme.colorScheme());
            const ImVec2 at = ImGui::GetCursorScreenPos();
            ImFont* symbol = ds::symbols(13);
            const std::string glyph = ui::symbolText("checkmark.circle.fill");
            const ImVec2 gs = ds::textSize(symbol, glyph);
            const Font font = Font::system(13, FontWeight::medium);
            const ImVec2 ts = ds::textSize(ds::font(font), "Shared successfully!");
            const float left = at.x + (inner - (gs.x + 6 + ts.x)) / 2;
            ds::drawText(list, symbol, ImVec2(left, at.y), ds::u32(green), glyph);
            browserui::label("share-success", ui::Vec2{left + gs.x + 6, at.y}, "Shared successfully!", font, green);
            ImGui::Dummy(ImVec2(inner, std::max(gs.y, ts.y)));
            if (const auto url = link(community)) {
                const ImVec2 row = ImGui::GetCursorScreenPos();
                const std::string copy = "Copy Link";
                const float copyWidth = ds::textSize(ds::font(context.theme.typography().captionFont()), copy).x +
                                        2 * float(context.theme.spacing().md);
                const Font linkFont = Font::system(11, FontWeight::regular);
                const std::string shownLink = browserui::fitted(*url, linkFont, inner - copyWidth - 8, true);
                const float rowHeight = float(context.theme.sizing().buttonHeightSm);
                const ImVec2 ls = ds::textSize(ds::font(linkFont), shownLink);
                browserui::label("share-link", ui::Vec2{row.x, row.y + (rowHeight - ls.y) / 2}, shownLink, linkFont,
                                 colors.textSecondary);
                ImGui::SetCursorScreenPos(ImVec2(row.x + inner - copyWidth, row.y));
                ui::setNextControlId("share-copy-link");
                if (DSButton(copy, DSButtonVariant::secondary, DSButtonSize::sm)) ImGui::SetClipboardText(url->c_str());
                ImGui::SetCursorScreenPos(row);
                ImGui::Dummy(ImVec2(inner, rowHeight));
            }
        }
        // 6. The buttons.
        {
            const ImVec2 row = ImGui::GetCursorScreenPos();
            ui::setNextControlId("share-cancel");
            if (DSButton("Cancel", DSButtonVariant::secondary, DSButtonSize::md)) closeNow = true;
            const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)) && !ImGui::IsAnyItemActive();
            const bool enter = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) &&
                               !ImGui::IsItemActive() && !ImGui::GetIO().WantTextInput;
            if (escape) closeNow = true;
            const std::string primary = shown == State::shared ? "Done" : "Share";
            const float width = ds::textSize(ds::font(Font::system(context.theme.typography().bodySize, FontWeight::medium)),
                                             primary).x + 2 * float(context.theme.spacing().lg);
            ImGui::SetCursorScreenPos(ImVec2(row.x + inner - width, row.y));
            if (shown == State::shared) {
                ui::setNextControlId("share-done");
                if (DSButton(primary, DSButtonVariant::primary, DSButtonSize::md) || enter) closeNow = true;
            } else {
                const bool enabled = canShare(community);
                DSEnabledScope scope(enabled);
                ui::setNextControlId("share-share");
                if ((DSButton(primary, DSButtonVariant::primary, DSButtonSize::md) || (enter && enabled)) && enabled)
                    share(context);
            }
        }
        if (closeNow) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(3);
    ImGui::PopID();
    if (closeNow) close(context);
}
