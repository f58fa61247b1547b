#pragma once
// A desktop portal served by a test on a private session bus of its own: the portal answers the
// read of the colour scheme and sends change signals, as the desktop's does.
#include <dbus/dbus.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace portaltest {

constexpr const char* PortalName = "org.freedesktop.portal.Desktop";
constexpr const char* PortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* SettingsInterface = "org.freedesktop.portal.Settings";

inline bool waitUntil(const std::function<bool()>& done, double seconds = 5) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Writes a value into a message: a setting's value as the portal sends it.
using Value = std::function<void(DBusMessageIter&)>;

inline Value variantOf(const char* signature, const Value& inner) {
    return [=](DBusMessageIter& at) {
        DBusMessageIter sub;
        dbus_message_iter_open_container(&at, DBUS_TYPE_VARIANT, signature, &sub);
        inner(sub);
        dbus_message_iter_close_container(&at, &sub);
    };
}
inline Value number(dbus_uint32_t n) {
    return [n](DBusMessageIter& at) { dbus_message_iter_append_basic(&at, DBUS_TYPE_UINT32, &n); };
}
inline Value text(const char* s) {
    return [s](DBusMessageIter& at) { dbus_message_iter_append_basic(&at, DBUS_TYPE_STRING, &s); };
}
// As Read answers: a variant holding a variant.
inline Value readValue(dbus_uint32_t n) { return variantOf("v", variantOf("u", number(n))); }
// As ReadOne answers and the change signal carries it: one variant.
inline Value oneValue(dbus_uint32_t n) { return variantOf("u", number(n)); }

// A connection of its own to the test's bus.
inline DBusConnection* openConnection(const std::string& address) {
    dbus_threads_init_default();
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error);
    if (connection && !dbus_bus_register(connection, &error)) {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
        connection = nullptr;
    }
    dbus_error_free(&error);
    return connection;
}

inline void closeConnection(DBusConnection* connection) {
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
}

// Sends SettingChanged(space, key, value), then waits for a round trip to the bus, so that the
// signal is routed before anything sent later by anyone.
inline void emitChange(DBusConnection* connection, const char* space, const char* key, const Value& value) {
    DBusMessage* signal = dbus_message_new_signal(PortalPath, SettingsInterface, "SettingChanged");
    DBusMessageIter at;
    dbus_message_iter_init_append(signal, &at);
    text(space)(at);
    text(key)(at);
    value(at);
    dbus_connection_send(connection, signal, nullptr);
    dbus_message_unref(signal);
    DBusMessage* ping = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                     "org.freedesktop.DBus", "GetId");
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection, ping, 2000, nullptr);
    dbus_message_unref(ping);
    if (reply) dbus_message_unref(reply);
}

// The desktop portal's settings, served on its own thread: the read methods it knows answer
// `answer` after `delay`; any other method is unknown.
class FakePortal {
public:
    FakePortal(const std::string& address, std::vector<std::string> methods, Value answer, double delay = 0)
        : methods_(std::move(methods)), answer_(std::move(answer)), delay_(delay) {
        connection_ = openConnection(address);
        if (!connection_) return;
        owned_ = dbus_bus_request_name(connection_, PortalName, DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr) ==
                 DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
        static const DBusObjectPathVTable table = {nullptr, &FakePortal::onMessage, nullptr, nullptr, nullptr, nullptr};
        dbus_connection_register_object_path(connection_, PortalPath, &table, this);
        thread_ = std::thread([this] {
            while (!stop_ && dbus_connection_read_write_dispatch(connection_, 20)) {
            }
        });
    }
    ~FakePortal() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (!connection_) return;
        // Given back at once, so that the next portal can take the name.
        if (owned_) dbus_bus_release_name(connection_, PortalName, nullptr);
        closeConnection(connection_);
    }
    bool ready() const { return connection_ && owned_; }
    // From the portal's own connection (only after the reading side is connected).
    void emit(const char* space, const char* key, const Value& value) {
        std::lock_guard<std::mutex> lock(sending_);
        emitChange(connection_, space, key, value);
    }
    int reads() const { return reads_; }

private:
    static DBusHandlerResult onMessage(DBusConnection* connection, DBusMessage* message, void* data) {
        auto* self = static_cast<FakePortal*>(data);
        if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        const std::string member = dbus_message_get_member(message);
        const bool known = std::find(self->methods_.begin(), self->methods_.end(), member) != self->methods_.end();
        const char *space = "", *key = "";
        dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &space, DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID);
        DBusMessage* reply = nullptr;
        if (!known) {
            reply = dbus_message_new_error(message, DBUS_ERROR_UNKNOWN_METHOD, "no such method");
        } else if (std::string(space) != "org.freedesktop.appearance" || std::string(key) != "color-scheme") {
            reply = dbus_message_new_error(message, "org.freedesktop.portal.Error.NotFound", "no such setting");
        } else {
            ++self->reads_;
            std::this_thread::sleep_for(std::chrono::duration<double>(self->delay_));
            reply = dbus_message_new_method_return(message);
            DBusMessageIter at;
            dbus_message_iter_init_append(reply, &at);
            self->answer_(at);
        }
        std::lock_guard<std::mutex> lock(self->sending_);
        dbus_connection_send(connection, reply, nullptr);
        dbus_message_unref(reply);
        return DBUS_HANDLER_RESULT_HANDLED;
    }

    std::vector<std::string> methods_;
    Value answer_;
    double delay_;
    DBusConnection* connection_ = nullptr;
    bool owned_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> reads_{0};
    std::mutex sending_;
    std::thread thread_;
};

// A dbus-daemon of the test's own, listening in a short folder (a socket's path has room for
// about a hundred bytes). Empty address when it did not start.
class PrivateBus {
public:
    PrivateBus() {
        char folder[] = "/tmp/vlr-bus-XXXXXX";
        if (!mkdtemp(folder)) return;
        folder_ = folder;
        const std::filesystem::path config = folder_ / "bus.conf", socket = folder_ / "bus";
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><type>session</type><listen>unix:path=" + socket.string() +
                                     "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                     "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n";
        const std::string file = "--config-file=" + config.string();
        const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        pid_ = fork();
        if (pid_ == 0) {
            // The daemon's complaints about file limits are not the test's business.
            if (quiet >= 0) dup2(quiet, 2);
            execlp("dbus-daemon", "dbus-daemon", file.c_str(), "--nofork", "--nopidfile", static_cast<char*>(nullptr));
            _exit(127);
        }
        if (quiet >= 0) close(quiet);
        const std::string address = "unix:path=" + socket.string();
        if (waitUntil([&] {
                DBusConnection* probe = openConnection(address);
                if (probe) closeConnection(probe);
                return probe != nullptr;
            }))
            address_ = address;
    }
    ~PrivateBus() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return address_; }
    // An address where no bus listens.
    std::string missing() const { return "unix:path=" + (folder_ / "no-bus").string(); }

private:
    std::filesystem::path folder_;
    std::string address_;
    pid_t pid_ = -1;
};

}  // namespace portaltest
