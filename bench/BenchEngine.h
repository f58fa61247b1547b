#pragma once
// What the benchmarks that drive the engine through its bridge share: a string the bridge made,
// taken; the frames a movie holds; a quantile of samples.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/runtime/bridge/veloran_bridge.h"

namespace veloran::bench {

// Takes a string the bridge made; empty for none.
inline std::string taken(char* text) {
    std::string value = text ? text : "";
    vlr_free_string(text);
    return value;
}

// Frames a movie holds, counted by ffprobe; -1 when it could not tell.
inline long framesIn(const std::string& path) {
    const std::string command = "ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets "
                                "-of csv=p=0 \"" + path + "\"";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    long frames = -1;
    if (std::fscanf(pipe, "%ld", &frames) != 1) frames = -1;
    ::pclose(pipe);
    return frames;
}

// The value below which the fraction `q` of the samples lie (nearest rank); 0 for none.
inline double quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t rank = static_cast<size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(rank, values.size() - 1)];
}

}  // namespace veloran::bench
