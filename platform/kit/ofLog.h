#pragma once
// The kit's log: levels, module names, printf-style and stream-style messages, and one
// process-wide channel that can be read and replaced from any thread.
#include <cstdarg>
#include <memory>
#include <sstream>
#include <string>

enum ofLogLevel {
    OF_LOG_VERBOSE = 0,
    OF_LOG_NOTICE,
    OF_LOG_WARNING,
    OF_LOG_ERROR,
    OF_LOG_FATAL_ERROR,
    OF_LOG_SILENT
};

// Receives every message at or above the current log level.
class ofBaseLoggerChannel {
public:
    virtual ~ofBaseLoggerChannel() = default;
    virtual void log(ofLogLevel level, const std::string& module, const std::string& message) = 0;
};

// Writes "[level] module: message" lines: errors and fatal errors to stderr, the rest to stdout.
class ofConsoleLoggerChannel : public ofBaseLoggerChannel {
public:
    void log(ofLogLevel level, const std::string& module, const std::string& message) override;
};

void ofSetLoggerChannel(std::shared_ptr<ofBaseLoggerChannel> channel);
std::shared_ptr<ofBaseLoggerChannel> ofGetLoggerChannel();
void ofSetLogLevel(ofLogLevel level);
ofLogLevel ofGetLogLevel();
std::string ofGetLogLevelName(ofLogLevel level);

// Sends one message to the channel; printf-style when given a format, otherwise collects what is
// streamed into it and sends it when destroyed.
class ofLog {
public:
    ofLog();
    explicit ofLog(ofLogLevel level);
    ofLog(ofLogLevel level, const std::string& message);
    ofLog(ofLogLevel level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    ofLog(const ofLog&) = delete;
    ofLog& operator=(const ofLog&) = delete;
    virtual ~ofLog();

    template <class T>
    ofLog& operator<<(const T& value) {
        message_ << value;
        return *this;
    }

protected:
    struct ModuleTag {};
    ofLog(ModuleTag, ofLogLevel level, const std::string& module);
    void sendFormatted(const char* format, va_list args);

    ofLogLevel level_ = OF_LOG_NOTICE;
    std::string module_;
    std::ostringstream message_;
    bool pending_ = true;
};

#define VLR_DECLARE_LOG_LEVEL(Name, Level)                                                            \
    class Name : public ofLog {                                                                       \
    public:                                                                                           \
        explicit Name(const std::string& module = "") : ofLog(ModuleTag{}, Level, module) {}                 \
        Name(const std::string& module, const char* format, ...) __attribute__((format(printf, 3, 4))) \
            : ofLog(ModuleTag{}, Level, module) {                                                     \
            va_list args;                                                                             \
            va_start(args, format);                                                                   \
            sendFormatted(format, args);                                                              \
            va_end(args);                                                                             \
        }                                                                                             \
    };

VLR_DECLARE_LOG_LEVEL(ofLogVerbose, OF_LOG_VERBOSE)
VLR_DECLARE_LOG_LEVEL(ofLogNotice, OF_LOG_NOTICE)
VLR_DECLARE_LOG_LEVEL(ofLogWarning, OF_LOG_WARNING)
VLR_DECLARE_LOG_LEVEL(ofLogError, OF_LOG_ERROR)
VLR_DECLARE_LOG_LEVEL(ofLogFatalError, OF_LOG_FATAL_ERROR)
#undef VLR_DECLARE_LOG_LEVEL
