#pragma once
// The front end's stored preferences: one JSON object in $XDG_CONFIG_HOME/veloran/defaults.json
// (~/.config when the variable is unset). A key that was never written reads as the caller's
// default. Every write replaces the file atomically (a new file renamed over the old one); a write
// that fails leaves the old file as it was, logs why and returns false. A file that cannot be read
// or parsed is moved aside (defaults.json.unreadable-<time>) rather than overwritten, and the
// defaults start empty. Main thread.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace ui {

class UserDefaults {
public:
    // The standard defaults of the process, read on first use.
    static UserDefaults& standard();
    static std::filesystem::path standardPath();

    explicit UserDefaults(std::filesystem::path file);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    bool has(const std::string& key) const;
    bool boolForKey(const std::string& key, bool fallback) const;
    double doubleForKey(const std::string& key, double fallback) const;
    int64_t intForKey(const std::string& key, int64_t fallback) const;
    std::string stringForKey(const std::string& key, const std::string& fallback) const;
    // The stored value as JSON text (arrays and objects), or none.
    std::optional<std::string> jsonForKey(const std::string& key) const;

    // Each returns whether the file now holds the value.
    bool setBool(const std::string& key, bool value);
    bool setDouble(const std::string& key, double value);
    bool setInt(const std::string& key, int64_t value);
    bool setString(const std::string& key, const std::string& value);
    // False, with nothing stored, when the text is not JSON.
    bool setJson(const std::string& key, const std::string& jsonText);
    bool remove(const std::string& key);

    const std::filesystem::path& file() const { return file_; }
    // Where an unreadable file was moved at load (empty when none was).
    const std::filesystem::path& setAside() const { return setAside_; }
    // The description of the last failed write (empty after a successful one).
    const std::string& lastError() const { return lastError_; }

private:
    struct Store;
    void load();
    bool save();

    std::filesystem::path file_;
    std::filesystem::path setAside_;
    std::string lastError_;
    std::unique_ptr<Store> store_;
};

}  // namespace ui
