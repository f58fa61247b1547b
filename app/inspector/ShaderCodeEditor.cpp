/*
 * Runs a modal sheet in which a node's shader text is edited, compiled and put to use while the
 * editor keeps running. The state object decides what may happen next; the view owns the timer,
 * the engine calls and the drawing. A start reads the text, typing restarts a short wait, the
 * wait's end compiles, and the completion updates the state and may compile again if the text has
 * moved on. Completions reach the view through a weak pointer to self_, which is replaced when the
 * node changes or the sheet goes, so that late ones are dropped. The sheet shows while the graph's
 * shaderCodeEditorTarget is set.
 */
#include "app/inspector/ShaderCodeEditor.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "app/client/EditorGraph.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "app/design/TextStyles.h"
#include "app/inspector/InspectorKit.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Symbols.h"

namespace inspector {

namespace {
// Dear ImGui makes the popup's id from this text and the current id stack, so draw() has to ask
// for, open, begin and close the sheet at the same level.
constexpr const char* SheetId = "##shader-code-sheet";
constexpr float ButtonWidth = 76;
// drawHeader compares the symbol's name with Okay to choose colour and tooltip, so statusSymbol
// must hand out these very names.
constexpr const char* Okay = "checkmark.circle.fill";
constexpr const char* Failed = "exclamationmark.triangle.fill";
}  // namespace

// ---------------------------------------------------------------------------------------------
// The state

std::optional<std::string> ShaderCodeEditorState::statusSymbol() const {
    if (!compileResult) return std::nullopt;
    return std::string(compileResult->ok ? Okay : Failed);
}

std::string ShaderCodeEditorState::errorTitle() const {
    if (!compileResult || compileResult->ok) return std::string();
    if (compileResult->refused) return "Not applied \u2014 too slow to draw";
    if (compileResult->errorLine >= 1) return "Compile error \u2014 line " + std::to_string(compileResult->errorLine);
    return "Compile error";
}

bool ShaderCodeEditorState::showsErrorLog() const {
    return compileResult && !compileResult->ok && compileResult->errorLog && !compileResult->errorLog->empty();
}

// The field's text and the running text start out equal, so there is nothing to apply until the
// user types. Until loaded is set, beginApply turns every request away.
void ShaderCodeEditorState::load(const SourceRead& read) {
    source = lastAppliedSource = read.text;
    hasOverride = read.hasCustomSource;
    compileResult.reset();
    appliedResult_.reset();
    loaded = true;
}

// Returns whether the text now differs from the running one, which tells the view to start a wait
// or to drop the one it has.
bool ShaderCodeEditorState::edit(const std::string& text) {
    if (!editable()) return false;
    source = text;
    // Typed back to the running text: a failure of another text no longer tells of the field.
    if (!unapplied()) compileResult = appliedResult_;
    return unapplied();
}

// Hands out the text to compile and marks the state as busy, so one compile runs at a time. A
// caller that gets a text must see that applied() is called with it, since isApplying stays set
// until then.
std::optional<std::string> ShaderCodeEditorState::beginApply() {
    if (!unapplied() || isApplying || !loaded) return std::nullopt;
    isApplying = true;
    return source;
}

void ShaderCodeEditorState::applied(const std::string& sent, const Compile& result) {
    isApplying = false;
    if (result.ok) {
        // The text that now runs is the one sent, which may be older than the field. If "A" was
        // sent and the user has typed "AB" meanwhile, "A" becomes the applied text and "AB" still
        // counts as unapplied.
        lastAppliedSource = sent;
        hasOverride = result.hasCustomSource;
        failedText_.reset();
        appliedResult_ = result;
    } else {
        // Remembered so that requestClose can tell that this very text has failed, and ask the
        // user instead of compiling it again.
        failedText_ = sent;
    }
    // If the user went back to the running text during the compile, the result of the text sent no
    // longer describes the field, and the running text's own result is shown.
    compileResult = unapplied() ? result : appliedResult_;
    // A waiting close ends in one of three ways: a failure asks the user, a success with nothing
    // newer dismisses the sheet, and a success with newer text leaves closing set, so that the
    // view's completion compiles that text next.
    if (!closing) return;
    if (!result.ok) {
        // The close waits for the user: drop the text, or keep editing it.
        closing = false;
        askingDiscard = true;
    } else if (!unapplied()) {
        dismissed = true;
    }
}

// Uses the same isApplying flag as a compile, so beginApply refuses to start one until reverted()
// clears it.
bool ShaderCodeEditorState::beginRevert() {
    if (!canRevert()) return false;
    isApplying = reverting_ = true;
    return true;
}

// The text read back replaces whatever stands in the field, typed but unapplied text included, and
// the results of earlier compiles go with it.
void ShaderCodeEditorState::reverted(const SourceRead& read) {
    isApplying = reverting_ = false;
    compileResult.reset();
    appliedResult_.reset();
    failedText_.reset();
    source = lastAppliedSource = read.text;
    hasOverride = false;
}

// The order of the tests matters: an open question stays open, a running compile is waited for,
// and unchanged text closes at once. What is left is unapplied text, which is compiled before the
// sheet goes unless it is already known to fail. On compileFirst the caller must start that
// compile, as close() does.
ShaderCodeEditorState::Close ShaderCodeEditorState::requestClose() {
    if (askingDiscard) return Close::ask;
    if (isApplying) {
        closing = true;
        return Close::waitForCompile;
    }
    if (!unapplied()) {
        dismissed = true;
        return Close::now;
    }
    // An empty failedText_ compares unequal to any text, even an empty one, so with no recorded
    // failure the close goes on to compile.
    if (failedText_ == source) {
        askingDiscard = true;
        return Close::ask;
    }
    closing = true;
    return Close::compileFirst;
}

// ---------------------------------------------------------------------------------------------
// The view's actions

ShaderCodeEditorView::ShaderCodeEditorView() : self_(std::make_shared<ShaderCodeEditorView*>(this)) {}

// The wait is cancelled here; completions still under way find their weak pointer empty once self_
// is gone with the view.
ShaderCodeEditorView::~ShaderCodeEditorView() { cancelDebounce(); }

bool ShaderCodeEditorView::debouncePending() const { return debounce_ && debounce_->isValid(); }

void ShaderCodeEditorView::cancelDebounce() {
    if (debounce_) debounce_->cancel();
    debounce_.reset();
}

// Changes the field alone. The state's source is set by load, edit or reverted, so a caller has to
// keep the two in step.
void ShaderCodeEditorView::setField(const std::string& text) {
    field_ = text;
    // A field that has the keys keeps its own copy: it lets go and takes them again (in the
    // sheet's next frame, in its window).
    reloadField_ = true;
    focusField_.request();
}

void ShaderCodeEditorView::start(const std::string& id, EditorEdits& edits) {
    cancelDebounce();
    // Completions of the last node's work no longer reach the view.
    self_ = std::make_shared<ShaderCodeEditorView*>(this);
    shaderId_ = id;
    // A fresh state carries no failure, question or pending close from the last node into this
    // one.
    state_ = ShaderCodeEditorState();
    field_.clear();
    focusField_.request();
    // Has to be taken after self_ was replaced above; a pointer to the old one would make this
    // read drop its own answer.
    std::weak_ptr<ShaderCodeEditorView*> weak = self_;
    edits.readShaderSource(id, [weak](EditorEdits::ShaderSourceRead read) {
        auto self = weak.lock();
        if (!self) return;
        (*self)->state_.load(read);
        (*self)->setField(read.text);
    });
}

void ShaderCodeEditorView::typed(const std::string& text, EditorEdits& edits) {
    if (!state_.editable()) return;
    // Compares addresses, not contents: drawSheet passes field_ itself, which the widget has just
    // edited, and reloading it would take the keys away at each letter. A text from elsewhere has
    // to be put into the field first.
    if (&text != &field_) setField(text);
    if (!state_.edit(text)) {
        cancelDebounce();
        return;
    }
    // Each change starts the wait anew, so the compile comes DebounceSeconds after the last one
    // rather than once per letter.
    cancelDebounce();
    std::weak_ptr<ShaderCodeEditorView*> weak = self_;
    EditorEdits* target = &edits;
    debounce_ = ui::MainQueue::shared().schedule(DebounceSeconds, false, [weak, target, text](ui::Timer&) {
        auto self = weak.lock();
        if (!self) return;
        (*self)->debounce_.reset();
        // A newer text has a wait of its own.
        if ((*self)->state_.source == text) (*self)->apply(*target);
    });
}

// The timer, the button, Ctrl+Return, a close and an earlier compile's completion all come through
// here. beginApply decides whether anything is sent, so a surplus call does nothing.
void ShaderCodeEditorView::apply(EditorEdits& edits) {
    if (!shaderId_) return;
    const auto sent = state_.beginApply();
    if (!sent) return;
    ++compiles_;
    // The text just sent is the newest one, so a wait still running for it would have nothing left
    // to do.
    cancelDebounce();
    std::weak_ptr<ShaderCodeEditorView*> weak = self_;
    EditorEdits* target = &edits;
    edits.compileShaderSource(*shaderId_, *sent, [weak, target, text = *sent](EditorEdits::ShaderCompile result) {
        auto self = weak.lock();
        if (!self) return;
        ShaderCodeEditorView& view = **self;
        // The state must take the result first: the tests below read closing, askingDiscard and
        // unapplied as applied() leaves them.
        view.state_.applied(text, result);
        // A close that waited for a compile of an older text compiles the newest one; so does a
        // text typed meanwhile whose wait ended while this one compiled (its apply was turned away).
        const bool newer = view.state_.source != text && !view.debouncePending() && !view.state_.askingDiscard;
        // This cannot repeat a failing text: after a failure applied() has cleared closing, and
        // newer is false while the field still holds the text sent. A text whose wait is still
        // running is left to that wait.
        if ((view.state_.closing || newer) && view.state_.unapplied()) view.apply(*target);
    });
}

// beginRevert comes last in the test because it marks the state as busy, which must not happen
// without a node to revert.
void ShaderCodeEditorView::revert(EditorEdits& edits) {
    if (!shaderId_ || !state_.beginRevert()) return;
    // Otherwise the wait could end later and try to apply text that the revert is about to
    // replace.
    cancelDebounce();
    std::weak_ptr<ShaderCodeEditorView*> weak = self_;
    edits.revertShaderSource(*shaderId_, [weak](EditorEdits::ShaderSourceRead read) {
        auto self = weak.lock();
        if (!self) return;
        (*self)->state_.reverted(read);
        (*self)->setField(read.text);
    });
}

// The wait is dropped because the close itself sees to unapplied text. Of the answers,
// compileFirst alone needs action here; the others leave flags that draw() and drawSheet() read.
void ShaderCodeEditorView::close(EditorEdits& edits) {
    cancelDebounce();
    if (state_.requestClose() == ShaderCodeEditorState::Close::compileFirst) apply(edits);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void ShaderCodeEditorView::draw(ui::Rect area, ViewContext& context) {
    const auto& target = *context.graph.shaderCodeEditorTarget;
    if (!target) {
        if (shaderId_) {
            // Forgetting the id makes the next opening call start() again, so even the same node
            // is read afresh.
            cancelDebounce();
            self_ = std::make_shared<ShaderCodeEditorView*>(this);
            shaderId_.reset();
        }
        // The target cleared elsewhere: the sheet goes, and with it the hold on the editor's keys.
        if (ImGui::IsPopupOpen(SheetId)) {
            const ImGuiID id = ImGui::GetID(SheetId);
            // The popup is closed from outside its Begin/End, where CloseCurrentPopup does not
            // apply. Its level is looked up in Dear ImGui's own stack instead, and closing to that
            // level also takes the popups above it, such as the discard prompt.
            const ImGuiContext& g = *ImGui::GetCurrentContext();
            for (int level = 0; level < g.OpenPopupStack.Size; ++level)
                if (g.OpenPopupStack[level].PopupId == id) {
                    ImGui::ClosePopupToLevel(level, true);
                    break;
                }
        }
        return;
    }
    // start() stores the id, so the source is read once per node and not in each frame. The name
    // is taken again every frame.
    if (shaderId_ != target->id) start(target->id, context.edits);
    shaderName_ = target->name;

    // Three quarters of the area, so 1200 gives 900 where MinWidth allows it. The lower bound is
    // at most MinWidth and the upper at least MinWidth, which keeps the bounds in order for
    // std::clamp however small the area is.
    const float w = std::clamp(area.w * 0.75f, std::min(MinWidth, area.w), std::max(MinWidth, area.w - 40));
    const float h = std::clamp(area.h * 0.8f, std::min(MinHeight, area.h), std::max(MinHeight, area.h - 40));
    const ui::Rect sheet{area.x + (area.w - w) * 0.5f, area.y + (area.h - h) * 0.5f, w, h};
    if (!ImGui::IsPopupOpen(SheetId)) ImGui::OpenPopup(SheetId);
    ImGui::SetNextWindowPos(ImVec2(sheet.x, sheet.y));
    ImGui::SetNextWindowSize(ImVec2(sheet.w, sheet.h));
    const ColorTokens& colors = context.theme.colors();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, float(context.theme.radii().lg));
    ImGui::PushStyleColor(ImGuiCol_PopupBg, ds::u32(colors.background));
    ImGui::PushStyleColor(ImGuiCol_Border, ds::u32(colors.border));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoScrollWithMouse;
    if (ImGui::BeginPopupModal(SheetId, nullptr, flags)) {
        drawSheet(sheet, context);
        // Looked at after drawSheet, so a close that needs no compile takes effect in the frame of
        // its click, and one finished by a completion in the next frame drawn.
        if (state_.dismissed) {
            ImGui::CloseCurrentPopup();
            cancelDebounce();
            // Nothing that is still on its way reaches the view from here.
            self_ = std::make_shared<ShaderCodeEditorView*>(this);
            shaderId_.reset();
            context.graph.shaderCodeEditorTarget.set(std::nullopt);
        }
        ImGui::EndPopup();
    }
    // Outside the if, because the two colours and four style values were pushed whether or not the
    // popup began.
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(4);
}

void ShaderCodeEditorView::drawSheet(ui::Rect sheet, ViewContext& context) {
    EditorEdits& edits = context.edits;
    const ColorTokens& colors = context.theme.colors();
    ui::setNextControlId("shader-code-sheet");
    ds::recordControl(ImVec2(sheet.x, sheet.y), ImVec2(sheet.x + sheet.w, sheet.y + sheet.h), shaderName_, true);
    // The sheet's keys come before the field's: Escape would put the field's text back, and
    // Ctrl+Return would make it let go of the keys.
    if (!state_.askingDiscard && keyPressed(ImGuiKey_Escape, true)) close(edits);
    const bool ctrl = ImGui::GetIO().KeyCtrl;
    const bool returned = keyPressed(ImGuiKey_Enter, ctrl) || keyPressed(ImGuiKey_KeyPadEnter, ctrl);
    // Return without Ctrl is left to the field, where it breaks the line. While the discard
    // question is open, neither shortcut acts on the sheet.
    if (ctrl && returned && !state_.askingDiscard) apply(edits);

    drawHeader(sheet.w, context);
    {
        const ImVec2 line = ImGui::GetCursorScreenPos();
        ImGui::GetWindowDrawList()->AddRectFilled(line, ImVec2(line.x + sheet.w, line.y + 1), ds::u32(colors.border));
        ImGui::Dummy(ImVec2(sheet.w, 1));
    }
    // Measured before the field is drawn, since the field takes what the panel leaves: with 550
    // points below the header and a panel of 150 it gets 400, and at least 40 in a low sheet.
    const float panel = errorPanelHeight(sheet.w);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float editorHeight = std::max(40.f, sheet.y + sheet.h - at.y - panel);
    {
        ImGui::PushFont(ds::font(Font::mono(12, FontWeight::regular)));
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8, 8));
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 0);
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
        ImGui::PushStyleColor(ImGuiCol_FrameBg, ds::u32(colors.background));
        ImGui::PushStyleColor(ImGuiCol_Text, ds::u32(colors.textPrimary));
        if (reloadField_) {
            // The id must be made at the same id level as the field below, or it would not match.
            // Once the field is no longer active, it takes its text from field_ again.
            if (ImGui::GetActiveID() == ImGui::GetID("##shader-code")) ImGui::ClearActiveID();
            reloadField_ = false;
        }
        // A request made while the field is read-only, as when the text is still being read, is
        // left waiting until the field can be edited.
        if (state_.editable()) focusField_.apply();
        // AllowTabInput makes Tab put a tab into the text instead of moving the focus on.
        const int flags = state_.editable() ? ImGuiInputTextFlags_AllowTabInput
                                            : ImGuiInputTextFlags_ReadOnly | ImGuiInputTextFlags_AllowTabInput;
        const bool changed = inputMultiline("##shader-code", field_, ui::Vec2{sheet.w, editorHeight}, flags);
        const bool active = ImGui::IsItemActive();
        ImGui::PopStyleColor(2);
        ImGui::PopStyleVar(3);
        ImGui::PopFont();
        ui::setNextControlId("shader-code-editor");
        ds::recordControl(at, ImVec2(at.x + sheet.w, at.y + editorHeight), field_, state_.editable(), active);
        if (changed) typed(field_, edits);
    }
    // Set outright, so that the panel begins exactly where the height calculation above put it.
    ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + editorHeight));
    drawErrorPanel(sheet.w, context);
    if (state_.askingDiscard) drawDiscardPrompt(sheet, context);
}

void ShaderCodeEditorView::drawHeader(float width, ViewContext& context) {
    EditorEdits& edits = context.edits;
    const ColorTokens& colors = context.theme.colors();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const Font headline = systemTextFont(SystemTextStyle::headline);
    const float buttonHeight = float(context.theme.sizing().buttonHeightSm);
    // The taller of title and button, plus 8 points above and 8 below; the ControlLine further
    // down takes the same 16 off again.
    const float height = std::max(textSize(shaderName_, headline).y, buttonHeight) + 16;
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(start, ImVec2(start.x + width, start.y + height), ds::u32(colors.backgroundSecondary));
    ImGui::SetCursorScreenPos(ImVec2(start.x + 12, start.y + 8));
    {
        ControlLine line(width - 24, height - 16);
        const auto button = [&](const char* id, const std::string& title, bool enabled, const char* tooltip) {
            // Room is taken from the trailing edge inwards, so the order of the calls is the order
            // from the right: Close, Apply, Revert, then the status.
            line.trailing({ButtonWidth, buttonHeight}, 10);
            DSEnabledScope scope(enabled);
            WidthScope room(ButtonWidth);
            ui::setNextControlId(id);
            const bool clicked = DSButton(title, DSButtonVariant::secondary, DSButtonSize::sm, std::nullopt, true);
            // A disabled button does not normally count as hovered; the flag lets its tooltip
            // explain it all the same.
            if (tooltip && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ui::draw::tooltip(tooltip);
            return clicked;
        };
        if (button("shader-code-close", "Close", true, nullptr)) close(edits);
        if (button("shader-code-apply", "Apply", state_.canApply() && state_.editable(),
                   "Compile and apply now (Ctrl+Return)"))
            apply(edits);
        if (button("shader-code-revert", "Revert", state_.canRevert() && state_.editable(),
                   "Drop the session override and reload the shader from disk"))
            revert(edits);
        // The text takes the symbol's place, so the result of an earlier compile is not shown
        // while checking() holds.
        if (state_.checking()) {
            const Font font = systemTextFont(SystemTextStyle::callout);
            const std::string checking = "Checking\u2026";
            line.trailing(textSize(checking, font), 10);
            text("shader-code-checking", checking, font, colors.textSecondary);
        } else if (const auto symbol = state_.statusSymbol()) {
            const bool ok = *symbol == Okay;
            ImFont* font = ds::symbols(systemTextFont(SystemTextStyle::body).size);
            const std::string glyph = ui::symbolText(*symbol);
            const ImVec2 size = ds::textSize(font, glyph);
            line.trailing({size.x, size.y}, 10);
            const ImVec2 at = ImGui::GetCursorScreenPos();
            ds::drawText(list, font, at, ds::u32(ok ? colors.success : colors.warning), glyph);
            // The glyph goes straight to the draw list and is no item by itself; the Dummy gives
            // it an area that the hover test can use.
            ImGui::Dummy(size);
            if (ImGui::IsItemHovered())
                ui::draw::tooltip(ok ? "Compiled OK" : state_.refused() ? "Not applied: too slow to draw" : "Compile error");
            ui::setNextControlId("shader-code-status");
            ds::recordControl(at, ImVec2(at.x + size.x, at.y + size.y), *symbol, true);
        }
        const ui::Vec2 name = textSize(shaderName_, headline);
        // The title comes after the trailing items and takes what they left, less 120 points kept
        // for the badge: with a room of 300, a name 250 wide gets 180.
        line.leading({std::min(name.x, std::max(0.f, line.room() - 120)), name.y});
        text("shader-code-title", shaderName_, headline, colors.textPrimary);
        if (state_.hasOverride) {
            const Font badge = Font::mono(systemTextFont(SystemTextStyle::caption2).size, FontWeight::bold);
            const ui::Vec2 size = textSize("MODIFIED", badge);
            line.leading({size.x + 12, size.y + 4}, 10);
            const ImVec2 at = ImGui::GetCursorScreenPos(), end(at.x + size.x + 12, at.y + size.y + 4);
            ui::draw::strokeRoundedRectInside(list, at, end, 4, ds::u32(colors.warning), 1.f);
            ds::drawText(list, ds::font(badge), ImVec2(at.x + 6, at.y + 2), ds::u32(colors.warning), "MODIFIED");
            ui::setNextControlId("shader-code-modified");
            ds::recordControl(at, end, "MODIFIED", true);
        }
    }
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + height));
}

// drawSheet reserves this height and drawErrorPanel fills it, so a change to the panel's layout
// has to be made in both places.
float ShaderCodeEditorView::errorPanelHeight(float width) const {
    const std::string title = state_.errorTitle();
    if (title.empty()) return 0;
    const Font font = systemTextFont(SystemTextStyle::callout, FontWeight::semibold);
    const float line = std::max(textSize(title, font).y, ds::textSize(ds::symbols(font.size), ui::symbolText(Failed)).y);
    // One point for the rule, 10 above the title line and 10 below it: a line of 15 makes 36.
    float height = 1 + 10 + line + 10;
    if (state_.showsErrorLog()) {
        // The log's lines (a field does not wrap; a last line break starts a line of its own) and
        // the field's padding of 2, around the text and under it.
        const std::string& log = *state_.compileResult->errorLog;
        // The log "a\nb\n" counts as 3 lines. At a point size of 11 they need 33 + 8 = 41, and the
        // gap of 4 comes on top; from 9 lines on the field stays at 100.
        const float lines = 1 + float(std::count(log.begin(), log.end(), '\n'));
        height += 4 + std::min(100.f, lines * ds::pointSize(ds::font(Font::mono(11, FontWeight::regular))) + 8);
    }
    return height;
}

void ShaderCodeEditorView::drawErrorPanel(float width, ViewContext& context) {
    const std::string title = state_.errorTitle();
    if (title.empty()) return;
    const ColorTokens& colors = context.theme.colors();
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float height = errorPanelHeight(width);
    list->AddRectFilled(start, ImVec2(start.x + width, start.y + height), ds::u32(colors.warning.withOpacity(0.12)));
    list->AddRectFilled(start, ImVec2(start.x + width, start.y + 1), ds::u32(colors.border));
    // 11 down is the rule's 1 point and the margin of 10.
    ImGui::SetCursorScreenPos(ImVec2(start.x + 10, start.y + 11));
    {
        const Font font = systemTextFont(SystemTextStyle::callout, FontWeight::semibold);
        ImFont* symbols = ds::symbols(font.size);
        const std::string glyph = ui::symbolText(Failed);
        const ImVec2 gs = ds::textSize(symbols, glyph);
        const ui::Vec2 ts = textSize(title, font);
        ControlLine line(width - 20, std::max(gs.y, ts.y));
        line.leading({gs.x, gs.y});
        ds::drawText(list, symbols, ImGui::GetCursorScreenPos(), ds::u32(colors.warning), glyph);
        line.leading(ts, 6);
        text("shader-code-error-title", title, font, colors.textPrimary);
    }
    if (state_.showsErrorLog()) {
        const ImVec2 at(start.x + 10, ImGui::GetCursorScreenPos().y + 4);
        ImGui::SetCursorScreenPos(at);
        // What remains of the measured height above the lower margin of 10, so the field ends
        // inside the panel.
        const float logHeight = start.y + height - 10 - at.y;
        // Selectable, not editable: a read-only field over a copy of the log.
        std::string log = *state_.compileResult->errorLog;
        ImGui::PushFont(ds::font(Font::mono(11, FontWeight::regular)));
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 2));
        ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
        ImGui::PushStyleColor(ImGuiCol_Text, ds::u32(colors.textSecondary));
        inputMultiline("##shader-code-log", log, ui::Vec2{width - 20, std::max(1.f, logHeight)},
                       ImGuiInputTextFlags_ReadOnly);
        ImGui::PopStyleColor(2);
        ImGui::PopStyleVar();
        ImGui::PopFont();
        ui::setNextControlId("shader-code-error-log");
        ds::recordControl(at, ImGui::GetItemRectMax(), *state_.compileResult->errorLog, true);
    }
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + height));
}

// Called from within the sheet's popup, so the question is stacked on it. It is drawn in each
// frame in which askingDiscard is set, and opened again if it is not open.
void ShaderCodeEditorView::drawDiscardPrompt(ui::Rect sheet, ViewContext& context) {
    // A modal over the sheet: the editor under it takes no keys or clicks while it asks.
    constexpr const char* PromptId = "##shader-code-discard";
    const ColorTokens& colors = context.theme.colors();
    const Font titleFont = systemTextFont(SystemTextStyle::headline);
    const Font bodyFont = systemTextFont(SystemTextStyle::callout);
    const std::string title = state_.refused() ? "The edited code is too slow to draw." : "The edited code does not compile.";
    const std::string body = "Discard it and keep the program the node runs?";
    const float buttonHeight = float(context.theme.sizing().buttonHeightSm);
    // Wide enough for the longer text and 16 points on each side, but at least 24 narrower than
    // the sheet.
    const float w = std::min(sheet.w - 24, std::max(textSize(title, titleFont).x, textSize(body, bodyFont).x) + 32);
    // Adds up the rows placed below: with a title of 20, a body of 16 and buttons of 28 it is 16 +
    // 20 + 6 + 16 + 16 + 28 + 16 = 118.
    const float h = 16 + textSize(title, titleFont).y + 6 + textSize(body, bodyFont).y + 16 + buttonHeight + 16;
    if (!ImGui::IsPopupOpen(PromptId)) ImGui::OpenPopup(PromptId);
    ImGui::SetNextWindowPos(ImVec2(sheet.x + (sheet.w - w) * 0.5f, sheet.y + (sheet.h - h) * 0.5f));
    ImGui::SetNextWindowSize(ImVec2(w, h));
    ImGui::PushStyleColor(ImGuiCol_PopupBg, ds::u32(colors.backgroundSecondary));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar;
    if (ImGui::BeginPopupModal(PromptId, nullptr, flags)) {
        const ImVec2 min = ImGui::GetWindowPos();
        ImGui::SetCursorScreenPos(ImVec2(min.x + 16, min.y + 16));
        text("shader-code-discard-title", title, titleFont, colors.textPrimary);
        ImGui::SetCursorScreenPos(ImVec2(min.x + 16, min.y + 16 + textSize(title, titleFont).y + 6));
        text(std::string(), body, bodyFont, colors.textSecondary);
        ImGui::SetCursorScreenPos(ImVec2(min.x + 16, min.y + h - 16 - buttonHeight));
        bool close = false;
        {
            ControlLine line(w - 32, buttonHeight);
            line.trailing({110, buttonHeight});
            {
                WidthScope keep(110);
                ui::setNextControlId("shader-code-keep-editing");
                if (DSButton("Keep Editing", DSButtonVariant::primary, DSButtonSize::sm, std::nullopt, true)) {
                    state_.keepEditing();
                    // The prompt had the keys, so the field asks for them back and the user can go
                    // on typing.
                    focusField_.request();
                    close = true;
                }
            }
            line.trailing({90, buttonHeight}, 10);
            WidthScope discard(90);
            ui::setNextControlId("shader-code-discard");
            if (DSButton("Discard", DSButtonVariant::destructive, DSButtonSize::sm, std::nullopt, true)) {
                state_.discard();
                close = true;
            }
        }
        // Escape keeps editing (the sheet's keys do not reach it while this asks).
        if (keyPressed(ImGuiKey_Escape, true)) {
            state_.keepEditing();
            focusField_.request();
            close = true;
        }
        // The answers are gathered in a flag so that the popup is closed once, after the button
        // line's scope has ended and still before EndPopup. This closes the prompt and not the
        // sheet below it.
        if (close) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    ImGui::PopStyleColor();
}

}  // namespace inspector
