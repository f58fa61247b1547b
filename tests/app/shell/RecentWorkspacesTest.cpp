// The recent workspaces: the stored text, round trips through a relaunch, the rules of adding,
// a stored list with a bad entry, stale and lost bookmarks, and what Open Recent offers and does
// (missing files, FIFOs, clearing).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/shell/RecentWorkspaces.h"
#include "platform/ui/Defaults.h"

namespace {

namespace fs = std::filesystem;
using Service = ShellRecentWorkspacesService;

// Each test starts with no stored list and an empty folder named after itself, so neither an
// earlier test nor an earlier run can affect it. VELORAN_TEST_ROOT must be set, because getenv's
// result goes straight into a path.
class RecentWorkspacesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before a test builds a Service, which takes its list from this key on
        // construction.
        ui::UserDefaults::standard().remove(Service::Key);
        root = fs::path(std::getenv("VELORAN_TEST_ROOT")) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Leftovers of a previous run would break some steps: mkfifo, for one, fails when the name
        // already exists.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    // Makes a real file, so that its path can be resolved and a bookmark made. A folder in the
    // name must exist already, since ofstream creates none.
    std::string file(const std::string& name) {
        const fs::path p = root / name;
        std::ofstream(p) << "{}";
        return p.string();
    }
    static std::string stored() { return ui::UserDefaults::standard().stringForKey(Service::Key, "<none>"); }
    // Paths in list order, the most recently added first.
    static std::vector<std::string> paths(const Service& s) {
        std::vector<std::string> out;
        for (const auto& w : *s.workspaces()) out.push_back(w.path);
        return out;
    }
    fs::path root;
};

TEST_F(RecentWorkspacesTest, TheStoredTextIsTheCompactListAndSurvivesARelaunch) {
    // Both dates used here, 787654321.25 and 1.5, are exact in binary, so the expected text needs
    // no rounding.
    const RecentWorkspace withBookmark{"0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9", "show", "/tmp/a/show.json",
                                       std::string("/tmp/a/show.json"), 787654321.25};
    const RecentWorkspace without{"00000000-0000-4000-8000-000000000001", "b", "/b", std::nullopt, 1.5};
    // Compared as text, so the order of keys, the escaped slashes and the base64 form of the
    // bookmark are all fixed. An entry without a bookmark leaves the key out instead of writing
    // null.
    EXPECT_EQ(Service::encode({withBookmark, without}),
              "[{\"id\":\"0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9\",\"name\":\"show\",\"path\":\"\\/tmp\\/a\\/show.json\","
              "\"bookmarkData\":\"L3RtcC9hL3Nob3cuanNvbg==\",\"lastOpened\":787654321.25},"
              "{\"id\":\"00000000-0000-4000-8000-000000000001\",\"name\":\"b\",\"path\":\"\\/b\",\"lastOpened\":1.5}]");
    EXPECT_EQ(Service::encode({}), "[]");
    // Read back: the same entries, in either case of id, with null meaning no bookmark and unknown
    // keys ignored.
    const auto decoded = Service::decode(
        "[{\"id\":\"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9\",\"name\":\"show\",\"path\":\"/tmp/a/show.json\","
        "\"bookmarkData\":\"L3RtcC9hL3Nob3cuanNvbg==\",\"lastOpened\":787654321.25,\"extra\":[1]},"
        "{\"lastOpened\":1.5,\"path\":\"/b\",\"name\":\"b\",\"id\":\"00000000-0000-4000-8000-000000000001\","
        "\"bookmarkData\":null}]");
    // The second object lists its keys in another order than encode writes them, so decoding has
    // to go by key name.
    EXPECT_EQ(decoded, (std::vector<RecentWorkspace>{withBookmark, without}));

    const std::string a = file("first.json"), b = file("second.json");
    {
        // The inner scope destroys this service before the next one is built, so the second can
        // know the entries only from the stored text.
        Service service;
        service.addRecentWorkspace(a);
        service.addRecentWorkspace(b);
        EXPECT_EQ(stored(), Service::encode(*service.workspaces()));
    }
    Service relaunched;
    ASSERT_EQ(paths(relaunched), (std::vector<std::string>{b, a}));
    const RecentWorkspace& front = relaunched.workspaces()->front();
    EXPECT_EQ(front.name, "second");
    // The bookmark holds the file's canonical path, while the entry's path stays as it was given.
    EXPECT_EQ(front.bookmarkData, fs::canonical(b).string());
    EXPECT_EQ(front.id, nlohmann::json::parse(stored())[0]["id"]);
    EXPECT_TRUE(front.id.find_first_of("abcdef") == std::string::npos) << "upper-case UUID text: " << front.id;
    // lastOpened counts seconds from a point 978307200 seconds after the Unix epoch. The tolerance
    // of five seconds covers time's whole seconds and the delay since the add.
    const double sinceReference = double(std::time(nullptr)) - 978307200.0;
    EXPECT_NEAR(front.lastOpened, sinceReference, 5.0);
}

TEST_F(RecentWorkspacesTest, AddingFollowsTheListRules) {
    // The names stand for paths under the test's folder. None of these files is created, so the
    // cases are about the list alone.
    struct Case {
        const char* what;
        std::vector<std::string> before;  // names in list order
        std::string add;
        std::vector<std::string> after;
        std::string name;  // of the new front entry
    };
    // A full list: "j" is the newest and "a" the oldest. Adding "k" pushes "a" out, while adding
    // "e" again only moves it to the front, so nothing is dropped.
    const std::vector<std::string> ten = {"j", "i", "h", "g", "f", "e", "d", "c", "b", "a"};
    std::vector<std::string> tenWithE = {"e", "j", "i", "h", "g", "f", "d", "c", "b", "a"};
    std::vector<std::string> eleventh = {"k", "j", "i", "h", "g", "f", "e", "d", "c", "b"};
    const Case cases[] = {
        {"to the front", {"b", "a"}, "c", {"c", "b", "a"}, "c"},
        {"a listed path moves", {"c", "b", "a"}, "a", {"a", "c", "b"}, "a"},
        {"an eleventh drops the oldest", ten, "k", eleventh, "k"},
        {"a listed path with ten keeps ten", ten, "e", tenWithE, "e"},
        {"letter case makes two entries", {"a"}, "A", {"A", "a"}, "A"},
        {"two dots keep the first", {}, "show.v2.json", {"show.v2.json"}, "show.v2"},
        {"no extension", {}, "plain", {"plain"}, "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once per test, not once per case, so the list is emptied here as well.
        ui::UserDefaults::standard().remove(Service::Key);
        Service service;
        // Added from the back, because each add goes to the front: for {"b", "a"}, first a and
        // then b, which leaves b, a.
        for (auto it = c.before.rbegin(); it != c.before.rend(); ++it) service.addRecentWorkspace((root / *it).string());
        // A copy, since the add below changes the list and the old ids are needed afterwards.
        const auto before = *service.workspaces();
        service.addRecentWorkspace((root / c.add).string());
        std::vector<std::string> expected;
        for (const auto& n : c.after) expected.push_back((root / n).string());
        EXPECT_EQ(paths(service), expected);
        EXPECT_EQ(service.workspaces()->front().name, c.name);
        // Finds a match only in the two cases that add a listed path again. There the entry is
        // replaced by one with a fresh id, not moved with its old one.
        for (const auto& old : before)
            if (old.path == service.workspaces()->front().path) {
                EXPECT_NE(old.id, service.workspaces()->front().id) << "a new entry";
            }
        EXPECT_FALSE(service.workspaces()->front().bookmarkData) << "no file: no bookmark";
        EXPECT_EQ(nlohmann::json::parse(stored())[0].count("bookmarkData"), 0u);
        // A new service reads the stored text, so equality here covers ids, names and dates as
        // well as paths.
        EXPECT_EQ(Service().recentWorkspaces(), *service.workspaces()) << "stored at once";
    }
}

TEST_F(RecentWorkspacesTest, OneBadStoredEntryKeepsTheOthers) {
    const std::string good = "{\"id\":\"00000000-0000-4000-8000-000000000001\",\"name\":\"a\",\"path\":\"/a\",\"lastOpened\":3}";
    const std::string good2 = "{\"id\":\"00000000-0000-4000-8000-000000000002\",\"name\":\"b\",\"path\":\"/b\",\"lastOpened\":2}";
    const std::string bad[] = {
        "{\"id\":\"00000000-0000-4000-8000-000000000003\",\"name\":\"c\",\"path\":\"/c\"}",  // no date
        "{\"id\":\"not a uuid\",\"name\":\"c\",\"path\":\"/c\",\"lastOpened\":1}",
        "{\"id\":\"00000000-0000-4000-8000-000000000003\",\"name\":\"c\",\"path\":\"/c\",\"lastOpened\":1,"
        "\"bookmarkData\":\"***\"}",
        "42",
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b);
        // The bad entry sits between two good ones, so reading must go on past it and not merely
        // stop there.
        ui::UserDefaults::standard().setString(Service::Key, "[" + good + "," + b + "," + good2 + "]");
        Service service;
        ASSERT_EQ(paths(service), (std::vector<std::string>{"/a", "/b"}));
        service.addRecentWorkspace("/d");
        EXPECT_EQ(paths(Service()), (std::vector<std::string>{"/d", "/a", "/b"})) << "the next add keeps the good ones";
    }
    // Not a list, or not the stored text at all: an empty list.
    for (const auto& value : {std::string("\"{}\""), std::string("[1,2]"), std::string("{\"a\":1}")}) {
        // The list is normally stored as a string holding JSON text. setJson stores a raw value
        // instead: the first is a string whose text is an object, the other two are no strings at
        // all.
        ui::UserDefaults::standard().setJson(Service::Key, value);
        EXPECT_TRUE(Service().workspaces()->empty()) << value;
    }
    // A longer list loads its first ten, repeated paths unchanged; the next add removes repeats
    // of its own path only.
    std::vector<RecentWorkspace> many;
    // Twelve entries with ids ending in 10 to 21 and paths alternating from "/even", so the first
    // ten hold five of each.
    for (int i = 0; i < 12; ++i)
        many.push_back({"00000000-0000-4000-8000-0000000000" + std::to_string(10 + i), "n", i % 2 ? "/odd" : "/even",
                        std::nullopt, double(i)});
    ui::UserDefaults::standard().setString(Service::Key, Service::encode(many));
    Service service;
    EXPECT_EQ(*service.workspaces(), std::vector<RecentWorkspace>(many.begin(), many.begin() + 10));
    // All five "/odd" entries give way to the new one, and the five "/even" repeats stay: six in
    // all.
    service.addRecentWorkspace("/odd");
    EXPECT_EQ(paths(service), (std::vector<std::string>{"/odd", "/even", "/even", "/even", "/even", "/even"}));
}

TEST_F(RecentWorkspacesTest, ResolvingUsesTheBookmarkRefreshesAStaleOneAndFallsBackToThePath) {
    // The same file is reachable by two paths, real/show.json and link/show.json. The entry is
    // added through the link, so its path and its bookmark differ.
    fs::create_directories(root / "real");
    const std::string target = file("real/show.json");
    fs::create_directory_symlink(root / "real", root / "link");
    Service service;
    service.addRecentWorkspace((root / "link" / "show.json").string());
    RecentWorkspace entry = service.workspaces()->front();
    // target is not canonicalised here, so this holds only if the test root itself contains no
    // symbolic link.
    EXPECT_EQ(entry.bookmarkData, target);
    EXPECT_EQ(service.resolveURL(entry), target);

    // Stale: the bookmark names the file through the link; resolving refreshes it and keeps the rest.
    service.removeRecentWorkspace(entry);
    // Written straight to the defaults, and before the next service is built, since that one must
    // load it. The old date 7.0 would show if a refresh also counted as an opening.
    ui::UserDefaults::standard().setString(
        Service::Key, Service::encode({{entry.id, entry.name, entry.path, (root / "link" / "show.json").string(), 7.0}}));
    Service stale;
    const RecentWorkspace staleEntry = stale.workspaces()->front();
    EXPECT_EQ(stale.resolveURL(staleEntry), target);
    // Read through a new service, which shows that the refreshed bookmark was stored and not just
    // kept in memory.
    const RecentWorkspace refreshed = Service().workspaces()->front();
    EXPECT_EQ(refreshed.bookmarkData, target);
    EXPECT_EQ(refreshed.path, entry.path);
    EXPECT_EQ(refreshed.lastOpened, 7.0);

    // Gone: the stored path comes back and nothing changes.
    fs::remove(target);
    // The returned path leads nowhere now, as the link's target is gone too. A caller still has to
    // check that the file exists.
    EXPECT_EQ(stale.resolveURL(stale.workspaces()->front()), entry.path);
    EXPECT_EQ(Service().workspaces()->front(), refreshed);
}

TEST_F(RecentWorkspacesTest, OpenRecentOffersAndOpensOnlyRegularFiles) {
    const std::string kept = file("kept.json"), vanished = file("vanished.json");
    const std::string fifo = (root / "pipe.json").string();
    // Opening a FIFO to read blocks until something writes to it, so code that opened this one
    // would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Service service;
    // An empty list still gives one item, a disabled placeholder, and no Clear Menu.
    EXPECT_EQ(service.menuItems().size(), 1u);
    EXPECT_EQ(service.menuItems()[0].title, "No Recent Workspaces");
    EXPECT_FALSE(service.menuItems()[0].enabled);
    for (const auto& p : {kept, vanished, fifo, (root / "missing.json").string()}) service.addRecentWorkspace(p);
    // Deleted only after the add, so this entry had a file to bookmark, while "missing" never had
    // one.
    fs::remove(vanished);

    const auto items = service.menuItems();
    struct Expect {
        std::string title;
        bool enabled;
    };
    // The reverse of the order of adding, with the extension dropped from each title.
    const std::vector<Expect> expected = {{"missing", false}, {"pipe", false}, {"vanished", false}, {"kept", true},
                                          {"Clear Menu", true}};
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].title, expected[i].title);
        EXPECT_EQ(items[i].enabled, expected[i].enabled) << items[i].title;
    }
    EXPECT_TRUE(items.back().separatorBefore);

    std::vector<std::string> loaded;
    auto load = [&](const std::string& p) { loaded.push_back(p); };
    // Calls openRecent directly, past the disabled state of the item. The indexes stay valid after
    // each removal because items was taken before and doesn't follow the list.
    service.openRecent(items[2].entry.value(), load);  // vanished: removed
    service.openRecent(items[1].entry.value(), load);  // the FIFO: removed, never opened
    EXPECT_TRUE(loaded.empty());
    EXPECT_EQ(paths(service), (std::vector<std::string>{(root / "missing.json").string(), kept}));
    service.openRecent(items[3].entry.value(), load);
    // The callback receives the resolved path.
    EXPECT_EQ(loaded, (std::vector<std::string>{fs::canonical(kept).string()}));

    // Removing an entry no longer listed changes nothing but still writes.
    const auto revision = service.workspaces().revision();
    // The stored text is emptied behind the service's back, so the match below can come only from
    // a write made by the removal. The unchanged revision shows that the list in memory was not
    // set again.
    ui::UserDefaults::standard().setString(Service::Key, "[]");
    service.removeRecentWorkspace(items[2].entry.value());
    EXPECT_EQ(service.workspaces().revision(), revision);
    EXPECT_EQ(paths(Service()), paths(service));

    service.clearRecentWorkspaces();
    EXPECT_EQ(stored(), "[]");
    EXPECT_EQ(service.menuItems()[0].title, "No Recent Workspaces");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The Open Recent menu drawn in the harness.

#include "platform/ui/ControlTable.h"
#include "tests/support/ImGuiHarness.h"

namespace {

// Looks up a drawn control by id; nullopt when the table has none. Callers that dereference the
// result at once rely on the item having been drawn.
std::optional<ui::ControlRecord> menuControl(const std::string& id) {
    ui::ControlRecord record;
    if (!ui::ControlTable::shared().find(id, &record)) return std::nullopt;
    return record;
}

TEST_F(RecentWorkspacesTest, OpenRecentInTheHarness) {
    const std::string kept = file("kept.json"), vanished = file("vanished.json");
    Service service;
    // Added in this order, the menu shows kept as 0, missing as 1 and vanished as 2.
    service.addRecentWorkspace(vanished);
    service.addRecentWorkspace((root / "missing.json").string());
    service.addRecentWorkspace(kept);
    fs::remove(vanished);

    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(600, 400), ImVec2(600, 400));
    std::vector<std::string> loaded;
    bool reopen = false;
    harness.draw = [&] {
        // Opens the popup again on any frame that finds it closed, so the menu returns after a
        // click has shut it.
        if (!ImGui::IsPopupOpen("recent")) ImGui::OpenPopup("recent");
        if (ImGui::BeginPopup("recent")) {
            service.drawMenuItems([&](const std::string& p) { loaded.push_back(p); });
            // Closing has to happen between BeginPopup and EndPopup. The flag is cleared at once,
            // so the menu closes for one round and then opens afresh with the current list.
            if (reopen) ImGui::CloseCurrentPopup();
            reopen = false;
            ImGui::EndPopup();
        }
    };
    harness.frames(2);
    // kept, missing (disabled: no file), vanished (enabled? its file is gone too: disabled).
    ASSERT_TRUE(menuControl("openRecent.0"));
    EXPECT_EQ(menuControl("openRecent.0")->text, "kept");
    EXPECT_TRUE(menuControl("openRecent.0")->enabled);
    EXPECT_FALSE(menuControl("openRecent.1")->enabled) << "missing";
    EXPECT_FALSE(menuControl("openRecent.2")->enabled) << "vanished";

    // The rectangle is looked up for each click, as items move when the list changes. A failed
    // ASSERT_TRUE leaves only this lambda, not the test.
    auto click = [&](const std::string& id) {
        const auto r = menuControl(id);
        ASSERT_TRUE(r) << id;
        harness.click(ImVec2(r->rect.center().x, r->rect.center().y));
        harness.frames(2);
    };
    click("openRecent.1");  // disabled: nothing happens
    // The entry is kept: a disabled item doesn't reach openRecent, which would have removed it.
    EXPECT_EQ(service.workspaces()->size(), 3u);
    EXPECT_TRUE(loaded.empty());
    click("openRecent.0");
    EXPECT_EQ(loaded, (std::vector<std::string>{fs::canonical(kept).string()}));

    // A file that vanished after the menu offered it is removed when picked.
    const std::string late = file("late.json");
    service.addRecentWorkspace(late);
    reopen = true;
    // Enough frames for the old popup to close, a new one to open and its layout to settle.
    harness.frames(3);
    EXPECT_EQ(menuControl("openRecent.0")->text, "late");
    EXPECT_TRUE(menuControl("openRecent.0")->enabled);
    // Deleted while the menu is open. The item must still take the click, so that openRecent is
    // what finds the file gone.
    fs::remove(late);
    click("openRecent.0");
    EXPECT_EQ(loaded.size(), 1u) << "not opened";
    EXPECT_EQ(paths(service), (std::vector<std::string>{kept, (root / "missing.json").string(), vanished}));

    // A name as long as a file's may be is fitted: the menu stays narrow.
    service.addRecentWorkspace(file(std::string(250, 'N') + ".json"));
    reopen = true;
    harness.frames(3);
    ASSERT_TRUE(menuControl("openRecent.0"));
    // The beginning of the name is kept and the cut is at its end, marked by an ellipsis.
    EXPECT_EQ(menuControl("openRecent.0")->text.rfind("NNN", 0), 0u);
    EXPECT_TRUE(menuControl("openRecent.0")->text.ends_with("\u2026"));
    EXPECT_LE(menuControl("openRecent.0")->rect.w, 400.f);

    reopen = true;
    harness.frames(3);
    click("openRecent.clear");
    EXPECT_TRUE(service.workspaces()->empty());
    EXPECT_EQ(stored(), "[]");
    harness.frames(2);
    EXPECT_TRUE(harness.showsText("No Recent Workspaces"));
    // The drawing lambda refers to loaded and reopen, which are destroyed before harness, so it is
    // dropped first.
    harness.draw = nullptr;
}

}  // namespace
