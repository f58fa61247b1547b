#pragma once
// The strings table: the JSON document "misc/strings.json" of the data folder, read once when the
// engine starts and kept whole for the life of the process. The engine does not interpret it.
#include <string>

#include <nlohmann/json_fwd.hpp>

// Reads and parses the file below the data root into the table. A missing or unreadable file, or
// one that is not valid JSON, leaves the table as it was and returns false with the reason in
// `error` (when given): the file's path and the parser's message.
bool loadStringsTable(std::string* error = nullptr);

// The loaded document; JSON null before a successful load.
const nlohmann::json& stringsTable();
