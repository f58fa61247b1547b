#include "platform/ui/Defaults.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/files/JsonInput.h"
#include "platform/kit/ofLog.h"

namespace ui {

namespace fs = std::filesystem;
using nlohmann::json;

struct UserDefaults::Store {
    json values = json::object();
};

namespace {

constexpr const char* Module = "UserDefaults";

// The writes go to a fixed name beside the file and are renamed over it when complete.
fs::path writingPath(const fs::path& file) { return fs::path(file.string() + ".writing"); }

bool writeWhole(int fd, const std::string& text) {
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= size_t(n);
    }
    return true;
}

}  // namespace

fs::path UserDefaults::standardPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    if (config && *config == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home && *home ? home : "/tmp") / ".config";
    }
    return base / "veloran" / "defaults.json";
}

UserDefaults& UserDefaults::standard() {
    static UserDefaults defaults(standardPath());
    return defaults;
}

UserDefaults::UserDefaults(fs::path file) : file_(std::move(file)), store_(std::make_unique<Store>()) { load(); }

UserDefaults::~UserDefaults() = default;

void UserDefaults::load() {
    std::error_code error;
    const auto status = fs::symlink_status(file_, error);
    if (error || status.type() == fs::file_type::not_found) return;  // never written yet
    std::string problem;
    std::ifstream in(file_, std::ios::binary);
    if (!in || !fs::is_regular_file(file_, error)) {
        problem = "cannot be read";
    } else {
        std::stringstream text;
        text << in.rdbuf();
        // Bounded like every other outside JSON: a value nested too deep would crash whatever
        // copies or writes it out later, at every start.
        json parsed;
        std::string why;
        const JsonInputStatus status = parseJsonInput(text.str(), parsed, file_.string(), &why);
        if (status == JsonInputStatus::ok && parsed.is_object()) {
            store_->values = std::move(parsed);
            return;
        }
        problem = status == JsonInputStatus::tooDeep ? "holds " + why : "is not a JSON object";
    }
    // Keep the unreadable file for the user to look at; start from empty defaults.
    const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    fs::path aside = file_.string() + ".unreadable-" + std::to_string(stamp);
    for (int n = 1; fs::exists(fs::symlink_status(aside, error)); ++n)
        aside = file_.string() + ".unreadable-" + std::to_string(stamp) + "-" + std::to_string(n);
    fs::rename(file_, aside, error);
    if (error) {
        ofLogError(Module) << "UserDefaults: " << file_.string() << " " << problem
                           << " and could not be moved aside: " << error.message();
    } else {
        setAside_ = aside;
        ofLogWarning(Module) << "UserDefaults: " << file_.string() << " " << problem << "; kept as "
                             << aside.string();
    }
}

bool UserDefaults::save() {
    const std::string text = store_->values.dump(2) + "\n";
    const fs::path temporary = writingPath(file_);
    auto fail = [&](const std::string& what) {
        lastError_ = what;
        ofLogError(Module) << "UserDefaults: failed to write " << file_.string() << ": " << what;
        return false;
    };
    std::error_code error;
    fs::create_directories(file_.parent_path(), error);
    if (error) return fail(error.message());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return fail(std::strerror(errno));
    const bool written = writeWhole(fd, text) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temporary.c_str());
        return fail(std::strerror(savedErrno));
    }
    if (std::rename(temporary.c_str(), file_.c_str()) != 0) {
        const int renameErrno = errno;
        ::unlink(temporary.c_str());
        return fail(std::strerror(renameErrno));
    }
    lastError_.clear();
    return true;
}

bool UserDefaults::has(const std::string& key) const { return store_->values.contains(key); }

bool UserDefaults::boolForKey(const std::string& key, bool fallback) const {
    auto it = store_->values.find(key);
    return it != store_->values.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

double UserDefaults::doubleForKey(const std::string& key, double fallback) const {
    auto it = store_->values.find(key);
    return it != store_->values.end() && it->is_number() ? it->get<double>() : fallback;
}

int64_t UserDefaults::intForKey(const std::string& key, int64_t fallback) const {
    auto it = store_->values.find(key);
    return it != store_->values.end() && it->is_number_integer() ? it->get<int64_t>() : fallback;
}

std::string UserDefaults::stringForKey(const std::string& key, const std::string& fallback) const {
    auto it = store_->values.find(key);
    return it != store_->values.end() && it->is_string() ? it->get<std::string>() : fallback;
}

std::optional<std::string> UserDefaults::jsonForKey(const std::string& key) const {
    auto it = store_->values.find(key);
    if (it == store_->values.end()) return std::nullopt;
    return it->dump();
}

namespace {
// Stores the value and writes the file; on failure the value in memory goes back to what the
// file still holds.
template <class Value>
bool storeValue(json& values, const std::string& key, Value&& value, const std::function<bool()>& save) {
    std::optional<json> previous;
    if (auto it = values.find(key); it != values.end()) previous = *it;
    values[key] = std::forward<Value>(value);
    if (save()) return true;
    if (previous)
        values[key] = *previous;
    else
        values.erase(key);
    return false;
}
}  // namespace

bool UserDefaults::setBool(const std::string& key, bool value) {
    return storeValue(store_->values, key, value, [this] { return save(); });
}
bool UserDefaults::setDouble(const std::string& key, double value) {
    return storeValue(store_->values, key, value, [this] { return save(); });
}
bool UserDefaults::setInt(const std::string& key, int64_t value) {
    return storeValue(store_->values, key, value, [this] { return save(); });
}
bool UserDefaults::setString(const std::string& key, const std::string& value) {
    return storeValue(store_->values, key, value, [this] { return save(); });
}
bool UserDefaults::setJson(const std::string& key, const std::string& jsonText) {
    json parsed = json::parse(jsonText, nullptr, false);
    if (parsed.is_discarded()) return false;
    return storeValue(store_->values, key, std::move(parsed), [this] { return save(); });
}

bool UserDefaults::remove(const std::string& key) {
    auto it = store_->values.find(key);
    if (it == store_->values.end()) return true;
    json previous = *it;
    store_->values.erase(it);
    if (save()) return true;
    store_->values[key] = std::move(previous);
    return false;
}

}  // namespace ui
