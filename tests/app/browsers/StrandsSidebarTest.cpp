// The Strands tab's local side over the real engine: the count of every saved strand whatever
// the search, the empty state for a search that matches nothing, renaming (the alert filled with
// the name; an emptied name changes nothing; a new name shows at once; a refused one says why in a
// toast) and deleting behind the alerts, and the search kept across a visit to the community side.
#include <gtest/gtest.h>

#include "app/browsers/StrandsSidebar.h"
#include "tests/app/browsers/BrowsersTestSupport.h"

using namespace browserstest;

namespace {

TEST(StrandsSidebarTest, CountsSearchesRenamesAndDeletesSavedStrands) {
    BrowsersHarness h;
    ASSERT_NO_FATAL_FAILURE(h.start());
    auto& engine = h.editor.engine;
    const auto folder = HarnessEngine::engine().getStrandsDirectory();
    ASSERT_TRUE(folder);
    // Strands saved earlier in the same run stay; the counts are taken from the engine's.
    const size_t earlier = HarnessEngine::engine().getStrands().size();
    const auto count = [&](size_t n) { return std::to_string(earlier + n) + " strands"; };
    for (const char* name : {"Aurora", "Basalt", "Cinder"})
        ASSERT_TRUE(engine.await([&](VeloranEngine& e) {
            const std::string g = e.addShaderVideoSource(39).value_or("");
            return e.saveStrandFromNode(g, (*folder / (std::string(name) + ".json")).string(), name);
        }));
    engine.await([](VeloranEngine& e) { e.clearGraph(); });

    auto view = std::make_unique<StrandsSidebarView>();
    h.harness().draw = [&] {
        if (view) view->draw(ui::Rect{0, 0, 260, 600}, h.ctx());
    };
    h.harness().frames(3);
    ASSERT_EQ(h.vm().browsers.strandsList->size(), earlier + 3) << "read when the tab shows";
    EXPECT_EQ(control("strands-count")->text, count(3));

    // A search in capitals that matches one: the count stays, one card.
    h.harness().click(centre(*control("strands-search-toggle")));
    ASSERT_TRUE(control("strands-search"));
    view->searchText = "BAS";
    h.harness().frames(2);
    EXPECT_EQ(control("strands-count")->text, count(3));
    size_t cards = 0;
    std::string basalt;
    for (const auto& c : ui::ControlTable::shared().controls("harness"))
        if (c.id.rfind("strand-tile-", 0) == 0) ++cards, basalt = c.id.substr(12);
    EXPECT_EQ(cards, 1u);
    view->searchText = "nothing";
    h.harness().frames(2);
    EXPECT_EQ(control("strands-empty")->text, "No strands saved yet");
    // The search is view state: kept across the community side.
    h.vm().community.strandViewMode.set(EditorCommunity::StrandViewMode::community);
    h.harness().frames(2);
    h.vm().community.strandViewMode.set(EditorCommunity::StrandViewMode::local);
    h.harness().frames(2);
    EXPECT_EQ(view->searchText, "nothing");
    EXPECT_TRUE(view->searchVisible);
    view->clearSearch();
    h.harness().frames(2);

    // Rename through the card's menu: the alert holds the name; emptied, nothing changes.
    ASSERT_TRUE(control("strand-tile-" + basalt));
    h.harness().click(centre(*control("strand-tile-" + basalt)), 1);
    ASSERT_TRUE(control("strand-rename-" + basalt));
    h.harness().click(centre(*control("strand-rename-" + basalt)));
    h.harness().frames(2);
    ASSERT_TRUE(control("strands-rename-field"));
    EXPECT_EQ(control("strands-rename-field")->text, "Basalt");
    EXPECT_EQ(control("strands-alert-message")->text, "Enter a new name for this strand.");
    h.harness().pressKey(ImGuiKey_Backspace);  // the field takes the keys with its text selected
    h.harness().frames(1);
    EXPECT_EQ(control("strands-rename-field")->text, "");
    h.harness().click(centre(*control("strands-rename-confirm")));
    h.idle();
    EXPECT_FALSE(view->renameStrandId);
    EXPECT_EQ(HarnessEngine::engine().getStrands().size(), earlier + 3);
    // A new name, as typed.
    view->beginRename(StrandInfo{basalt, "Basalt", std::nullopt});
    h.harness().frames(2);
    h.harness().type("Basalt  Flow");
    h.harness().frames(1);
    h.harness().click(centre(*control("strands-rename-confirm")));
    ASSERT_TRUE(h.until([&] {
        for (const auto& s : *h.vm().browsers.strandsList)
            if (s.id == basalt) return s.name == "Basalt  Flow";
        return false;
    }));
    h.harness().frames(2);
    EXPECT_EQ(control("strand-tile-" + basalt)->text, "Basalt  Flow") << "the renamed card";
    // The name of another strand: refused, and a toast says why; the card keeps its name.
    h.vm().panels.toastMessage.set(std::nullopt);
    view->beginRename(StrandInfo{basalt, "Basalt  Flow", std::nullopt});
    h.harness().frames(2);
    h.harness().type("Cinder");
    h.harness().frames(1);
    h.harness().click(centre(*control("strands-rename-confirm")));
    ASSERT_TRUE(h.until([&] { return h.vm().panels.toastMessage->has_value(); }));
    EXPECT_EQ(**h.vm().panels.toastMessage, "Could not rename the strand: a strand named \"Cinder\" already exists");
    h.harness().frames(2);
    EXPECT_EQ(control("strand-tile-" + basalt)->text, "Basalt  Flow");

    // Delete: Cancel calls nothing; Delete removes the strand and its card.
    view->beginDelete(StrandInfo{basalt, "", std::nullopt});
    h.harness().frames(2);
    ASSERT_TRUE(control("strands-delete-cancel"));
    EXPECT_EQ(control("strands-alert-message")->text, "This strand will be permanently deleted.");
    h.harness().click(centre(*control("strands-delete-cancel")));
    h.idle();
    EXPECT_EQ(HarnessEngine::engine().getStrands().size(), earlier + 3);
    EXPECT_FALSE(view->deleteStrandId);
    view->beginDelete(StrandInfo{basalt, "", std::nullopt});
    h.harness().frames(2);
    h.harness().click(centre(*control("strands-delete-confirm")));
    ASSERT_TRUE(h.until([&] { return h.vm().browsers.strandsList->size() == earlier + 2; }));
    h.harness().frames(2);
    EXPECT_FALSE(control("strand-tile-" + basalt));
    EXPECT_EQ(control("strands-count")->text, count(2));
    h.harness().draw = nullptr;
}

}  // namespace
