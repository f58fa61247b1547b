// The README's table of keys against the menus' own table of shortcuts: every menu entry with a key
// has its row ("| Ctrl+S | File > Save |"), and every row that names a menu entry gives the key
// the menu runs it by. Save As has a key of its own, since Shift+Ctrl+S switches stage mode.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "app/shell/Menus.h"
#include "platform/ui/Keys.h"

namespace {

// "Menu > Entry" to the keys its README row gives.
std::map<std::string, std::string> readmeMenuRows() {
    std::ifstream in(std::string(VELORAN_SOURCE_DIR) + "/README.md");
    std::stringstream text;
    text << in.rdbuf();
    std::map<std::string, std::string> rows;
    const std::regex row(R"(^\| *([^|]+?) *\| *([A-Za-z]+ > [^|]+?) *\|)");
    std::istringstream lines(text.str());
    for (std::string line; std::getline(lines, line);)
        if (std::smatch m; std::regex_search(line, m, row)) rows[m[2]] = m[1];
    return rows;
}

}  // namespace

TEST(KeysTableTest, TheReadmesTableOfKeysMatchesTheMenus) {
    const auto rows = readmeMenuRows();
    ASSERT_FALSE(rows.empty()) << "README.md has no table of keys";
    for (const AppMenus::Shortcut& s : AppMenus::shortcuts()) {
        const std::string entry = std::string(s.menu) + " > " + s.title;
        const auto row = rows.find(entry);
        ASSERT_NE(row, rows.end()) << "README.md has no row for " << entry;
        EXPECT_EQ(row->second, s.hint()) << entry;
    }
    for (const auto& [entry, keys] : rows) {
        bool known = false;
        for (const AppMenus::Shortcut& s : AppMenus::shortcuts())
            known |= entry == std::string(s.menu) + " > " + s.title;
        EXPECT_TRUE(known) << "README.md gives " << keys << " to " << entry << ", which the menus have no key for";
    }
}

TEST(KeysTableTest, EveryMenuKeyIsOneKeyAndSaveAsIsNotTheStageModeKey) {
    const auto& table = AppMenus::shortcuts();
    for (size_t i = 0; i < table.size(); ++i)
        for (size_t j = i + 1; j < table.size(); ++j)
            EXPECT_FALSE(table[i].key == table[j].key && table[i].modifiers == table[j].modifiers)
                << table[i].title << " and " << table[j].title << " share " << table[i].hint();
    for (const AppMenus::Shortcut& s : table) {
        EXPECT_FALSE(s.key == ui::key::S && s.modifiers == (ui::modifier::Shift | ui::modifier::Control))
            << s.title << " takes Shift+Ctrl+S, the stage mode's key";
        if (std::string(s.title) == "Save As...") {
            EXPECT_EQ(s.hint(), "Alt+Ctrl+S");
        }
    }
}
