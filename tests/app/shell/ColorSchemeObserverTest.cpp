// The desktop's light or dark preference reaching the theme: a private session bus with a desktop
// portal served by the test itself, answering the settings read and sending change signals.
#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/ColorSchemeObserver.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/MainQueue.h"

namespace fs = std::filesystem;
using ui::ColorPreference;

namespace {

constexpr const char* PortalName = "org.freedesktop.portal.Desktop";
constexpr const char* PortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* SettingsInterface = "org.freedesktop.portal.Settings";

bool waitUntil(const std::function<bool()>& done, double seconds = 5) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Runs the main queue until `done` holds (or five seconds pass).
bool pumpUntil(const std::function<bool()>& done) {
    return waitUntil([&] {
        ui::MainQueue::shared().runDue();
        return done();
    });
}

// Writes a value into a message: a setting's value as the portal sends it.
using Value = std::function<void(DBusMessageIter&)>;

Value variantOf(const char* signature, const Value& inner) {
    return [=](DBusMessageIter& at) {
        DBusMessageIter sub;
        dbus_message_iter_open_container(&at, DBUS_TYPE_VARIANT, signature, &sub);
        inner(sub);
        dbus_message_iter_close_container(&at, &sub);
    };
}
Value number(dbus_uint32_t n) {
    return [n](DBusMessageIter& at) { dbus_message_iter_append_basic(&at, DBUS_TYPE_UINT32, &n); };
}
Value text(const char* s) {
    return [s](DBusMessageIter& at) { dbus_message_iter_append_basic(&at, DBUS_TYPE_STRING, &s); };
}
// As Read answers: a variant holding a variant.
Value readValue(dbus_uint32_t n) { return variantOf("v", variantOf("u", number(n))); }
// As ReadOne answers and the change signal carries it: one variant.
Value oneValue(dbus_uint32_t n) { return variantOf("u", number(n)); }

// A connection of its own to the test's bus.
DBusConnection* open(const std::string& address) {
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

void closeConnection(DBusConnection* connection) {
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
}

// Sends SettingChanged(space, key, value), then waits for a round trip to the bus, so that the
// signal is routed before anything sent later by anyone.
void emitChange(DBusConnection* connection, const char* space, const char* key, const Value& value) {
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
        connection_ = open(address);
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

// The theme with the observer that keeps it in step, and every preference the desktop delivered.
struct Follower {
    ThemeManager theme;
    ColorSchemeObserver observer{theme};
    std::vector<ColorPreference> delivered;
    int notifications = 0;
    std::shared_ptr<void> watch = theme.observe([this] { ++notifications; });
    ui::SystemAppearance::Listener listener() {
        return [this](ColorPreference preference) {
            delivered.push_back(preference);
            observer.systemChanged(preference);
        };
    }
    const Color& background() const { return theme.colors().background; }
};

const Color& lightBackground() { return DesignTokens::daylight().colors.background; }
const Color& darkBackground() { return DesignTokens::midnight().colors.background; }

class ColorSchemeObserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::path(std::getenv("VELORAN_TEST_ROOT")) / "appearance" /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root_);
        fs::create_directories(root_);
        for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"})
            if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
        ui::MainQueue::shared().clear();
    }
    void TearDown() override {
        ui::MainQueue::shared().clear();
        if (bus_ > 0) {
            kill(bus_, SIGTERM);
            waitpid(bus_, nullptr, 0);
        }
        if (!busFolder_.empty()) fs::remove_all(busFolder_);
        for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) unsetenv(name);
        for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    }

    // A private session bus that nobody else uses, made the session bus of this process.
    void startBus() {
        // A socket's path has room for about a hundred bytes: the bus listens in a short folder.
        char folder[] = "/tmp/vlr-bus-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        busFolder_ = folder;
        socket_ = busFolder_ / "bus";
        const fs::path config = root_ / "bus.conf";
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><type>session</type><listen>unix:path=" + socket_.string() +
                                     "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                     "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                     "<allow own=\"*\"/></policy></busconfig>\n";
        const std::string file = "--config-file=" + config.string();
        bus_ = fork();
        if (bus_ == 0) {
            execlp("dbus-daemon", "dbus-daemon", file.c_str(), "--nofork", "--nopidfile", static_cast<char*>(nullptr));
            _exit(127);
        }
        address_ = "unix:path=" + socket_.string();
        ASSERT_TRUE(waitUntil([&] {
            DBusConnection* probe = open(address_);
            if (probe) closeConnection(probe);
            return probe != nullptr;
        }));
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }

    fs::path root_, busFolder_, socket_;
    std::string address_;
    pid_t bus_ = -1;
    std::vector<std::pair<std::string, std::string>> saved_;
};

}  // namespace

// What the desktop says at start decides the first colours: only a preference for light gives
// the light palette; no preference, an unusable answer, no portal and no bus all keep dark.
TEST_F(ColorSchemeObserverTest, TheDesktopsPreferenceAtStartIsCopiedWhenTheContentFirstShows) {
    struct Case {
        const char* name;
        bool bus;
        std::optional<std::vector<std::string>> portalMethods;  // none: nobody serves the portal
        Value answer;
        std::vector<ColorPreference> delivered;
        bool light;
    };
    const std::vector<Case> cases = {
        {"prefers light, variant in a variant", true, {{"Read"}}, readValue(2), {ColorPreference::light}, true},
        {"prefers light, one variant", true, {{"Read"}}, oneValue(2), {ColorPreference::light}, true},
        {"prefers light, portal without Read", true, {{"ReadOne"}}, oneValue(2), {ColorPreference::light}, true},
        {"prefers dark", true, {{"Read", "ReadOne"}}, readValue(1), {ColorPreference::dark}, false},
        {"no preference", true, {{"Read"}}, readValue(0), {ColorPreference::noPreference}, false},
        {"a text instead of a number", true, {{"Read"}}, variantOf("v", variantOf("s", text("light"))), {}, false},
        {"a bare number outside a variant", true, {{"Read"}}, number(2), {ColorPreference::light}, true},
        {"an unknown number", true, {{"Read"}}, readValue(7), {}, false},
        {"a portal that reads nothing", true, {{"Other"}}, readValue(2), {}, false},
        {"no portal on the bus", true, std::nullopt, {}, {}, false},
        {"no session bus", false, std::nullopt, {}, {}, false},
    };
    startBus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bus) {
            setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
        } else {
            setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (busFolder_ / "no-bus").string()).c_str(), 1);
        }
        std::optional<FakePortal> portal;
        if (c.portalMethods) {
            portal.emplace(address_, *c.portalMethods, c.answer);
            ASSERT_TRUE(portal->ready());
        }
        Follower follower;
        // A generous wait: the answer must come within the first read here, not later.
        const auto appearance = ui::SystemAppearance::connect(follower.listener(), 5.0);
        EXPECT_EQ(appearance != nullptr, c.bus);
        EXPECT_EQ(follower.delivered, c.delivered);
        // Nothing reaches the theme before the content shows.
        EXPECT_EQ(follower.background(), darkBackground());
        follower.observer.contentAppeared();
        EXPECT_EQ(follower.background(), c.light ? lightBackground() : darkBackground());
        EXPECT_EQ(follower.theme.colorScheme(), c.light ? ColorScheme::light : ColorScheme::dark);
        EXPECT_EQ(follower.notifications, c.light ? 1 : 0);
    }
}

// Changes while running: each real change switches the palette at once and notifies once; the
// same value again, other keys, unusable values and signals from anybody but the portal change
// nothing.
TEST_F(ColorSchemeObserverTest, ChangesOfTheDesktopReachTheThemeOnTheMainThread) {
    startBus();
    FakePortal portal(address_, {"Read"}, readValue(2));
    ASSERT_TRUE(portal.ready());
    Follower follower;
    const auto appearance = ui::SystemAppearance::connect(follower.listener(), 5.0);
    ASSERT_NE(appearance, nullptr);
    follower.observer.contentAppeared();
    ASSERT_EQ(follower.background(), lightBackground());

    DBusConnection* stranger = open(address_);
    ASSERT_NE(stranger, nullptr);
    struct Step {
        const char* name;
        std::function<void()> send;
        std::optional<ColorPreference> delivered;  // none: ignored
        bool light;
        int notifications;  // the total so far
    };
    const std::vector<Step> steps = {
        {"to dark", [&] { portal.emit("org.freedesktop.appearance", "color-scheme", oneValue(1)); },
         ColorPreference::dark, false, 2},
        {"dark again", [&] { portal.emit("org.freedesktop.appearance", "color-scheme", oneValue(1)); },
         ColorPreference::dark, false, 2},
        {"back to light", [&] { portal.emit("org.freedesktop.appearance", "color-scheme", oneValue(2)); },
         ColorPreference::light, true, 3},
        {"a text value", [&] { portal.emit("org.freedesktop.appearance", "color-scheme", variantOf("s", text("dark"))); },
         std::nullopt, true, 3},
        {"an unknown number", [&] { portal.emit("org.freedesktop.appearance", "color-scheme", oneValue(3)); },
         std::nullopt, true, 3},
        {"another key", [&] { portal.emit("org.freedesktop.appearance", "contrast", oneValue(1)); },
         std::nullopt, true, 3},
        {"another namespace", [&] { portal.emit("org.gnome.desktop.interface", "color-scheme", oneValue(1)); },
         std::nullopt, true, 3},
        {"not the portal", [&] { emitChange(stranger, "org.freedesktop.appearance", "color-scheme", oneValue(1)); },
         std::nullopt, true, 3},
        {"no preference", [&] { portal.emit("org.freedesktop.appearance", "color-scheme", readValue(0)); },
         ColorPreference::noPreference, false, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const size_t before = follower.delivered.size();
        step.send();
        // A marker the portal sends after the step: once it arrives, the step's signal has too.
        const bool lightNow = follower.observer.colorScheme == ColorScheme::light;
        const ColorPreference marker = lightNow ? ColorPreference::light : ColorPreference::dark;
        if (!step.delivered) portal.emit("org.freedesktop.appearance", "color-scheme", oneValue(lightNow ? 2 : 1));
        ASSERT_TRUE(pumpUntil([&] { return follower.delivered.size() > before; }));
        // Delivered on this thread, from the main queue.
        EXPECT_EQ(follower.delivered.at(before), step.delivered.value_or(marker));
        EXPECT_EQ(follower.delivered.size(), before + 1);
        EXPECT_EQ(follower.background(), step.light ? lightBackground() : darkBackground());
        EXPECT_EQ(follower.notifications, step.notifications);
    }
    closeConnection(stranger);
}

// A portal slower than the first read's wait: the start goes on in dark, and the late answer
// still arrives through the main queue; once the watcher is gone nothing more is delivered.
TEST_F(ColorSchemeObserverTest, ALateAnswerArrivesLaterAndNothingAfterTheWatcherEnds) {
    startBus();
    FakePortal portal(address_, {"Read"}, readValue(2), 0.5);
    ASSERT_TRUE(portal.ready());
    Follower follower;
    auto appearance = ui::SystemAppearance::connect(follower.listener(), 0.05);
    ASSERT_NE(appearance, nullptr);
    EXPECT_TRUE(follower.delivered.empty());
    follower.observer.contentAppeared();
    EXPECT_EQ(follower.background(), darkBackground());
    ASSERT_TRUE(pumpUntil([&] { return !follower.delivered.empty(); }));
    EXPECT_EQ(follower.background(), lightBackground());

    // A change that is queued for the main thread when the watcher ends is dropped.
    portal.emit("org.freedesktop.appearance", "color-scheme", oneValue(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    appearance.reset();
    ui::MainQueue::shared().runDue();
    EXPECT_EQ(follower.delivered, std::vector<ColorPreference>{ColorPreference::light});
    EXPECT_EQ(follower.background(), lightBackground());
}
