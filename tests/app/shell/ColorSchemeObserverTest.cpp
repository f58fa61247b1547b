// The desktop's light or dark preference reaching the theme: a private session bus with a desktop
// portal served by the test itself, answering the settings read and sending change signals.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/ColorSchemeObserver.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/MainQueue.h"
#include "tests/app/shell/PortalTestSupport.h"

using ui::ColorPreference;
using namespace portaltest;

namespace {

// Runs the main queue until `done` holds (or five seconds pass).
bool pumpUntil(const std::function<bool()>& done) {
    return waitUntil([&] {
        ui::MainQueue::shared().runDue();
        return done();
    });
}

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
        if (const char* value = std::getenv("DBUS_SESSION_BUS_ADDRESS")) saved_ = value;
        ui::MainQueue::shared().clear();
        ASSERT_FALSE(bus_.address().empty()) << "dbus-daemon did not start";
        address_ = bus_.address();
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    void TearDown() override {
        ui::MainQueue::shared().clear();
        if (saved_) {
            setenv("DBUS_SESSION_BUS_ADDRESS", saved_->c_str(), 1);
        } else {
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
    }

    PrivateBus bus_;
    std::string address_;
    std::optional<std::string> saved_;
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bus) {
            setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
        } else {
            setenv("DBUS_SESSION_BUS_ADDRESS", bus_.missing().c_str(), 1);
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
    FakePortal portal(address_, {"Read"}, readValue(2));
    ASSERT_TRUE(portal.ready());
    Follower follower;
    const auto appearance = ui::SystemAppearance::connect(follower.listener(), 5.0);
    ASSERT_NE(appearance, nullptr);
    follower.observer.contentAppeared();
    ASSERT_EQ(follower.background(), lightBackground());

    DBusConnection* stranger = openConnection(address_);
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
