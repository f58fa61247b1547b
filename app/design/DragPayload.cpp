/*
 * Passes a short text through Dear ImGui's drag and drop as raw bytes: offering it leaves out the
 * NUL, and reading checks the payload's type before rebuilding the string.
 */
#include "app/design/DragPayload.h"

#include <imgui.h>

#include <cstring>

namespace ds {

void offerDragPayload(const std::string& text) {
    ImGui::SetDragDropPayload(DragPayloadType, text.data(), text.size());
}

std::optional<std::string> currentDragPayload() {
    const ImGuiPayload* payload = ImGui::GetDragDropPayload();
    if (!payload || !payload->IsDataType(DragPayloadType)) return std::nullopt;
    return dragPayloadText(payload->Data, payload->DataSize);
}

std::string dragPayloadText(const void* data, int size) {
    if (!data || size <= 0) return {};
    const char* bytes = static_cast<const char*>(data);
    // Without a NUL, the text is all `size` bytes.
    const void* nul = std::memchr(bytes, 0, size_t(size));
    return std::string(bytes, nul ? static_cast<const char*>(nul) - bytes : size_t(size));
}

}  // namespace ds
