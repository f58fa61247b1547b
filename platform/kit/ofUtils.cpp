/*
 * Serves the elapsed-time clock, random numbers, range helpers and data paths. The elapsed-time
 * calls all go through sinceStart(), where a fixed test time takes precedence over the steady
 * clock. ofToDataPath() asks ofGetDataPathRoot() for the root, which is worked out from the
 * executable's folder when none is set. Clock values are atomics and the root has a mutex, while
 * each thread has its own random generator.
 */
#include "platform/kit/ofUtils.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int64_t>& clockStart() {
    static std::atomic<int64_t> start{Clock::now().time_since_epoch().count()};
    return start;
}

// A test's fixed clock, in nanoseconds; negative while the real clock runs.
std::atomic<int64_t>& fixedElapsed() {
    static std::atomic<int64_t> fixed{-1};
    return fixed;
}

Clock::duration sinceStart() {
    if (const int64_t fixed = fixedElapsed().load(); fixed >= 0)
        return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(fixed));
    return Clock::now().time_since_epoch() - Clock::duration(clockStart().load());
}

std::mt19937& generator() {
    thread_local std::mt19937 engine{std::random_device{}()};
    return engine;
}

struct DataRoot {
    std::mutex mutex;
    std::string root;
};

DataRoot& dataRoot() {
    static DataRoot* d = new DataRoot();
    return *d;
}

}  // namespace

float ofGetElapsedTimef() {
    return std::chrono::duration<double>(sinceStart()).count();
}

uint64_t ofGetElapsedTimeMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart()).count();
}

uint64_t ofGetElapsedTimeMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(sinceStart()).count();
}

void ofResetElapsedTimeCounter() { clockStart() = Clock::now().time_since_epoch().count(); }

void ofSetElapsedTimeForTesting(double seconds) {
    // Negative input becomes 0, so it cannot be taken for the -1 that means the real clock; 1.5
    // seconds is stored as 1500000000.
    fixedElapsed() = static_cast<int64_t>(std::max(0.0, seconds) * 1e9 + 0.5);
}

void ofReleaseElapsedTimeForTesting() { fixedElapsed() = -1; }

uint64_t ofGetSystemTimeMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

float ofRandom(float max) { return ofRandom(0.0f, max); }

float ofRandom(float min, float max) {
    if (min == max) return min;
    // The limits may come in either order: ofRandom(-5) draws from -5 up to but not including 0.
    if (min > max) std::swap(min, max);
    std::uniform_real_distribution<float> dist(min, max);
    float v = dist(generator());
    return v < max ? v : min;  // keep the upper bound open
}

float ofRandomuf() { return ofRandom(0.0f, 1.0f); }

// Affects the calling thread's generator only.
void ofSeedRandom(unsigned seed) { generator().seed(seed); }

float ofClamp(float value, float min, float max) {
    // std::clamp needs its low bound first, so reversed limits are swapped; ofMap() relies on this
    // for falling output ranges.
    return min < max ? std::clamp(value, min, max) : std::clamp(value, max, min);
}

float ofMap(float value, float inMin, float inMax, float outMin, float outMax, bool clamp) {
    // An empty input range would divide by zero.
    if (inMin == inMax) return outMin;
    float out = (value - inMin) / (inMax - inMin) * (outMax - outMin) + outMin;
    return clamp ? ofClamp(out, outMin, outMax) : out;
}

float ofLerp(float start, float stop, float amount) { return start + (stop - start) * amount; }

std::string ofGetExecutableDir() {
    char buffer[4096];
    // readlink() adds no terminator, so one byte is kept free for it.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) return fs::current_path().string();
    buffer[n] = '\0';
    return fs::path(buffer).parent_path().string();
}

void ofSetDataPathRoot(const std::string& root) {
    std::lock_guard<std::mutex> lock(dataRoot().mutex);
    dataRoot().root = root;
}

std::string ofGetDataPathRoot() {
    std::lock_guard<std::mutex> lock(dataRoot().mutex);
    // An empty root stands for the default, so setting an empty one brings the default back on the
    // next call.
    if (dataRoot().root.empty()) dataRoot().root = (fs::path(ofGetExecutableDir()) / "data").string() + "/";
    return dataRoot().root;
}

std::string ofToDataPath(const std::string& path, bool absolute) {
    fs::path p(path);
    if (p.is_absolute()) return path;
    std::string root = ofGetDataPathRoot();
    // Keeps a path from being prefixed twice: with root "data/", "a.png" becomes "data/a.png", and
    // "data/a.png" is returned as it is.
    if (!path.empty() && path.rfind(root, 0) == 0) return path;  // already below the root
    fs::path full = fs::path(root) / p;
    if (absolute) full = fs::absolute(full).lexically_normal();
    return full.string();
}
