#pragma once
// The front end's stored preferences: one JSON object in $XDG_CONFIG_HOME/veloran/defaults.json
// (~/.config when the variable is unset). A key that was never written reads as the caller's
// default. A change is kept in memory at once (the getters read it) and written by the defaults'
// own writer thread a moment later, so the main thread never waits for the disk; changes made
// while a write is pending or under way go out together in the next one. Every write replaces the
// file atomically (a new file renamed over the old one); a write that fails leaves the old file as
// it was, logs why, is reported to the write-failure handler and is tried again with the next
// change. A file that cannot be read or parsed is moved aside (defaults.json.unreadable-<time>)
// rather than overwritten, and the defaults start empty. Getters and setters: main thread.
#include <cstdint>
#include <filesystem>
#include <functional>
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
    // Writes what is still pending, then ends the writer thread.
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

    // Each stores the value and has it written soon; true once stored.
    bool setBool(const std::string& key, bool value);
    bool setDouble(const std::string& key, double value);
    bool setInt(const std::string& key, int64_t value);
    bool setString(const std::string& key, const std::string& value);
    // False, with nothing stored, when the text is not JSON.
    bool setJson(const std::string& key, const std::string& jsonText);
    bool remove(const std::string& key);
    // Forgets every value, as a first start finds them (the tests of one program begin so).
    void removeAll();

    // Waits until every change stored so far has been written (or its write failed); returns
    // whether the file holds them. Any thread.
    bool flush();
    // Called on the main queue, with the reason, each time a write fails.
    void setWriteFailureHandler(std::function<void(const std::string& reason)> handler);
    // How long the writer waits after a change for the changes that follow it.
    static constexpr double CoalesceSeconds = 0.2;

    const std::filesystem::path& file() const { return file_; }
    // Where an unreadable file was moved at load (empty when none was).
    const std::filesystem::path& setAside() const { return setAside_; }
    // The description of the last failed write (empty after a successful one). Any thread.
    std::string lastError() const;

private:
    struct Store;
    void load();
    // Applies the change to the stored values and wakes the writer.
    void change(const std::function<void()>& edit);
    void writerLoop();
    // Writes the text over the file; the reason on failure.
    std::optional<std::string> writeFile(const std::string& text) const;

    std::filesystem::path file_;
    std::filesystem::path setAside_;
    std::unique_ptr<Store> store_;
};

}  // namespace ui
