#pragma once
// Shared pieces of the persistence tests: a fresh folder per test, file helpers, a log channel
// that keeps what it is given, and a fixture that swaps ConfigService's section rows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/workspace/ConfigService.h"
#include "platform/kit/ofLog.h"

namespace persistence_test {

namespace fs = std::filesystem;
using json = nlohmann::json;

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A new empty folder below the run's temporary folder.
inline fs::path freshFolder(const std::string& name) {
    static int counter = 0;
    fs::path folder = fs::temp_directory_path() / (name + "-" + std::to_string(++counter));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// A FIFO at the path. Should a reader block on it, a writer opens it after a few seconds, so the
// reader sees the end of the file and the test fails instead of hanging the run.
class Fifo {
public:
    explicit Fifo(fs::path path) : path_(std::move(path)) {
        fs::create_directories(path_.parent_path());
        fs::remove(path_);
        if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        rescuer_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (stopped_.wait_for(lock, std::chrono::seconds(5), [this] { return stop_; })) return;
            while (!stop_) {
                int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ::close(fd);
                    rescued_ = true;
                    return;
                }
                stopped_.wait_for(lock, std::chrono::milliseconds(10), [this] { return stop_; });
            }
        });
    }
    ~Fifo() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        stopped_.notify_all();
        rescuer_.join();
        fs::remove(path_);
    }
    const fs::path& path() const { return path_; }
    // True when a reader had blocked on the FIFO.
    bool rescued() const { return rescued_; }

private:
    fs::path path_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    std::atomic<bool> rescued_{false};
    std::thread rescuer_;
};

class CaptureChannel : public ofBaseLoggerChannel {
public:
    void log(ofLogLevel level, const std::string& module, const std::string& message) override {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(module + "|" + message);
        levels.push_back(level);
    }
    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<ofLogLevel> levels;
};

// Gives each test its own copy of the section rows and a log channel to read.
class ConfigFixture : public ::testing::Test {
protected:
    void SetUp() override {
        config = ConfigService::getInstance();
        savedRows = config->sections;
        savedWorkspace = config->currentWorkspace();
        previousChannel = ofGetLoggerChannel();
        ofSetLoggerChannel(channel);
        fs::create_directories(ConfigService::containerPath());
    }
    void TearDown() override {
        config->sections = savedRows;
        config->setCurrentWorkspace(savedWorkspace);
        ofSetLoggerChannel(previousChannel);
    }

    ConfigService* config = nullptr;
    std::vector<ConfigSection> savedRows;
    std::shared_ptr<const Workspace> savedWorkspace;
    std::shared_ptr<CaptureChannel> channel = std::make_shared<CaptureChannel>();
    std::shared_ptr<ofBaseLoggerChannel> previousChannel;
};

}  // namespace persistence_test
