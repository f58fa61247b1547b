/*
 * Encodes RGBA pixels as PNG and offers the bytes to other X11 programs through the CLIPBOARD
 * selection. A caller in setPng leaves the bytes in `pending` under a new request number, wakes
 * the serving thread through a pipe and waits on `answered`. The thread takes the selection,
 * reports the outcome and from then on answers readers out of `image`. The first setPng makes the
 * connection and the thread; after a lost connection the next setPng tears both down and makes
 * them anew. `mutex` guards the hand-over between the two sides, while the image served and the
 * transfers under way are the thread's own as long as it runs.
 */
#include "platform/ui/ImageClipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace ui {

namespace {

using Bytes = std::shared_ptr<const std::vector<unsigned char>>;
using Clock = std::chrono::steady_clock;

// The largest piece of the image sent in one property change; larger images go out in INCR steps.
constexpr size_t MaxChunk = 256 * 1024;
// A reader that stops taking the pieces of an INCR transfer is given up after this long.
constexpr auto TransferTimeout = std::chrono::seconds(30);
// How long a caller waits for the X server to hand over the selection.
constexpr auto AnswerTimeout = std::chrono::seconds(5);

// The callback for stb_image_write: `context` is the vector passed to stbi_write_png_to_func, and
// each call appends its piece, so the file comes out whole however many calls the encoder makes.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// Returns false so that a caller can report and leave in one statement; `error` may be null.
bool fail(std::string* error, const std::string& reason) {
    if (error) *error = reason;
    return false;
}

}  // namespace

std::vector<unsigned char> encodePng(const unsigned char* rgba, int width, int height) {
    std::vector<unsigned char> png;
    if (!rgba || width <= 0 || height <= 0) return png;
    // The stride of width * 4 means rows without padding: an image 10 pixels wide is read 40 bytes
    // a row. A failed write may leave a partial file behind, so the result is emptied, which
    // setPng then refuses.
    if (!stbi_write_png_to_func(appendBytes, &png, width, height, 4, rgba, width * 4)) png.clear();
    return png;
}

// What one connection needs, from open() to close(); after close() the same object can be opened
// again.
struct ImageClipboard::Owner {
    // Set up by open() before the serving thread starts; afterwards used by that thread only.
    xcb_connection_t* connection = nullptr;
    // Never mapped. It exists to own the selection and to receive the events of the `stamp`
    // property.
    xcb_window_t window = 0;
    xcb_atom_t clipboard = 0, targets = 0, timestamp = 0, incr = 0, png = 0, stamp = 0;
    size_t chunk = MaxChunk;
    // A pipe that interrupts the thread's poll: wakeUp() writes to [1], serve() reads from [0].
    // Both are -1 while closed.
    int wake[2] = {-1, -1};
    std::thread thread;

    // Callers of setPng, one at a time.
    std::mutex calls;

    // Shared between the callers and the serving thread.
    std::mutex mutex;
    std::condition_variable answered;
    Bytes pending;
    // The number of the newest request and of the last one answered. close() leaves both as they
    // are, so numbers keep rising over a reconnect and an old answer cannot pass for a new one.
    uint64_t requested = 0, answeredRequest = 0;
    bool answerOk = false;
    std::string answerError;
    bool quit = false;
    // Atomic because setPng reads it before it takes `mutex`; `owned` likewise is read by
    // ownsClipboard() without a lock.
    std::atomic<bool> broken{false};
    std::atomic<bool> owned{false};

    // The serving thread's own state.
    Bytes image;
    // X server time, not the local clock, so it can be compared with the times in requests and
    // events.
    xcb_timestamp_t ownedSince = 0;
    // Set from the moment the thread asks for a timestamp until answer(); while it is set, a newer
    // `pending` waits.
    Bytes acquiring;
    uint64_t acquiringRequest = 0;
    // One INCR transfer. It holds its own reference to the bytes, so a paste under way finishes
    // with the old image even when a new one replaces it or the selection is lost.
    struct Transfer {
        Bytes data;
        size_t offset = 0;
        Clock::time_point last;
    };
    // Keyed by the reader's window and property: one window may run several transfers at once
    // under different properties.
    std::map<std::pair<xcb_window_t, xcb_atom_t>, Transfer> transfers;

    ~Owner() { close(); }

    bool open(std::string& error) {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) {
            error = "no X display to put the image on (DISPLAY is not set)";
            return false;
        }
        int screenNumber = 0;
        connection = xcb_connect(nullptr, &screenNumber);
        // xcb_connect returns an object even when it fails, so the error check tells the outcome
        // and the object still has to be disconnected.
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            connection = nullptr;
            error = std::string("cannot connect to the X display \"") + display + "\"";
            return false;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem > 1; ++i) xcb_screen_next(&screens);
        const xcb_screen_t* screen = screens.data;

        window = xcb_generate_id(connection);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &events);

        const std::pair<const char*, xcb_atom_t*> names[] = {{"CLIPBOARD", &clipboard}, {"TARGETS", &targets},
                                                             {"TIMESTAMP", &timestamp}, {"INCR", &incr},
                                                             {"image/png", &png},       {"VELORAN_CLIPBOARD_TIME", &stamp}};
        // All the names are sent before the first reply is read, which costs about one round trip
        // instead of one for each name.
        xcb_intern_atom_cookie_t cookies[std::size(names)];
        for (size_t i = 0; i < std::size(names); ++i)
            cookies[i] = xcb_intern_atom(connection, 0, uint16_t(std::strlen(names[i].first)), names[i].first);
        for (size_t i = 0; i < std::size(names); ++i) {
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
            *names[i].second = reply ? reply->atom : XCB_NONE;
            free(reply);
        }
        // The server's limit counts units of 4 bytes. A limit of 65535 units is 262140 bytes,
        // which gives a chunk of 261884 once 256 bytes are kept for the request's header; with a
        // much larger limit MaxChunk, 262144, applies.
        const size_t maxRequest = size_t(xcb_get_maximum_request_length(connection)) * 4;
        chunk = std::min(MaxChunk, maxRequest > 1024 ? maxRequest - 256 : size_t(512));
        // Non-blocking at both ends: serve() can read until the pipe is empty, and a caller never
        // stalls on a full one.
        if (xcb_connection_has_error(connection) || clipboard == XCB_NONE || pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
            close();
            error = "the X server did not answer";
            return false;
        }
        // Started last, because the thread reads the connection, the atoms and `chunk` without a
        // lock.
        thread = std::thread([this] { serve(); });
        return true;
    }

    // Also undoes a half-finished open() and may be called again on a closed object. It joins the
    // serving thread, so it must not run on that thread; only after the join does it touch the
    // thread's own state.
    void close() {
        if (thread.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                quit = true;
            }
            wakeUp();
            thread.join();
        }
        if (connection) xcb_disconnect(connection);  // the server drops the selection with the window
        connection = nullptr;
        for (int& fd : wake) {
            if (fd >= 0) ::close(fd);
            fd = -1;
        }
        std::lock_guard<std::mutex> lock(mutex);
        quit = false;
        broken = false;
        owned = false;
        pending.reset();
        image.reset();
        acquiring.reset();
        transfers.clear();
    }

    void wakeUp() {
        const char byte = 1;
        if (wake[1] >= 0 && ::write(wake[1], &byte, 1) < 0) {
            // The pipe is full: the thread is woken already.
        }
    }

    // Reports under the number of the request being acquired, so a caller with a later number goes
    // on waiting. Clearing `acquiring` lets the next pending image be picked up.
    void answer(bool ok, const std::string& error) {
        std::lock_guard<std::mutex> lock(mutex);
        answerOk = ok;
        answerError = error;
        answeredRequest = acquiringRequest;
        acquiring.reset();
        answered.notify_all();
    }

    void serve() {
        const int fd = xcb_get_file_descriptor(connection);
        while (true) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
            // The timeout of one second lets the loop drop stalled transfers even when no event
            // comes.
            poll(fds, 2, 1000);
            char drain[64];
            // Emptied before `pending` is looked at. setPng stores its image before it writes the
            // byte, so an image that arrives after the check below leaves a byte that ends the
            // next poll.
            while (::read(wake[0], drain, sizeof drain) > 0) {
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (quit) return;
                if (pending && !acquiring) {
                    acquiring = std::move(pending);
                    acquiringRequest = requested;
                    // The server's answer to this change carries the time to own the selection from.
                    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, stamp, XCB_ATOM_INTEGER, 32, 0, nullptr);
                }
            }
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                handle(event);
                free(event);
            }
            // The thread ends here and stays joinable until close(). `broken` is set before the
            // mutex is taken, so a caller either sees it in its check or is already waiting when
            // the notification comes.
            if (xcb_connection_has_error(connection)) {
                owned = false;
                broken = true;
                std::lock_guard<std::mutex> lock(mutex);
                answered.notify_all();
                return;
            }
            const auto now = Clock::now();
            std::erase_if(transfers, [&](const auto& entry) { return now - entry.second.last > TransferTimeout; });
            // Requests are only buffered until now; without the flush they could sit there while
            // the thread sleeps in poll.
            xcb_flush(connection);
        }
    }

    void handle(xcb_generic_event_t* event) {
        // The top bit marks events sent by another client with SendEvent; masking it off treats
        // them like the server's own.
        switch (event->response_type & 0x7f) {
        case 0: {  // an error: a reader's window that went away ends its transfer
            const auto* error = reinterpret_cast<xcb_generic_error_t*>(event);
            if (error->error_code == XCB_WINDOW)
                std::erase_if(transfers, [&](const auto& entry) { return entry.first.first == error->resource_id; });
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (e->window == window && e->atom == stamp) {
                if (acquiring) takeSelection(e->time);
            } else if (e->state == XCB_PROPERTY_DELETE) {
                sendNextChunk(e->window, e->atom);
            }
            break;
        }
        case XCB_SELECTION_CLEAR: {
            const auto* e = reinterpret_cast<xcb_selection_clear_event_t*>(event);
            // A clear older than the current ownership is about an earlier one and must not drop
            // the new image.
            if (e->selection == clipboard && e->owner == window && e->time >= ownedSince) {
                owned = false;
                image.reset();
            }
            break;
        }
        case XCB_SELECTION_REQUEST:
            serveRequest(*reinterpret_cast<xcb_selection_request_event_t*>(event));
            break;
        default:
            break;
        }
    }

    // Setting the owner brings no reply, and the server ignores a request whose time is out of
    // date, so the owner is asked for afterwards to learn whether it worked.
    void takeSelection(xcb_timestamp_t time) {
        xcb_set_selection_owner(connection, window, clipboard, time);
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, clipboard), nullptr);
        const bool ours = reply && reply->owner == window;
        free(reply);
        if (!ours) {
            answer(false, "the X server did not give the clipboard to this program");
            return;
        }
        image = acquiring;
        ownedSince = time;
        // Set before answer(), so that a caller whose setPng has just succeeded finds
        // ownsClipboard() true unless another program took over since.
        owned = true;
        answer(true, {});
    }

    // Every request is answered with a SelectionNotify, sent after the property is written; a
    // refused one names no property, so the reader does not wait in vain.
    void serveRequest(const xcb_selection_request_event_t& request) {
        // Older clients give no property; by convention the target's name then serves as one.
        const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
        // A request from before the ownership is refused: with ownedSince at 5000, time 4900 gets
        // nothing and 5000 is served.
        const bool ours = request.selection == clipboard && request.owner == window && image &&
                          (request.time == XCB_CURRENT_TIME || request.time >= ownedSince);
        bool served = false;
        if (ours && request.target == targets) {
            const xcb_atom_t list[] = {targets, timestamp, png};
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                uint32_t(std::size(list)), list);
            served = true;
        } else if (ours && request.target == timestamp) {
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_INTEGER, 32, 1,
                                &ownedSince);
            served = true;
        } else if (ours && request.target == png) {
            if (image->size() <= chunk) {
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, png, 8,
                                    uint32_t(image->size()), image->data());
            } else {
                // INCR: announce the size; each time the reader deletes the property the next piece follows.
                const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                // Asks for the reader's property events before the announcement, so its first
                // deletion is not missed. Event masks are kept per client, so the reader's own
                // mask is unaffected.
                xcb_change_window_attributes(connection, request.requestor, XCB_CW_EVENT_MASK, &events);
                const uint32_t size = uint32_t(std::min<size_t>(image->size(), UINT32_MAX));
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, incr, 32, 1, &size);
                // A repeated request for the same window and property starts over from the first
                // byte.
                transfers[{request.requestor, property}] = Transfer{image, 0, Clock::now()};
            }
            served = true;
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = served ? property : XCB_NONE;
        xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    }

    // Called for each property deletion seen; those that belong to no transfer are ignored. With a
    // chunk of 262144, an image of 600000 bytes goes out as 262144, 262144, 75712 and then 0
    // bytes, one piece per deletion.
    void sendNextChunk(xcb_window_t requestor, xcb_atom_t property) {
        const auto found = transfers.find({requestor, property});
        if (found == transfers.end()) return;
        Transfer& transfer = found->second;
        const size_t length = std::min(chunk, transfer.data->size() - transfer.offset);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, png, 8, uint32_t(length),
                            transfer.data->data() + transfer.offset);
        transfer.offset += length;
        transfer.last = Clock::now();
        if (length > 0) return;
        // The empty piece ends the transfer.
        transfers.erase(found);
        // The event mask covers the whole window, so it is cleared only once no other transfer to
        // that window needs the deletions.
        const bool stillReading = std::any_of(transfers.begin(), transfers.end(),
                                              [&](const auto& entry) { return entry.first.first == requestor; });
        if (!stillReading) {
            const uint32_t none = 0;
            xcb_change_window_attributes(connection, requestor, XCB_CW_EVENT_MASK, &none);
        }
    }
};

ImageClipboard& ImageClipboard::shared() {
    static ImageClipboard clipboard;
    return clipboard;
}

ImageClipboard::ImageClipboard() : owner_(std::make_unique<Owner>()) {}

// Defined here because unique_ptr needs the complete Owner to delete it; its destructor stops the
// thread.
ImageClipboard::~ImageClipboard() = default;

bool ImageClipboard::setPng(std::vector<unsigned char> png, std::string* error) {
    if (png.empty()) return fail(error, "no image to put on the clipboard");
    Owner& o = *owner_;
    // Held until the answer is in, so a second caller's image cannot replace this one in
    // `pending`.
    std::lock_guard<std::mutex> call(o.calls);
    if (o.broken) o.close();
    std::string reason;
    if (!o.connection && !o.open(reason)) return fail(error, reason);
    uint64_t request = 0;
    {
        std::lock_guard<std::mutex> lock(o.mutex);
        o.pending = std::make_shared<const std::vector<unsigned char>>(std::move(png));
        request = ++o.requested;
    }
    o.wakeUp();
    std::unique_lock<std::mutex> lock(o.mutex);
    const bool done = o.answered.wait_for(lock, AnswerTimeout, [&] { return o.answeredRequest >= request || o.broken; });
    // Judged by the number and not by `done`: an answer that came in just before the connection
    // broke still counts. An image the thread has not picked up yet is withdrawn.
    if (o.answeredRequest < request) {
        o.pending.reset();
        return fail(error, done ? "lost the connection to the X server" : "the X server did not answer");
    }
    return o.answerOk || fail(error, o.answerError);
}

bool ImageClipboard::setImage(const unsigned char* rgba, int width, int height, std::string* error) {
    return setPng(encodePng(rgba, width, height), error);
}

bool ImageClipboard::ownsClipboard() const { return owner_->owned; }

}  // namespace ui
