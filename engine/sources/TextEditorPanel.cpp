/*
 * Draws a title, optional rows and the text editor; the two style pushes enclose only the editor
 * and must match the count given to the pop.
 */
#include "engine/sources/TextEditorPanel.h"

#include <imgui.h>

#include "engine/tilebrowser/CommonViews.h"
#include "engine/tilebrowser/TextEditorView.h"

void drawTextEditorPanel(const std::string& title, TextEditorView& editor, const std::function<void()>& rows) {
    CommonViews::Title(title, true);
    if (rows) rows();
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5, 5));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(5, 5));
    editor.draw();
    ImGui::PopStyleVar(2);
}
