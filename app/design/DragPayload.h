#pragma once
// The one kind of drag the editor's views start and the canvas takes: a short text made of a kind,
// a colon and a value ("shader:12", "strand:<id>"), carried as the Dear ImGui payload of type
// "veloran.payload" (the text's bytes, without a NUL).
#include <optional>
#include <string>

namespace ds {

inline constexpr const char* DragPayloadType = "veloran.payload";

// Inside ImGui::BeginDragDropSource: offers the text as the drag's payload.
void offerDragPayload(const std::string& text);
// The text of the drag in progress when it carries such a payload; none otherwise.
std::optional<std::string> currentDragPayload();
// The text of a payload's bytes (a NUL ends it).
std::string dragPayloadText(const void* data, int size);

}  // namespace ds
