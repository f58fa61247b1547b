// "Save Strand..." from the canvas's menu against a real engine: nodes whose names came from a
// workspace ("/", "..", control characters, 300 bytes) save inside the strands folder under safe
// names, a second save takes the next free name, the file is shown through the file manager on the
// session bus, and a strands folder that cannot be written leaves nothing, shows a toast and
// reveals nothing.
#include <gtest/gtest.h>

#include <dbus/dbus.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/canvas/CanvasMenu.h"
#include "platform/ui/Desktop.h"
#include "tests/app/canvas/CanvasTestSupport.h"
#include "tests/app/shell/PortalTestSupport.h"

using namespace canvastest;
namespace fs = std::filesystem;

namespace {

// The desktop's file manager on a private bus: records the items it is asked to show.
class FakeFileManager {
public:
    // With no connection it returns early, which leaves `owned_` false and starts no thread, so
    // `ready()` reports the failure. The object path is registered before the thread starts: once
    // dispatching begins, a ShowItems call always finds its handler.
    explicit FakeFileManager(const std::string& address) {
        connection_ = portaltest::openConnection(address);
        if (!connection_) return;
        // Without queueing, the request fails at once if another client already holds the name, so
        // `owned_` is true only when calls to that name really arrive here.
        owned_ = dbus_bus_request_name(connection_, "org.freedesktop.FileManager1", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                       nullptr) == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
        static const DBusObjectPathVTable table = {nullptr, &FakeFileManager::onMessage, nullptr, nullptr, nullptr, nullptr};
        dbus_connection_register_object_path(connection_, "/org/freedesktop/FileManager1", &table, this);
        thread_ = std::thread([this] {
            // The 20 ms timeout bounds how long one pass blocks, so the loop soon notices `stop_`.
            // A dropped connection makes the call return false and ends the loop too.
            while (!stop_ && dbus_connection_read_write_dispatch(connection_, 20)) {
            }
        });
    }
    // The order matters: the thread uses `connection_` until it is joined, so closing comes last.
    // The join test covers the early return of the constructor, where no thread was started.
    ~FakeFileManager() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (connection_) portaltest::closeConnection(connection_);
    }
    bool ready() const { return connection_ && owned_; }
    // Returns a copy taken under the lock, because the bus thread may append while a test reads
    // the list.
    std::vector<std::string> shown() {
        std::lock_guard<std::mutex> lock(mutex_);
        return shown_;
    }

private:
    // Runs on the bus thread, inside the dispatch call, with `this` passed as `data`. Other
    // messages are handed back as not handled, so libdbus can answer them its own way.
    static DBusHandlerResult onMessage(DBusConnection* connection, DBusMessage* message, void* data) {
        auto* self = static_cast<FakeFileManager*>(data);
        if (!dbus_message_is_method_call(message, "org.freedesktop.FileManager1", "ShowItems"))
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        DBusMessageIter args, items;
        // The items are the first argument, an array of strings. The inner loop ends when the
        // iterator passes the last element and its type is no longer a string, so an empty array
        // records nothing.
        if (dbus_message_iter_init(message, &args) && dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_ARRAY) {
            dbus_message_iter_recurse(&args, &items);
            while (dbus_message_iter_get_arg_type(&items) == DBUS_TYPE_STRING) {
                const char* item = nullptr;
                dbus_message_iter_get_basic(&items, &item);
                std::lock_guard<std::mutex> lock(self->mutex_);
                // `item` points into the message's own memory, so the string is copied here while
                // the message is still alive.
                self->shown_.push_back(item);
                dbus_message_iter_next(&items);
            }
        }
        // An empty reply is enough to release a caller that waits for one. Sending takes its own
        // reference to the message, so the one held here is dropped straight after.
        DBusMessage* reply = dbus_message_new_method_return(message);
        dbus_connection_send(connection, reply, nullptr);
        dbus_message_unref(reply);
        return DBUS_HANDLER_RESULT_HANDLED;
    }

    DBusConnection* connection_ = nullptr;
    bool owned_ = false;
    std::atomic<bool> stop_{false};
    // Guards `shown_`, the one list that both the bus thread and the test thread touch.
    std::mutex mutex_;
    std::vector<std::string> shown_;
    std::thread thread_;
};

// The strands folder the engine names, without a trailing separator.
fs::path strandsFolder(VeloranEngine& engine) {
    fs::path folder = *engine.getStrandsDirectory();
    // A path ending in a separator has an empty filename: "/a/strands/" becomes "/a/strands". The
    // tests compare this path with `parent_path()` of saved files, and the two forms would not be
    // equal.
    return folder.filename().empty() ? folder.parent_path() : folder;
}

// Walks subfolders and lists directories as well, so a name whose "/" had created a folder would
// show up as extra entries.
std::set<fs::path> filesIn(const fs::path& folder) {
    std::set<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) files.insert(entry.path());
    return files;
}

}  // namespace

// The names are planted by saving a workspace, rewriting its JSON and loading it again. Each save
// is then judged by comparing the folder's contents before and after it.
TEST(CanvasStrandTest, HostileNamesSaveInsideTheStrandsFolderAndTheFileManagerShowsEach) {
    if (!portaltest::waitUntil([] { return std::system("command -v dbus-daemon >/dev/null") == 0; }, 1))
        GTEST_SKIP() << "dbus-daemon is missing: run scripts/install-deps.sh";
    const portaltest::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    FakeFileManager fileManager(bus.address());
    ASSERT_TRUE(fileManager.ready());
    const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied into a string before `setenv`, which may invalidate the pointer `getenv` returned.
    const std::string saved = previous ? previous : "";
    // Set before the canvas starts, so that whatever looks up the session bus from here on finds
    // the private one and the fake file manager.
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);

    CanvasHarness canvas;
    ASSERT_NO_FATAL_FAILURE(canvas.start());
    NodeEditorViewModel& vm = canvas.vm();
    // A workspace whose text sources carry hostile names.
    for (int i = 0; i < 4; ++i) {
        vm.canvas.handleDrop("nonsrc:5", std::nullopt, std::nullopt, {100.0 + 300 * i, 100});
        canvas.settle();
    }
    const fs::path workspace = fs::path(std::getenv("VELORAN_TEST_ROOT")) / "hostile.json";
    vm.panels.saveWorkspaceAs(workspace.string());
    canvas.settle();
    // With exceptions turned off, malformed JSON gives a discarded value, which the next check
    // catches because it is not an object.
    auto document = nlohmann::json::parse(std::ifstream(workspace), nullptr, false);
    ASSERT_TRUE(document.is_object());
    const std::vector<std::string> names = {"../../../../outside", "..", std::string("bell\x07/tab\t\x1b[31m"),
                                            std::string(300, 'n')};
    size_t next = 0;
    for (auto& [key, entry] : document["sources"].items())
        if (next < names.size()) entry["sourceName"] = names[next++];
    // Every name must have found a source. With only three sources `next` would stop at 3 and one
    // hostile name would go untested.
    ASSERT_EQ(next, names.size());
    // The temporary stream closes at the end of this statement, so the whole document is on disk
    // before it is loaded.
    std::ofstream(workspace) << document.dump(2);
    vm.panels.loadWorkspace(workspace.string());
    canvas.settle();

    const fs::path strands = strandsFolder(canvas.engine());
    ViewContext context = ViewContext::of(vm, canvas.theme);
    auto alive = std::make_shared<bool>(true);
    std::vector<fs::path> written;
    // Iterates over a copy, because settling runs the model and may replace the node list during
    // the loop.
    for (const NodeModel& node : std::vector<NodeModel>(*vm.graph.nodes)) {
        const auto before = filesIn(strands);
        canvas::performMenuItem(context, canvas::MenuItem{"", canvas::MenuAction::saveStrand, node.id, {}}, alive);
        canvas.settle();
        std::vector<fs::path> made;
        for (const auto& path : filesIn(strands))
            if (!before.count(path)) made.push_back(path);
        // Exactly one new entry: none means the save failed or landed elsewhere, two or more that
        // something besides the strand was left behind.
        ASSERT_EQ(made.size(), 1u) << node.name;
        EXPECT_EQ(made[0].parent_path(), strands) << node.name;
        EXPECT_EQ(made[0].extension(), ".json");
        EXPECT_EQ(made[0].stem().string(), editor::strandFileStem(node.name));
        written.push_back(made[0]);
    }
    // `exists` resolves the "..", so this looks at the very place the first name would reach if it
    // were joined to the folder unchanged.
    EXPECT_FALSE(fs::exists(strands / "../../../../outside.json"));
    EXPECT_FALSE(fs::exists(strands / "../.json"));
    // The same node again: the next free name.
    const NodeModel first = vm.graph.nodes->front();
    canvas::performMenuItem(context, canvas::MenuItem{"", canvas::MenuAction::saveStrand, first.id, {}}, alive);
    canvas.settle();
    const fs::path second = strands / (editor::strandFileStem(first.name) + " 2.json");
    EXPECT_TRUE(fs::is_regular_file(second));
    written.push_back(second);
    // Each saved file was shown in the file manager, and no toast came.
    EXPECT_TRUE(portaltest::waitUntil([&] { return fileManager.shown().size() == written.size(); }, 20));
    for (const fs::path& file : written) {
        const auto shown = fileManager.shown();
        EXPECT_NE(std::find(shown.begin(), shown.end(), ui::fileUrlForPath(file.string())), shown.end()) << file;
    }
    EXPECT_FALSE(vm.panels.toastMessage->has_value());
    setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
}

TEST(CanvasStrandTest, AStrandsFolderThatIsAFileLeavesNothingShowsAToastAndRevealsNothing) {
    const portaltest::PrivateBus bus;
    FakeFileManager fileManager(bus.address());
    const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string saved = previous ? previous : "";
    // This test does not skip when there is no bus: the environment then stays as it was, and the
    // checks on the toast and the folder still run.
    if (!bus.address().empty()) setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);

    CanvasHarness canvas;
    ASSERT_NO_FATAL_FAILURE(canvas.start());
    NodeEditorViewModel& vm = canvas.vm();
    const std::string gen = canvas.addSource(Plasma, {0, 0});
    const fs::path strands = strandsFolder(canvas.engine());
    fs::remove_all(strands);
    // A regular file at the folder's path makes creating anything beneath it fail, even for root,
    // whom permission bits would not stop.
    std::ofstream(strands) << "in the way";
    ViewContext context = ViewContext::of(vm, canvas.theme);
    auto alive = std::make_shared<bool>(true);
    canvas::performMenuItem(context, canvas::MenuItem{"", canvas::MenuAction::saveStrand, gen, {}}, alive);
    canvas.settle();
    ASSERT_TRUE(vm.panels.toastMessage->has_value());
    EXPECT_EQ(**vm.panels.toastMessage, "Could not save the strand of \"Plasma\"");
    EXPECT_TRUE(fs::is_regular_file(strands));
    // The first byte of "in the way" is still there, so the failed save did not overwrite the
    // file.
    EXPECT_EQ(std::ifstream(strands).get(), 'i');
    // An absence cannot be waited for, so a stray ShowItems call gets 300 ms to arrive before the
    // list is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(fileManager.shown().empty());

    // A save the engine refuses (the node is gone): the name it had taken is given back.
    fs::remove(strands);
    fs::create_directories(strands);
    // Cleared before each further attempt, otherwise the toast of the previous failure would
    // satisfy the next check.
    vm.panels.toastMessage.set(std::nullopt);
    canvas::performMenuItem(context, canvas::MenuItem{"", canvas::MenuAction::saveStrand, "no-such-node", {}}, alive);
    canvas.settle();
    EXPECT_TRUE(vm.panels.toastMessage->has_value());
    EXPECT_TRUE(fs::is_empty(strands));
    EXPECT_TRUE(fileManager.shown().empty());

    // A folder that takes no new file.
    fs::permissions(strands, fs::perms::owner_read | fs::perms::owner_exec);
    vm.panels.toastMessage.set(std::nullopt);
    canvas::performMenuItem(context, canvas::MenuItem{"", canvas::MenuAction::saveStrand, gen, {}}, alive);
    canvas.settle();
    // Write access comes back before the checks, so a failed expectation cannot leave a locked
    // folder behind.
    fs::permissions(strands, fs::perms::owner_all);
    // Root ignores these permission bits and its save can succeed, so the failure is expected of
    // other users only.
    if (::geteuid() != 0) {
        EXPECT_TRUE(vm.panels.toastMessage->has_value());
        EXPECT_TRUE(fs::is_empty(strands));
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
}

// A strand saved where neither a file manager (none on the session bus) nor the opener (its
// xdg-open finds no application) can show it: a toast says why, as the screenshot's Reveal does.
TEST(CanvasStrandTest, AStrandThatNothingCanShowSaysSoInAToast) {
    if (!portaltest::waitUntil([] { return std::system("command -v dbus-daemon >/dev/null") == 0; }, 1))
        GTEST_SKIP() << "dbus-daemon is missing: run scripts/install-deps.sh";
    // No fake file manager joins this bus, so nobody there answers ShowItems and the reveal has to
    // fall back to the opener.
    const portaltest::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    const fs::path bin = fs::path(std::getenv("VELORAN_TEST_ROOT")) / "no-opener";
    fs::create_directories(bin);
    // The stub always fails with status 3. Its stream closes within the statement, which matters
    // because Linux refuses to run a file still open for writing.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nexit 3\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string address = previous ? previous : "";
    // The stub's folder goes first, so it hides an installed `xdg-open`, while the rest of PATH
    // still finds `sh` and other tools.
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);

    CanvasHarness canvas;
    ASSERT_NO_FATAL_FAILURE(canvas.start());
    NodeEditorViewModel& vm = canvas.vm();
    const std::string gen = canvas.addSource(Plasma, {0, 0});
    ViewContext context = ViewContext::of(vm, canvas.theme);
    auto alive = std::make_shared<bool>(true);
    canvas::performMenuItem(context, canvas::MenuItem{"", canvas::MenuAction::saveStrand, gen, {}}, alive);
    canvas.settle();
    const fs::path file = strandsFolder(canvas.engine()) / "Plasma.json";
    // The save itself succeeds; only showing the file fails, and the toast expected below speaks
    // of that alone.
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_TRUE(portaltest::waitUntil([&] {
        // Frames keep running inside the wait, because the opener's failure is known only after
        // the save has settled and the model needs pumping to turn it into a toast.
        canvas.frame();
        return vm.panels.toastMessage->has_value();
    }, 20));
    // `value_or` turns a toast that never came into a plain mismatch instead of reading an empty
    // optional.
    EXPECT_EQ(vm.panels.toastMessage->value_or(""), "Could not show \"Plasma.json\": no application is set up to open it");
    setenv("PATH", path.c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}
