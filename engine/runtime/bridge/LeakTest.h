#pragma once
// The leak test's pieces (C++ only): the counter document, the live-count text, the resident
// memory and the steps of one add-and-remove cycle.
#include <functional>
#include <string>

// One cycle's graph edits, each with the result of the bridge call of the same job: a new heap
// string (the id) or null for the adds and the connection.
struct LeakTestSteps {
    std::function<char*(int shaderSourceType)> addShaderVideoSource;
    std::function<char*(int shaderType)> addShader;
    std::function<char*(const char* startId, const char* endId, int connectionType, int outputSlot, int inputSlot)>
        makeConnection;
    std::function<void(const char* id)> removeVideoSource;
    std::function<void(const char* id)> removeShader;
};

// The steps the leak test uses: the bridge's graph-editing calls (queued, through the history).
LeakTestSteps defaultLeakTestSteps();
// Replaces the steps of later runs (tests); an empty step falls back to the default one.
void setLeakTestSteps(LeakTestSteps steps);

// {"live":{...},"constructed":{...},"destroyed":{...}}: every tag of the live-object counter with
// its counts in ascending tag order, compact, tags unescaped.
std::string leakReportJson();
// "Tag:count" for each tag whose live count is not 0 (or every tag with includeZero), in tag
// order, joined by single spaces.
std::string leakLiveSummary(bool includeZero);
// The process's resident memory in MB (1,048,576 bytes); -1 when it cannot be read.
double residentMegabytes();
