// The file dialog driven as a user drives it: clicks on its listed entries and buttons (found
// through the control table), typed names and keys, over a folder of odd names and a dangling link.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "platform/ui/ControlTable.h"
#include "platform/ui/FileDialog.h"
#include "tests/support/ImGuiHarness.h"

namespace fs = std::filesystem;
using ui::FileDialogMode;

namespace {

// Quotes, spaces and $( ) would be changed by a shell or by careless escaping. The tests compare
// this name whole, so it has to come through the listing and the result unaltered.
const std::string Quoted = "it's \"quoted\" $(touch x).json";
// The bytes \xff and \xfe occur in no valid UTF-8 text, yet a Linux file name may hold them. A
// dialog that repaired the text would return a path that does not exist.
const std::string Invalid = "bad \xff\xfe name.json";

ui::FileDialogOptions options(FileDialogMode mode, std::vector<std::string> extensions = {}) {
    ui::FileDialogOptions o;
    o.mode = mode;
    o.extensions = std::move(extensions);
    return o;
}

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // VELORAN_TEST_ROOT must be set, because a path cannot be built from a null pointer. Each
        // test gets a folder of its own name, emptied first so that files of an earlier run do not
        // show up in the listings.
        root_ = fs::path(std::getenv("VELORAN_TEST_ROOT")) / "dialog" /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root_);
        fs::create_directories(root_ / "sub folder");
        for (const std::string& name : {std::string("a.json"), std::string("b.txt"), std::string("C.JSON"), Quoted,
                                        std::string("-dash.json"), Invalid, std::string(".hidden.json")})
            std::ofstream(root_ / name) << "{}";
        std::ofstream(root_ / "sub folder" / "inner.json") << "{}";
        // A symbolic link may be made without its target; nothing ever creates "missing-target".
        fs::create_symlink(root_ / "missing-target", root_ / "dangling.json");
        harness_.draw = [this] { dialog_.draw(); };
    }

    // Fills in root_ only when no directory is given. The completion stores its path in result_,
    // and the frames draw the dialog before a test looks up its controls.
    void present(ui::FileDialogOptions o) {
        if (o.directory.empty()) o.directory = root_;
        dialog_.present(std::move(o), [this](std::optional<fs::path> path) { result_ = std::move(path); });
        harness_.frames(2);
    }

    // Gives a copy of the control's record, or nothing when the table has no such id; tests use
    // the empty answer to check that a control is not shown.
    std::optional<ui::ControlRecord> control(const std::string& id) {
        ui::ControlRecord record;
        if (!ui::ControlTable::shared().find(id, &record)) return std::nullopt;
        return record;
    }

    void click(const std::string& id) {
        const auto record = control(id);
        // A failed ASSERT leaves only this helper; the calling test goes on with nothing clicked.
        ASSERT_TRUE(record) << id;
        const ui::Vec2 c = record->rect.center();
        harness_.click(ImVec2(c.x, c.y));
        harness_.frame();  // what the click changed shows in the next frame
    }

    // Picks the entries by the prefix of their ids but returns their texts. Being a set, it says
    // nothing about the order in which the dialog lists them.
    std::set<std::string> listed() {
        std::set<std::string> names;
        for (const auto& r : ui::ControlTable::shared().controls("harness"))
            if (r.id.rfind("fileDialog.entry.", 0) == 0) names.insert(r.text);
        return names;
    }

    fs::path root_;
    ImGuiHarness harness_{ImGuiHarness::FrontEnd{}, ImVec2(800, 600), ImVec2(800, 600)};
    ui::FileDialog dialog_;
    // The outer optional tells whether the completion ran, the inner one whether a path was
    // chosen: a cancelled dialog leaves the outer one set and the inner one empty.
    std::optional<std::optional<fs::path>> result_;  // set once the completion ran
};

}  // namespace

TEST_F(FileDialogTest, OpenListsFoldersAndFilesOfTheAllowedTypes) {
    present(options(FileDialogMode::open, {"json"}));
    // "json" also admits C.JSON, so case does not count. b.txt has another type and .hidden.json
    // starts with a dot, so both are left out.
    EXPECT_EQ(listed(), (std::set<std::string>{"sub folder", "a.json", "C.JSON", Quoted, "-dash.json", Invalid,
                                               "dangling.json"}));
    // The link that leads nowhere is listed but cannot be chosen.
    const auto dangling = control("fileDialog.entry.dangling.json");
    ASSERT_TRUE(dangling);
    EXPECT_FALSE(dangling->enabled);
    click("fileDialog.entry.dangling.json");
    EXPECT_FALSE(control("fileDialog.confirm")->enabled);

    for (const std::string& name : {Quoted, Invalid, std::string("-dash.json")}) {
        // Without the reset, the path of the pass before would satisfy the check that the
        // completion ran.
        result_.reset();
        present(options(FileDialogMode::open, {"json"}));
        click("fileDialog.entry." + name);
        click("fileDialog.confirm");
        ASSERT_TRUE(result_) << name;
        EXPECT_EQ(*result_, root_ / name);
        EXPECT_FALSE(dialog_.isOpen());
    }
}

TEST_F(FileDialogTest, OpenOffersNoFifoNamedLikeAWorkspaceNorALinkToOne) {
    // Opening a FIFO to read waits for a writer, so a matching extension alone must not get it
    // listed.
    ASSERT_EQ(::mkfifo((root_ / "workspace.json").c_str(), 0600), 0);
    // The link's own name ends in .json too; only following it shows that it leads to a pipe.
    fs::create_symlink(root_ / "workspace.json", root_ / "link to pipe.json");
    present(options(FileDialogMode::open, {"json"}));
    const auto names = listed();
    // An ordinary file must be there, or an empty listing would pass the two checks below.
    EXPECT_TRUE(names.count("a.json"));
    EXPECT_FALSE(names.count("workspace.json"));
    EXPECT_FALSE(names.count("link to pipe.json"));
}

TEST_F(FileDialogTest, OpenEntersAFolderAndGoesBackUp) {
    present(options(FileDialogMode::open, {"json"}));
    click("fileDialog.entry.sub folder");
    // With a folder selected, confirming in open mode enters it; the completion does not run and
    // the dialog stays open.
    click("fileDialog.confirm");
    EXPECT_EQ(dialog_.directory(), root_ / "sub folder");
    EXPECT_EQ(listed(), (std::set<std::string>{"inner.json"}));
    EXPECT_FALSE(result_);

    click("fileDialog.up");
    EXPECT_EQ(dialog_.directory(), root_);

    click("fileDialog.cancel");
    ASSERT_TRUE(result_);
    EXPECT_FALSE(*result_);
}

TEST_F(FileDialogTest, SaveAsksBeforeReplacing) {
    auto save = options(FileDialogMode::save, {"json"});
    // The name lacks its type: "a" becomes "a.json", which SetUp made, and so the dialog has to
    // ask.
    save.suggestedName = "a";
    present(save);
    click("fileDialog.confirm");
    ASSERT_TRUE(control("fileDialog.replace"));
    EXPECT_FALSE(result_);

    click("fileDialog.keep");
    EXPECT_FALSE(control("fileDialog.replace"));
    EXPECT_TRUE(dialog_.isOpen());

    // Keeping the old file settled only that one question, so confirming again has to ask again
    // before Replace can be clicked.
    click("fileDialog.confirm");
    click("fileDialog.replace");
    ASSERT_TRUE(result_);
    EXPECT_EQ(*result_, root_ / "a.json");
}

TEST_F(FileDialogTest, SaveTakesATypedNameWithItsType) {
    present(options(FileDialogMode::save, {"json"}));
    // The click gives the name field the keyboard; the typed text and Enter go there.
    click("fileDialog.name");
    harness_.type("new $(x) 'one'");
    harness_.pressKey(ImGuiKey_Enter);
    harness_.frame();
    ASSERT_TRUE(result_);
    EXPECT_EQ(*result_, root_ / "new $(x) 'one'.json");

    // A name with a slash or no name is refused in the dialog.
    result_.reset();
    auto escape = options(FileDialogMode::save, {"json"});
    // Joined to root_, this name would lead to a file one level above the folder shown.
    escape.suggestedName = "../escape";
    present(escape);
    click("fileDialog.confirm");
    EXPECT_FALSE(result_);
    EXPECT_TRUE(dialog_.isOpen());
    EXPECT_TRUE(harness_.showsText("A name cannot contain \"/\"."));
}

TEST_F(FileDialogTest, FolderModeChoosesAFolder) {
    auto folder = options(FileDialogMode::folder);
    folder.prompt = "Save Screenshots Here";
    folder.canCreateDirectories = true;
    present(folder);
    // Plain files are left out in folder mode, while the link that leads nowhere is still listed.
    EXPECT_EQ(listed(), (std::set<std::string>{"sub folder", "dangling.json"}));
    EXPECT_EQ(control("fileDialog.confirm")->text, "Save Screenshots Here");

    // New Folder asks for the name first, offering a free one; Escape gives up without closing
    // the dialog, a name taken or with a slash is refused, Enter makes the folder and selects it.
    click("fileDialog.newFolder");
    EXPECT_EQ(control("fileDialog.folderName")->text, "untitled folder");
    // Offering the name must not make the folder yet, or giving up with Escape would leave it
    // behind.
    EXPECT_FALSE(fs::exists(root_ / "untitled folder"));
    harness_.pressKey(ImGuiKey_Escape);
    EXPECT_FALSE(control("fileDialog.folderName"));
    EXPECT_TRUE(dialog_.isOpen());
    click("fileDialog.newFolder");
    // Replaces the whole text of the field: Ctrl+A selects what is there, so the typing overwrites
    // it instead of adding to the offered or refused name. Ctrl is let go before typing, because
    // ImGui's text field takes no characters while it is held.
    const auto typeName = [&](const std::string& name) {
        click("fileDialog.folderName");
        harness_.io().KeyCtrl = true;
        harness_.pressKey(ImGuiKey_A);
        harness_.io().KeyCtrl = false;
        harness_.type(name);
    };
    typeName("sub folder");
    click("fileDialog.createFolder");
    EXPECT_TRUE(harness_.showsText("\"sub folder\" already exists.")) << harness_.renderedText();
    typeName("Evening/Set");
    click("fileDialog.createFolder");
    EXPECT_TRUE(harness_.showsText("A name cannot contain \"/\".")) << harness_.renderedText();
    typeName("Evening Set");
    harness_.pressKey(ImGuiKey_Enter);
    harness_.frame();
    EXPECT_TRUE(fs::is_directory(root_ / "Evening Set"));
    // The new folder is already selected here, so an Enter that also reached the dialog would
    // choose it at once; the checks below rule that out.
    EXPECT_TRUE(control("fileDialog.entry.Evening Set")->selected);
    EXPECT_TRUE(dialog_.isOpen()) << "Enter made the folder and chose nothing";
    EXPECT_FALSE(result_);

    click("fileDialog.entry.sub folder");
    click("fileDialog.confirm");
    ASSERT_TRUE(result_);
    EXPECT_EQ(*result_, root_ / "sub folder");

    // Nothing selected: the folder shown. Presented without a folder, the dialog starts where it
    // was last.
    result_.reset();
    // Calls the dialog directly, since the present() helper would fill in root_ and hide where the
    // dialog starts by itself. "sub folder" was chosen before but not entered, so the folder last
    // shown is root_.
    dialog_.present(options(FileDialogMode::folder), [this](std::optional<fs::path> path) { result_ = std::move(path); });
    harness_.frames(2);
    EXPECT_EQ(dialog_.directory(), root_);
    click("fileDialog.confirm");
    ASSERT_TRUE(result_);
    EXPECT_EQ(*result_, root_);
}

TEST_F(FileDialogTest, EscapeCancels) {
    present(options(FileDialogMode::open));
    harness_.pressKey(ImGuiKey_Escape);
    ASSERT_TRUE(result_);
    EXPECT_FALSE(*result_);
    // Further frames are drawn without the dialog, after which its controls must be gone from the
    // table.
    harness_.frames(2);
    EXPECT_FALSE(control("fileDialog.cancel"));
}
