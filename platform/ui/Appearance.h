#pragma once
// The desktop's light or dark preference, as the desktop portal reports it on the session bus
// (the "color-scheme" key of the "org.freedesktop.appearance" settings).
//
// SystemAppearance::connect reads the preference once, waiting a short while for the answer,
// then watches the portal's change signal on a thread of its own. Every value reaches the
// listener on the main thread: the first one inside connect when the portal answers in time,
// a later answer and every change through the main queue. Values the portal cannot have meant
// (another type, an unknown number) are dropped; so is everything after the object is gone.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {

// What the desktop asks of applications: 0 no preference, 1 prefer dark, 2 prefer light.
enum class ColorPreference { noPreference, dark, light };

class SystemAppearance {
public:
    using Listener = std::function<void(ColorPreference)>;

    // The session bus's address: DBUS_SESSION_BUS_ADDRESS, else the user's bus socket in
    // XDG_RUNTIME_DIR when it exists; none otherwise (no bus is ever started for us).
    static std::optional<std::string> sessionBusAddress();

    // Null when there is no session bus to connect to. Without a portal, or with one that answers
    // nothing usable, the object exists and the listener is simply not called.
    static std::unique_ptr<SystemAppearance> connect(Listener listener, double firstReadTimeout = 0.3);

    ~SystemAppearance();
    SystemAppearance(const SystemAppearance&) = delete;
    SystemAppearance& operator=(const SystemAppearance&) = delete;

    struct State;

private:
    explicit SystemAppearance(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace ui
