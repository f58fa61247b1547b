/*
 * Filters messages by level and passes them to one replaceable channel. An ofLog object sends its
 * text once: the printf-style constructors send at once, the others when the object is destroyed.
 * The channel pointer is guarded by a mutex, the level is atomic, and console output has a mutex
 * of its own.
 */
#include "platform/kit/ofLog.h"

#include <atomic>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <vector>

namespace {

struct LogState {
    std::mutex mutex;
    std::shared_ptr<ofBaseLoggerChannel> channel = std::make_shared<ofConsoleLoggerChannel>();
    std::atomic<int> level{OF_LOG_NOTICE};
};

// Never destroyed: objects torn down at exit may still log.
LogState& state() {
    static LogState* s = new LogState();
    return *s;
}

std::mutex& consoleMutex() {
    static std::mutex* m = new std::mutex();
    return *m;
}

void dispatch(ofLogLevel level, const std::string& module, const std::string& message) {
    // The second test drops messages sent at OF_LOG_SILENT itself, which would otherwise pass even
    // when the threshold is silent.
    if (level < ofGetLogLevel() || level >= OF_LOG_SILENT) return;
    // The shared_ptr copy keeps the channel alive if another thread replaces it meanwhile. The
    // state's lock is released before log() runs, so a channel may itself call ofSetLoggerChannel.
    auto channel = ofGetLoggerChannel();
    if (channel) channel->log(level, module, message);
}

}  // namespace

void ofConsoleLoggerChannel::log(ofLogLevel level, const std::string& module, const std::string& message) {
    std::string line = "[" + ofGetLogLevelName(level) + "] ";
    if (!module.empty()) line += module + ": ";
    line += message;
    line += '\n';
    // The line is complete by now, so the lock covers only the writing and lines from different
    // threads do not mix.
    std::lock_guard<std::mutex> lock(consoleMutex());
    FILE* out = level >= OF_LOG_ERROR ? stderr : stdout;
    std::fputs(line.c_str(), out);
    std::fflush(out);
}

void ofSetLoggerChannel(std::shared_ptr<ofBaseLoggerChannel> channel) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().channel = std::move(channel);
}

std::shared_ptr<ofBaseLoggerChannel> ofGetLoggerChannel() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().channel;
}

void ofSetLogLevel(ofLogLevel level) { state().level = level; }
ofLogLevel ofGetLogLevel() { return static_cast<ofLogLevel>(state().level.load()); }

std::string ofGetLogLevelName(ofLogLevel level) {
    static const char* const names[] = {"verbose", "notice", "warning", "error", "fatal", "silent"};
    // Guards the array lookup; the names follow the order of the enum.
    if (level < OF_LOG_VERBOSE || level > OF_LOG_SILENT) return "unknown";
    return names[level];
}

ofLog::ofLog() = default;
ofLog::ofLog(ofLogLevel level) : level_(level) {}
ofLog::ofLog(ModuleTag, ofLogLevel level, const std::string& module) : level_(level), module_(module) {}

ofLog::ofLog(ofLogLevel level, const std::string& message) : level_(level) {
    message_ << message;
}

ofLog::ofLog(ofLogLevel level, const char* format, ...) : level_(level) {
    va_list args;
    va_start(args, format);
    sendFormatted(format, args);
    va_end(args);
}

void ofLog::sendFormatted(const char* format, va_list args) {
    va_list copy;
    // vsnprintf uses up the list it is given, so the measuring pass gets a copy and args stays
    // fresh for the second.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (n > 0) {
        // n leaves out the terminating null: "abc" gives 3, a buffer of 4 and a text of 3.
        std::vector<char> buffer(static_cast<size_t>(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), static_cast<size_t>(n));
    }
    // Keeps the destructor from sending a second message.
    pending_ = false;
    dispatch(level_, module_, text);
}

ofLog::~ofLog() {
    if (pending_) dispatch(level_, module_, message_.str());
}
