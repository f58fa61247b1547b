/*
 * Draws the optional effects of the selected node and, below an effect that is on and unfolded,
 * the rows that edit its parameters. The list comes through c.edits in a callback; reading,
 * switching and switching all off each replace optionalShaders as a whole when the reply is taken.
 * Those three requests share one serial, so a reply is dropped once a newer request was made. A
 * press changes nothing in the list by itself: the switch's new state arrives with the reply.
 * Folding is local state, at most one index at a time, and decides which parameter view stays
 * alive.
 */
#include "app/inspector/OptionalEffects.h"

#include <algorithm>

#include "app/client/EditorGraph.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "platform/ui/ControlTable.h"

namespace inspector {

// ---------------------------------------------------------------------------------------------
// One effect's parameters

OptionalShaderParametersView::OptionalShaderParametersView(const std::string& nodeId, int64_t optionalIndex,
                                                           InspectorContext& c) {
    // The reply may come after this view was folded away and destroyed. alive_ dies with the view,
    // so a failed lock keeps the callback from writing through a dangling this.
    std::weak_ptr<bool> alive = alive_;
    c.edits.readOptionalEffectParameters(nodeId, optionalIndex, [this, alive](std::vector<ParameterInfo> list) {
        if (alive.lock()) parameters = std::move(list);
    });
}

// Until the reply fills parameters, this draws an empty group. Rows are kept by parameter id
// across frames, because each holds state of its own, such as a value being typed.
void OptionalShaderParametersView::draw(InspectorContext& c) {
    ImGui::BeginGroup();
    bool first = true;
    for (const auto& p : parameters) {
        // Skipped before the gap is drawn, so a hidden parameter leaves no space: hidden, A, B
        // gives one gap of 6, between A and B.
        if (p.parameterType == ParameterInfo::ParameterType::hidden) continue;
        auto& row = rows_[p.id];
        if (!row) row = std::make_unique<ParameterControlView>(p, parameters);
        if (!first) ImGui::Dummy(ImVec2(1, 6));
        first = false;
        row->draw(p, c);
    }
    ImGui::EndGroup();
}

// ---------------------------------------------------------------------------------------------
// The section

OptionalShadersSection::OptionalShadersSection(const std::string& nodeId, InspectorContext& c)
    : nodeId_(nodeId), seenSelection_(c.graph.selectedNodeId()) {
    // nodeId_ is set by now, as read needs it. seenSelection_ already holds the current selection,
    // so the first draw does not read a second time unless the selection moved in between.
    read(c);
}

void OptionalShadersSection::read(InspectorContext& c) {
    // The serial is taken before the request goes out. If a read holds 1 and a switch then takes
    // 2, the read's late reply finds 2 and is dropped, so it cannot put back the list from before
    // the switch.
    const uint64_t serial = ++*serial_;
    // The weak pointer also tells whether the section still exists; the callback must check it
    // before touching any member.
    std::weak_ptr<uint64_t> current = serial_;
    c.edits.readOptionalEffects(nodeId_, [this, current, serial](std::vector<EditorEdits::OptionalEffect> list) {
        auto now = current.lock();
        if (now && *now == serial) optionalShaders = std::move(list);
    });
}

void OptionalShadersSection::setEnabled(const EditorEdits::OptionalEffect& effect, bool enabled, InspectorContext& c) {
    const uint64_t serial = ++*serial_;
    std::weak_ptr<uint64_t> current = serial_;
    // Copied, since the callback can run when the effect reference is no longer valid.
    const int64_t index = effect.index;
    c.edits.setOptionalEffectsEnabled(nodeId_, {index}, enabled,
                                      [this, current, serial, index, enabled](std::vector<EditorEdits::OptionalEffect> list) {
                                          auto now = current.lock();
                                          // A dropped reply skips the fold change below too, so
                                          // list and fold come from the same reply.
                                          if (!now || *now != serial) return;
                                          optionalShaders = std::move(list);
                                          // Switching an effect on unfolds it (and folds any other).
                                          if (enabled)
                                              expandedIndex = index;
                                          else if (expandedIndex == index)
                                              expandedIndex.reset();
                                      });
}

// Sends the indices of the effects that are on in one request, so a single reply settles the list.
// The fold is cleared with it, as parameters are drawn for an enabled effect only.
void OptionalShadersSection::disableAll(InspectorContext& c) {
    std::vector<int64_t> on;
    for (const auto& effect : optionalShaders)
        if (effect.enabled) on.push_back(effect.index);
    const uint64_t serial = ++*serial_;
    std::weak_ptr<uint64_t> current = serial_;
    c.edits.setOptionalEffectsEnabled(nodeId_, on, false,
                                      [this, current, serial](std::vector<EditorEdits::OptionalEffect> list) {
                                          auto now = current.lock();
                                          if (!now || *now != serial) return;
                                          optionalShaders = std::move(list);
                                          expandedIndex.reset();
                                      });
}

// Holds one index, so unfolding one effect folds another: with 2 unfolded, fold(5) leaves 5, and a
// second fold(5) leaves none.
void OptionalShadersSection::fold(int64_t index) {
    if (expandedIndex == index)
        expandedIndex.reset();
    else
        expandedIndex = index;
}

void OptionalShadersSection::draw(const std::string& nodeId, InspectorContext& c) {
    // Another node selected: everything folds and the list is read for the node handed in now.
    if (const auto selection = c.graph.selectedNodeId(); selection != seenSelection_) {
        seenSelection_ = selection;
        // The node id handed in is taken over here alone; while the selection stays the same,
        // requests keep using the stored one.
        nodeId_ = nodeId;
        expandedIndex.reset();
        read(c);
    }
    // Comes after the selection check, so a node with an empty list still leads to a read when
    // another is selected. Before the first reply nothing is drawn, the header included.
    if (optionalShaders.empty()) return;
    const ColorTokens& colors = c.colors();
    const float width = std::max(1.f, ImGui::GetContentRegionAvail().x);
    ImGui::BeginGroup();
    ImGui::Dummy(ImVec2(width, 8));
    divider(c, width);
    ImGui::Dummy(ImVec2(width, 8));
    const bool anyOn = std::any_of(optionalShaders.begin(), optionalShaders.end(), [](const auto& e) { return e.enabled; });
    {
        ControlLine header(width, 20);
        const Font title = systemTextFont(SystemTextStyle::subheadline, FontWeight::semibold);
        header.leading(textSize("Optional Effects", title));
        text("optional-effects-header", "Optional Effects", title, colors.textSecondary);
        if (anyOn) {
            header.trailing(symbolButtonSize("arrow.counterclockwise"));
            if (symbolButton("optional-effects-disable-all", "arrow.counterclockwise", colors.textTertiary, false,
                             SystemTextStyle::caption2, std::string("Disable all optional effects")))
                disableAll(c);
        }
    }
    // Folded effects let their parameter views go.
    for (auto it = unfolded_.begin(); it != unfolded_.end();) {
        // A view survives if its effect is the unfolded one and is still on. A view made again
        // after a fold reads its parameters anew.
        const bool keep = expandedIndex == it->first &&
                          std::any_of(optionalShaders.begin(), optionalShaders.end(),
                                      [&](const auto& e) { return e.index == it->first && e.enabled; });
        it = keep ? std::next(it) : unfolded_.erase(it);
    }
    // The loop walks a copy, so a reply that replaces optionalShaders while setEnabled is being
    // called cannot invalidate the iteration.
    const std::vector<EditorEdits::OptionalEffect> effects = optionalShaders;
    for (const auto& effect : effects) {
        ImGui::Dummy(ImVec2(width, 8));
        ImGui::PushID(int(effect.index));
        const std::string index = std::to_string(effect.index);
        {
            ControlLine row(width, 20);
            const bool unfolded = expandedIndex == effect.index;
            if (effect.enabled) {
                const char* chevron = unfolded ? "chevron.up" : "chevron.down";
                row.trailing(symbolButtonSize(chevron, SystemTextStyle::caption));
                if (symbolButton("optional-effect-fold-" + index, chevron, colors.textSecondary, unfolded,
                                 SystemTextStyle::caption))
                    fold(effect.index);
            }
            row.leading(smallSwitchSize(effect.name, c.theme));
            // The switch works on a local, and a difference afterwards means it was pressed. The
            // list keeps the old state until the reply.
            bool on = effect.enabled;
            ui::setNextControlId("optional-effect-" + index);
            DSToggle(on, effect.name, DSToggleStyle::switch_, DSToggleSize::sm);
            if (on != effect.enabled) setEnabled(effect, on, c);
        }
        // Tests expandedIndex again instead of the earlier local, so a press on the chevron takes
        // effect in this same frame.
        if (effect.enabled && expandedIndex == effect.index) {
            auto& view = unfolded_[effect.index];
            if (!view) view = std::make_unique<OptionalShaderParametersView>(nodeId_, effect.index, c);
            ImGui::Dummy(ImVec2(width, 4));
            const ImVec2 at = ImGui::GetCursorScreenPos();
            // Indented by 8 and narrowed by 8, so the right edge stays in line with the rows
            // above: 300 wide becomes 292 starting at 8.
            ImGui::SetCursorScreenPos(ImVec2(at.x + 8, at.y));
            WidthScope room(width - 8);
            view->draw(c);
        }
        ImGui::PopID();
    }
    ImGui::EndGroup();
}

}  // namespace inspector
