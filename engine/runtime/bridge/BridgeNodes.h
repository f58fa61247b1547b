#pragma once
// What the bridge's graph families share (C++ only): node lookups, the graph-changed
// notification and the builders of the heap lists handed to the front end.
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/bridge/BridgeSupport.h"

class Connectable;
class Parameter;
class Shader;
struct VLRParameterInfo;

namespace bridge {

// The node of an id: a video source first, then a shader; empty for NULL and unknown ids.
std::shared_ptr<Connectable> findConnectable(const char* id);
// The optional post-effects of the shader, else of the video source, with the id; nothing for
// NULL and unknown ids.
std::optional<std::vector<std::shared_ptr<Shader>>> findOptionalShaders(const char* id);
// The shader whose source the editor works on: the shader node of the id, or the generator inside
// the generator source of the id.
std::shared_ptr<Shader> editableShaderForId(const char* id);

// Calls the registered graph-changed callback, when there is one, on the calling thread.
void notifyGraphChanged();

// Fills the record from the parameter (its option labels too when `withOptions`).
void fillParameterInfo(VLRParameterInfo& info, const std::shared_ptr<Parameter>& parameter, bool withOptions);

// A zero-filled heap array with one record per item, each filled by fill(record, item); the
// count goes through outCount when it is not null. Null, with the count 0, for no items.
template <class Record, class Items, class Fill>
Record* makeList(const Items& items, int* outCount, Fill fill) {
    if (outCount) *outCount = 0;
    if (items.empty()) return nullptr;
    auto* records = static_cast<Record*>(std::calloc(items.size(), sizeof(Record)));
    if (!records) return nullptr;
    int count = 0;
    for (const auto& item : items) fill(records[count++], item);
    if (outCount) *outCount = count;
    return records;
}

// Frees the records' strings with release(record), then the array; nothing for null.
template <class Record, class Release>
void freeList(Record* records, int count, Release release) {
    if (!records) return;
    for (int i = 0; i < count; ++i) release(records[i]);
    std::free(records);
}

// A heap array of heap copies of the texts (released with vlr_free_string_array).
char** copyStringArray(const std::vector<std::string>& texts, int* outCount);

}  // namespace bridge
