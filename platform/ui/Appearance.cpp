/*
 * Follows the desktop's colour scheme over a private D-Bus connection. connect subscribes to the
 * change signal, sends a read and dispatches the connection itself until the answer or the
 * deadline, then hands it to a thread that only dispatches. The reply and signal callbacks both
 * decode with preferenceIn and end in deliver, which picks the way to the listener. One thread at
 * a time dispatches, so the State needs no lock. The destructor joins that thread before it takes
 * the connection down.
 */
#include "platform/ui/Appearance.h"

#include <dbus/dbus.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <thread>

#include "platform/kit/ofLog.h"
#include "platform/ui/MainQueue.h"

namespace ui {

namespace {

constexpr const char* Module = "SystemAppearance";
constexpr const char* PortalService = "org.freedesktop.portal.Desktop";
constexpr const char* PortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* SettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* ChangedSignal = "SettingChanged";
constexpr const char* AppearanceNamespace = "org.freedesktop.appearance";
constexpr const char* ColorSchemeKey = "color-scheme";
// Every portal answers Read (some wrap the value in a second variant); a portal that has dropped
// it answers ReadOne.
constexpr const char* ReadMethods[] = {"Read", "ReadOne"};
// How often the watching thread looks at its stop flag.
constexpr int PollMilliseconds = 100;
// Bounds the unwrapping of values that come from another process: a fifth nested variant makes
// preferenceIn give up.
constexpr int MaxVariantDepth = 4;
// The portal's numbers, in order.
constexpr ColorPreference ByValue[] = {ColorPreference::noPreference, ColorPreference::dark, ColorPreference::light};

// The preference in a value that may sit inside variants; none for any other type or number.
std::optional<ColorPreference> preferenceIn(DBusMessageIter& at) {
    // One iterator per level, as recursing fills a separate child iterator; the caller's own
    // position stays where it was. A reply of variant(variant(uint32 1)) is unwrapped twice, ends
    // at depth 2 and gives ByValue[1], dark.
    DBusMessageIter levels[MaxVariantDepth + 1];
    levels[0] = at;
    int depth = 0;
    while (dbus_message_iter_get_arg_type(&levels[depth]) == DBUS_TYPE_VARIANT) {
        if (depth == MaxVariantDepth) return std::nullopt;
        dbus_message_iter_recurse(&levels[depth], &levels[depth + 1]);
        ++depth;
    }
    if (dbus_message_iter_get_arg_type(&levels[depth]) != DBUS_TYPE_UINT32) return std::nullopt;
    dbus_uint32_t value = 0;
    dbus_message_iter_get_basic(&levels[depth], &value);
    // The number indexes ByValue, so 3 and above must stop here.
    if (value >= std::size(ByValue)) return std::nullopt;
    return ByValue[value];
}

// Reads a string argument and steps past it; null when the argument is not a string.
const char* nextString(DBusMessageIter& at) {
    // The type is checked first because get_basic writes whatever type it finds into the pointer.
    // The text belongs to the message and is valid only while the message is.
    if (dbus_message_iter_get_arg_type(&at) != DBUS_TYPE_STRING) return nullptr;
    const char* text = nullptr;
    dbus_message_iter_get_basic(&at, &text);
    dbus_message_iter_next(&at);
    return text;
}

}  // namespace

struct SystemAppearance::State : std::enable_shared_from_this<State> {
    DBusConnection* connection = nullptr;
    Listener listener;
    // Holds one reference while a call is unanswered; onReply or the destructor releases it.
    DBusPendingCall* pending = nullptr;
    size_t method = 0;      // the read method of the call in flight
    bool starting = true;   // connect still waits for the first answer on the calling thread
    bool answered = false;  // the first read has its answer (or failed for good)
    // Atomic because the destructor sets it while the thread runs. The plain fields are handed
    // over by starting the thread and handed back by joining it.
    std::atomic<bool> stop{false};
    std::thread thread;

    void deliver(ColorPreference preference) {
        // While connect dispatches, callbacks run on its caller's thread, so the listener can be
        // called directly, for a change signal as well as for the first answer.
        if (starting) {
            listener(preference);
            return;
        }
        // By now the watching thread is the caller. shared_from_this needs a State owned by a
        // shared_ptr, as connect makes it.
        MainQueue::shared().post(shared_from_this(), [this, preference] { listener(preference); });
    }

    bool sendRead() {
        DBusMessage* call = dbus_message_new_method_call(PortalService, PortalPath, SettingsInterface, ReadMethods[method]);
        if (!call) return false;
        const char* space = AppearanceNamespace;
        const char* key = ColorSchemeKey;
        DBusPendingCall* call_pending = nullptr;
        // libdbus takes the addresses of the string pointers, hence the two locals. A send can
        // succeed and still leave call_pending null when the connection is already closed, so that
        // is tested too.
        const bool sent = dbus_message_append_args(call, DBUS_TYPE_STRING, &space, DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID) &&
                          dbus_connection_send_with_reply(connection, call, &call_pending, DBUS_TIMEOUT_USE_DEFAULT) &&
                          call_pending;
        // The connection holds its own reference to a queued message, so ours goes whether or not
        // the send worked.
        dbus_message_unref(call);
        if (!sent) return false;
        pending = call_pending;
        // The reply cannot slip in before this line: sendRead runs on the dispatching thread,
        // either before connect's loop or inside onReply.
        dbus_pending_call_set_notify(call_pending, &State::onReply, this, nullptr);
        return true;
    }

    static void onReply(DBusPendingCall* call, void* data) {
        auto* self = static_cast<State*>(data);
        DBusMessage* reply = dbus_pending_call_steal_reply(call);
        dbus_pending_call_unref(call);
        // Cleared before any retry, because sendRead stores the new call in the same field.
        self->pending = nullptr;
        if (!reply) {
            self->answered = true;
            return;
        }
        if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR) {
            const char* name = dbus_message_get_error_name(reply);
            // The name points into the reply, so it is compared before the reply is released.
            const bool unknownMethod = name && std::strcmp(name, DBUS_ERROR_UNKNOWN_METHOD) == 0;
            dbus_message_unref(reply);
            // With method 0 an unknown Read moves on to ReadOne. With method 1 the test 1 + 1 < 2
            // fails and the search ends. Other errors, a timeout among them, are not retried.
            if (unknownMethod && self->method + 1 < std::size(ReadMethods)) {
                ++self->method;
                if (self->sendRead()) return;
            }
            // Set without a value as well, so that connect stops waiting at once instead of using
            // up its timeout.
            self->answered = true;
            return;
        }
        DBusMessageIter at;
        std::optional<ColorPreference> preference;
        if (dbus_message_iter_init(reply, &at)) preference = preferenceIn(at);
        dbus_message_unref(reply);
        self->answered = true;
        if (preference) {
            self->deliver(*preference);
        } else {
            ofLogWarning(Module) << "the desktop portal's colour scheme is not a known number; ignored";
        }
    }

    static DBusHandlerResult onMessage(DBusConnection*, DBusMessage* message, void* data) {
        // A filter sees every message the connection receives, replies included; what is not ours
        // must be passed on as not yet handled.
        if (!dbus_message_is_signal(message, SettingsInterface, ChangedSignal) ||
            !dbus_message_has_path(message, PortalPath))
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        DBusMessageIter at;
        if (!dbus_message_iter_init(message, &at)) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        // The signal carries namespace, key and value in that order. Each nextString steps
        // forward, which leaves the iterator on the value for preferenceIn.
        const char* space = nextString(at);
        const char* key = space ? nextString(at) : nullptr;
        if (!key || std::strcmp(space, AppearanceNamespace) != 0 || std::strcmp(key, ColorSchemeKey) != 0)
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        if (const auto preference = preferenceIn(at)) {
            static_cast<State*>(data)->deliver(*preference);
        } else {
            ofLogWarning(Module) << "a changed colour scheme that is not a known number; ignored";
        }
        return DBUS_HANDLER_RESULT_HANDLED;
    }
};

std::optional<std::string> SystemAppearance::sessionBusAddress() {
    // An empty variable counts as unset.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return std::string(address);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return std::nullopt;
    const std::filesystem::path socket = std::filesystem::path(runtime) / "bus";
    std::error_code error;
    // The overload with an error code returns false for a missing path instead of throwing.
    if (!std::filesystem::is_socket(socket, error)) return std::nullopt;
    // Characters with a meaning in D-Bus addresses are escaped, a space as %20. A runtime
    // directory of /run/user/1000 gives unix:path=/run/user/1000/bus.
    char* escaped = dbus_address_escape_value(socket.c_str());
    if (!escaped) return std::nullopt;
    std::string address = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    return address;
}

std::unique_ptr<SystemAppearance> SystemAppearance::connect(Listener listener, double firstReadTimeout) {
    const auto address = sessionBusAddress();
    if (!address) return nullptr;
    dbus_threads_init_default();
    DBusError error;
    dbus_error_init(&error);
    // Private, because the destructor closes the connection, which libdbus forbids for a shared
    // one.
    DBusConnection* connection = dbus_connection_open_private(address->c_str(), &error);
    if (connection) {
        // Losing the bus must not end the whole process.
        dbus_connection_set_exit_on_disconnect(connection, FALSE);
        // A connection opened by address has not yet introduced itself to the bus; it must
        // register before it can use the bus.
        if (!dbus_bus_register(connection, &error)) {
            dbus_connection_close(connection);
            dbus_connection_unref(connection);
            connection = nullptr;
        }
    }
    if (!connection) {
        ofLogNotice(Module) << "no session bus (" << (error.message ? error.message : "unknown error")
                            << "); the appearance stays as it is";
        dbus_error_free(&error);
        return nullptr;
    }

    auto state = std::make_shared<State>();
    state->connection = connection;
    state->listener = std::move(listener);
    // From here the object owns the connection, and its destructor does the clean-up.
    std::unique_ptr<SystemAppearance> appearance(new SystemAppearance(state));

    // Only the portal's own changes of this one key reach us.
    const std::string rule = std::string("type='signal',sender='") + PortalService + "',path='" + PortalPath +
                             "',interface='" + SettingsInterface + "',member='" + ChangedSignal + "',arg0='" +
                             AppearanceNamespace + "',arg1='" + ColorSchemeKey + "'";
    // Subscribed before the read is sent, so a change just after the answer is not missed. With a
    // null error the call does not wait for the bus to reply.
    dbus_bus_add_match(connection, rule.c_str(), nullptr);
    dbus_connection_add_filter(connection, &State::onMessage, state.get(), nullptr);

    if (state->sendRead()) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::duration<double>(firstReadTimeout);
        while (!state->answered) {
            // Recomputed each round, since other messages also wake the loop. The default 0.3
            // starts near 300 ms; less than one whole millisecond left counts as none. A call
            // still open then is answered on the watching thread.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || !dbus_connection_read_write_dispatch(connection, int(left))) break;
        }
    } else {
        ofLogWarning(Module) << "could not ask the desktop portal for the colour scheme";
    }
    // Must precede the thread's start, or its callbacks could call the listener directly.
    state->starting = false;
    // The raw pointer holds because the destructor joins the thread before giving up its State.
    state->thread = std::thread([raw = state.get()] {
        while (!raw->stop && dbus_connection_read_write_dispatch(raw->connection, PollMilliseconds)) {
        }
    });
    return appearance;
}

SystemAppearance::SystemAppearance(std::shared_ptr<State> state) : state_(std::move(state)) {}

SystemAppearance::~SystemAppearance() {
    state_->stop = true;
    // Can wait for about one poll interval, plus any callback in progress.
    if (state_->thread.joinable()) state_->thread.join();
    if (state_->pending) {
        // Cancelled so that onReply cannot run later with a State that is gone.
        dbus_pending_call_cancel(state_->pending);
        dbus_pending_call_unref(state_->pending);
        state_->pending = nullptr;
    }
    dbus_connection_remove_filter(state_->connection, &State::onMessage, state_.get());
    // libdbus wants a private connection closed before its last reference is dropped.
    dbus_connection_close(state_->connection);
    dbus_connection_unref(state_->connection);
    state_->connection = nullptr;
}

}  // namespace ui
