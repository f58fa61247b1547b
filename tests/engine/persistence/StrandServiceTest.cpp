// The saved-strands service: the folder scan and its rules, the "strands" section keyed by id,
// and removal, renaming and deletion that act only on files of the strands folder.
#include "engine/persistence/StrandService.h"
#include "tests/engine/persistence/PersistenceTestSupport.h"

using namespace persistence_test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// A minimal strand document. The scan lists such a file for its "configType"; the empty "shaders"
// object plays no part, as s1-c.json in the first test has one without a type and is left out.
const std::string StrandDocument = R"({"configType": "strand", "shaders": {}})";

// Fixture over the process-wide StrandService. Records live in that singleton rather than in the
// fixture, so tests work in fresh folders or with names of their own prefix (s1-, s2- and so on)
// and look up their own records instead of counting the service's whole list. A subscription
// counts the service's notifications, which lets a test tell a real change from a refused one.
class StrandServiceTest : public ConfigFixture {
protected:
    void SetUp() override {
        ConfigFixture::SetUp();
        fs::create_directories(strandsFolder);
        // The callback captures `this`, while the service it is registered with outlives the
        // fixture, so TearDown must end the subscription.
        subscription = strands->subject.subscribe([this] { ++notifications; });
    }
    void TearDown() override {
        // Ends before the base class tears down, so that nothing the teardown triggers can reach
        // the counter.
        subscription.unsubscribe();
        ConfigFixture::TearDown();
    }

    // The listed record (strands or templates) whose path is `path`, if any.
    std::shared_ptr<AvailableStrand> listed(const fs::path& path) {
        // `auto` makes a copy, so appending the templates below leaves the service's own list as
        // it was.
        auto all = strands->availableStrands();
        auto templates = strands->availableTemplates();
        all.insert(all.end(), templates.begin(), templates.end());
        // Compares the path as text, without normalising it: the caller must spell the path just
        // as the record does, or gets nullptr for a file that is listed.
        for (auto& strand : all)
            if (strand->path == path.string()) return strand;
        return nullptr;
    }
    // A strand file in the strands folder, registered as a saved strand is.
    std::shared_ptr<AvailableStrand> registered(const std::string& name) {
        // The record's name and the file's stem agree here, as they do for a scanned file.
        fs::path path = strandsFolder / (name + ".json");
        writeFile(path, StrandDocument);
        auto strand = std::make_shared<AvailableStrand>(name, path.string(), "");
        // The service hands back this same object for its id, so a test can compare pointers as
        // well as values.
        strands->addStrand(strand);
        return strand;
    }

    StrandService* strands = StrandService::getInstance();
    // Member initialisers run when the fixture is constructed, before SetUp, so the folder's path
    // is read before ConfigFixture::SetUp has run.
    fs::path strandsFolder = ConfigService::strandsFolderPath();
    int notifications = 0;
    observable::unique_subscription subscription;
};

TEST_F(StrandServiceTest, ScanListsStrandAndConfigurationFilesAndSkipsEverythingElse) {
    fs::path folder = freshFolder("scan");
    writeFile(folder / "s1-a.json", R"({"configType": "strand", "preview": "/p/a.png"})");
    // Not skipped: ".json" inside the name is enough. Just the last extension is cut off, so the
    // strand is called "s1-a.json".
    writeFile(folder / "s1-a.json.bak", StrandDocument);
    writeFile(folder / "s1-b.JSON", StrandDocument);
    writeFile(folder / "s1-c.json", R"({"shaders": {}})");
    // A "full" configuration is listed too. Its preview is a number rather than text, which must
    // leave the picture path empty and not end the scan.
    writeFile(folder / "s1-d.json", R"({"configType": "full", "preview": 5})");
    writeFile(folder / "s1-e.json", "");
    writeFile(folder / "s1-f.json", "{ not json");
    writeFile(folder / "s1-g.json", R"([{"configType": "strand"}])");
    // Reading stops at the end of the first JSON value, so the words after it do not make the file
    // malformed.
    writeFile(folder / "s1-h.json", StrandDocument + " trailing text is not read");
    // A folder with a matching name must be passed over, since it cannot be read as a document.
    fs::create_directories(folder / "s1-i.json");
    Fifo fifo(folder / "s1-j.json");  // opening it for reading would wait for a writer

    // GoogleTest holds one stdout capture at a time, so each capture is closed by
    // GetCapturedStdout before another begins.
    testing::internal::CaptureStdout();
    strands->scanFolder(folder.string(), strands->savedStrands);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(fifo.rescued());

    // One unreadable or empty file does not hide the files after it.
    EXPECT_THAT(printed, HasSubstr("JSON file for " + (folder / "s1-e.json").string() + " is empty.\n"));
    EXPECT_THAT(printed, HasSubstr("Could not load JSON file for " + (folder / "s1-f.json").string() + ".\n"));
    struct Expected {
        const char* file;
        const char* name;  // nullptr: not listed
        const char* imagePath;
    };
    // Every file written above has a row, including those left out. The uppercase ".JSON" is not
    // listed, so the match on the extension minds its case. Four rows carry a name: s1-a,
    // s1-a.json, s1-d and s1-h.
    const Expected expected[] = {
        {"s1-a.json", "s1-a", "/p/a.png"}, {"s1-a.json.bak", "s1-a.json", ""}, {"s1-b.JSON", nullptr, ""},
        {"s1-c.json", nullptr, ""},        {"s1-d.json", "s1-d", ""},          {"s1-e.json", nullptr, ""},
        {"s1-f.json", nullptr, ""},        {"s1-g.json", nullptr, ""},         {"s1-h.json", "s1-h", ""},
        {"s1-i.json", nullptr, ""},        {"s1-j.json", nullptr, ""},
    };
    // Counted from the table and compared with the notifications below: four listed files must
    // give exactly four, so a skipped file may not notify.
    int listedCount = 0;
    for (const Expected& e : expected) {
        auto strand = listed(folder / e.file);
        if (!e.name) {
            EXPECT_FALSE(strand) << e.file;
            continue;
        }
        ++listedCount;
        // Ends the test on a null record, because the lines below dereference it.
        ASSERT_TRUE(strand) << e.file;
        EXPECT_EQ(strand->name, e.name);
        EXPECT_EQ(strand->imagePath, e.imagePath);
        // None of these files holds an id, so the scan has to give each record one.
        EXPECT_EQ(strand->id.size(), 36u);
    }
    EXPECT_EQ(notifications, listedCount);

    // A rescan lists no file twice.
    strands->scanFolder(folder.string(), strands->savedStrands);
    // The count is still four: files already listed are recognised and cause no notification, so
    // observers do no work for an unchanged folder.
    EXPECT_EQ(notifications, listedCount);
}

TEST_F(StrandServiceTest, TemplateNameHidesASavedFileOfTheSameName) {
    fs::path templates = freshFolder("templates");
    fs::path saved = freshFolder("saved");
    writeFile(templates / "s2-intro.json", StrandDocument);
    writeFile(saved / "s2-intro.json", StrandDocument);
    // Templates go first because the name that is listed first wins. The second scan then finds
    // "s2-intro" taken and prints a line instead of adding the saved file, although its path is
    // different.
    strands->scanFolder(templates.string(), strands->templateStrands);
    testing::internal::CaptureStdout();
    strands->scanFolder(saved.string(), strands->savedStrands);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Adding Strand s2-intro which already exists\n");
    ASSERT_TRUE(listed(templates / "s2-intro.json"));
    EXPECT_TRUE(strands->isTemplate(listed(templates / "s2-intro.json")->id));
    EXPECT_FALSE(listed(saved / "s2-intro.json"));

    strands->scanFolder(freshFolder("empty").string(), strands->savedStrands);
    // The one notification came from the template. Neither the refused file nor the empty folder
    // added another.
    EXPECT_EQ(notifications, 1);
}

TEST_F(StrandServiceTest, RegisteredStrandsFileIsListedOnceUnderItsRegisteredId) {
    auto strand = registered("s3-once");
    // The scan meets a file whose path is already registered. It must keep the existing record: a
    // second one would carry a new id and break references to the first.
    strands->scanFolder(strandsFolder.string(), strands->savedStrands);
    int count = 0;
    for (auto& s : strands->availableStrands())
        if (s->path == strand->path) ++count;
    EXPECT_EQ(count, 1);
    // Compares shared pointers, so an equal copy under the same id would not pass.
    EXPECT_EQ(strands->getStrand(strand->id), strand);
}

TEST_F(StrandServiceTest, SectionIsKeyedByIdSoStrandsOfTheSameNameSurviveARestart) {
    auto first = registered("s4-same");
    fs::path otherFile = strandsFolder / "elsewhere" / "s4-same.json";
    writeFile(otherFile, StrandDocument);
    auto second = std::make_shared<AvailableStrand>("s4-same", otherFile.string(), "/img.png");
    strands->addStrand(second);
    // Both records have the name "s4-same". Keyed by name, the second would overwrite the first
    // and one strand would be lost on saving.
    json section = strands->config();
    ASSERT_TRUE(section.contains(first->id));
    ASSERT_TRUE(section.contains(second->id));
    // Compares the entire entry, so a field added to or dropped from the saved form shows up here.
    EXPECT_EQ(section[second->id],
              (json{{"name", "s4-same"}, {"path", otherFile.string()}, {"id", second->id}, {"imagePath", "/img.png"}}));

    // Both records must go before the load. A file that is still registered is not registered
    // again, and the checks at the end would then find the old records and prove nothing about
    // loading.
    strands->removeStrand(first->id);
    strands->removeStrand(second->id);
    // Files written before the section was keyed by id are keyed by name: keys are not read.
    json old = json::object();
    // The keys have nothing to do with the ids, yet both strands must be found by the id inside
    // their entry.
    old["s4-same"] = section[first->id];
    old["other key"] = section[second->id];
    strands->loadConfig(old);
    EXPECT_EQ(strands->getStrand(first->id)->name, "s4-same");
    EXPECT_EQ(strands->getStrand(second->id)->imagePath, "/img.png");
}

TEST_F(StrandServiceTest, SectionLoadRegistersEachFileOnce) {
    fs::path path = strandsFolder / "s9-twice.json";
    writeFile(path, StrandDocument);
    // The same file under two entries, once through a path with a parent reference.
    json section = json::object();
    // Entries are visited with "a" before "b", so "id-first" takes the file and "id-second" is the
    // duplicate to be dropped.
    section["a"] = {{"name", "twice"}, {"path", path.string()}, {"id", "id-first"}, {"imagePath", ""}};
    section["b"] = {{"name", "twice"},
                    {"path", (strandsFolder / "elsewhere" / ".." / "s9-twice.json").string()},
                    {"id", "id-second"},
                    {"imagePath", ""}};
    // The folder has to exist for "elsewhere/.." to resolve on disk. Without it the second entry
    // could be dropped as a file that does not exist, and the duplicate check would go untested.
    fs::create_directories(strandsFolder / "elsewhere");
    testing::internal::CaptureStdout();
    strands->loadConfig(section);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(strands->getStrand("id-first"));
    EXPECT_FALSE(strands->getStrand("id-second"));
    // Takes the record out of the shared service again.
    strands->removeStrand("id-first");
}

TEST_F(StrandServiceTest, SectionLoadSkipsMissingFilesAndStopsAtAMalformedEntry) {
    json section = json::object();
    // A strand whose file is gone costs one printed line and is skipped; loading goes on without
    // an exception.
    section["a"] = {{"name", "gone"}, {"path", "/no/such/strand.json"}, {"id", "id-gone"}, {"imagePath", ""}};
    testing::internal::CaptureStdout();
    strands->loadConfig(section);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Strand file /no/such/strand.json does not exist\n");
    EXPECT_FALSE(strands->getStrand("id-gone"));

    // This entry has no "path". Unlike a file that is gone, a malformed entry raises the JSON
    // library's exception to the caller. Entry "a" comes first and prints its line again, hence
    // the capture.
    section["b"] = {{"name", "bad"}, {"id", "id-bad"}, {"imagePath", ""}};
    testing::internal::CaptureStdout();
    EXPECT_THROW(strands->loadConfig(section), json::exception);
    testing::internal::GetCapturedStdout();
    // A null section, as when the configuration has no strands yet, must load without an
    // exception.
    strands->loadConfig(nullptr);
}

TEST_F(StrandServiceTest, RemovedScannedStrandIsNotListedAgainByARescan) {
    fs::path folder = freshFolder("remove");
    writeFile(folder / "s5-gone.json", StrandDocument);
    strands->scanFolder(folder.string(), strands->savedStrands);
    auto strand = listed(folder / "s5-gone.json");
    ASSERT_TRUE(strand);
    // Dropping the record alone would not do: with the file still in the folder, the next scan
    // would take its path for a new one and list it again under another id.
    strands->removeStrand(strand->id);
    strands->scanFolder(folder.string(), strands->savedStrands);
    EXPECT_FALSE(listed(folder / "s5-gone.json"));

    testing::internal::CaptureStdout();
    // An unknown id is no error for the caller; it prints a line and changes nothing.
    strands->removeStrand("no-such-id");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Tried to remove Strand no-such-id, but it doesn't exist\n");
}

TEST_F(StrandServiceTest, RenameRefusesNamesThatAreNotOnePlainFileName) {
    auto strand = registered("s6-keep");
    // The string with the zero byte needs its length of 8 spelled out; built from the bare literal
    // it would end at "nul", a plain name. "x..y" is refused as well, though it names no parent
    // folder.
    const std::string names[] = {"", "a/b", ".", "..", "../escape", "x..y", std::string("nul\0byte", 8), "/abs"};
    for (const std::string& name : names) {
        // Registering the strand has already notified, and each refused name must be seen to add
        // nothing.
        notifications = 0;
        testing::internal::CaptureStdout();
        strands->renameStrand(strand->id, name);
        EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Failed to rename Strand file: "));
        // A refusal leaves the record and the file together: the path is unchanged and still
        // exists.
        EXPECT_EQ(strands->getStrand(strand->id)->path, strand->path);
        EXPECT_TRUE(fs::exists(strand->path));
        EXPECT_EQ(notifications, 0);
    }
}

TEST_F(StrandServiceTest, RenameMovesTheFileButNeverOverAnotherFile) {
    auto strand = registered("s7-old");
    auto other = registered("s7-taken");
    const std::string otherText = R"({"configType": "strand", "mine": true})";
    // Gives the occupied file a text of its own, so that being overwritten by the other strand
    // could not go unseen.
    writeFile(other->path, otherText);

    testing::internal::CaptureStdout();
    strands->renameStrand(strand->id, "s7-taken");
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Failed to rename Strand file: "));
    EXPECT_EQ(readFile(other->path), otherText);
    EXPECT_TRUE(fs::exists(strand->path));

    notifications = 0;
    // Spaces are allowed. The file takes the new name plus ".json" in the same folder, and the id
    // stays, so the strand is still found by it.
    strands->renameStrand(strand->id, "s7 new name");
    auto renamed = strands->getStrand(strand->id);
    EXPECT_EQ(renamed->name, "s7 new name");
    EXPECT_EQ(renamed->path, (strandsFolder / "s7 new name.json").string());
    EXPECT_TRUE(fs::exists(renamed->path));
    // `strand` still holds the old path after the rename: the service puts a new record in its
    // place and does not alter the one handed out earlier. Callers that need the current path must
    // ask by id again.
    EXPECT_FALSE(fs::exists(strand->path));
    EXPECT_EQ(notifications, 1);

    // A strand whose file is gone changes only its record.
    fs::remove(renamed->path);
    strands->renameStrand(strand->id, "s7 again");
    EXPECT_EQ(strands->getStrand(strand->id)->name, "s7 again");
    // The record gets its new name and path, but no file is created to match.
    EXPECT_FALSE(fs::exists(strands->getStrand(strand->id)->path));
}

TEST_F(StrandServiceTest, TemplatesAndFilesOutsideTheStrandsFolderAreNeverRenamedOrDeleted) {
    fs::path templates = freshFolder("templates");
    writeFile(templates / "s8-template.json", StrandDocument);
    strands->scanFolder(templates.string(), strands->templateStrands);
    auto strandTemplate = listed(templates / "s8-template.json");
    ASSERT_TRUE(strandTemplate);

    fs::path outside = freshFolder("outside") / "precious.json";
    writeFile(outside, StrandDocument);
    // The picture path is the same outside file, so neither removing the strand's document nor
    // removing its picture may touch it.
    auto foreign = std::make_shared<AvailableStrand>("s8-foreign", outside.string(), outside.string());
    strands->addStrand(foreign);

    testing::internal::CaptureStdout();
    // The results are checked together at the end: a template keeps both file and entry, while a
    // foreign strand loses its entry on deletion.
    strands->renameStrand(strandTemplate->id, "s8-renamed");
    strands->renameStrand(foreign->id, "s8-renamed");
    strands->deleteStrand(strandTemplate->id);
    strands->deleteStrand(foreign->id);
    testing::internal::GetCapturedStdout();

    EXPECT_TRUE(fs::exists(templates / "s8-template.json"));
    EXPECT_TRUE(strands->getStrand(strandTemplate->id));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_FALSE(strands->getStrand(foreign->id));  // the entry goes, the file stays
}

TEST_F(StrandServiceTest, DeleteRemovesFilesInsideTheStrandsFolderOnly) {
    auto strand = registered("s9-delete");
    fs::path target = freshFolder("target") / "kept.json";
    writeFile(target, StrandDocument);
    fs::path link = strandsFolder / "s9-link.json";
    // The link lies inside the strands folder but leads out of it, so a check of the link's own
    // location passes. Deletion must not follow it to the target.
    fs::create_symlink(target, link);
    auto linked = std::make_shared<AvailableStrand>("s9-link", link.string(), "");
    strands->addStrand(linked);

    testing::internal::CaptureStdout();
    strands->deleteStrand(strand->id);
    strands->deleteStrand(linked->id);
    testing::internal::GetCapturedStdout();
    // The test's own pointer keeps the record alive, so its path can be read after the service has
    // dropped it.
    EXPECT_FALSE(fs::exists(strand->path));
    EXPECT_FALSE(strands->getStrand(strand->id));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_FALSE(strands->getStrand(linked->id));
}

TEST_F(StrandServiceTest, SaveObserverWritesTheConfigurationOnlyAfterSetUp) {
    fs::path file = ConfigService::defaultConfigPath();
    auto* config = ConfigService::getInstance();
    // Finishes saves that are still pending; one of them could otherwise write the file again
    // after its removal and pass for a save made by the strand.
    ASSERT_TRUE(config->flushSaves());
    fs::remove(file);
    // Adding a strand notifies, but before setup() no observer turns that into a save, so the file
    // must stay absent.
    registered("s10-before");
    ASSERT_TRUE(config->flushSaves());
    EXPECT_FALSE(fs::exists(file));
    strands->setup();
    EXPECT_TRUE(strands->isLoaded());
    // Setting up may cause a save of its own. Flushing and removing the file again leaves the next
    // strand as the cause of the file that is checked.
    ASSERT_TRUE(config->flushSaves());
    fs::remove(file);
    registered("s10-after");
    ASSERT_TRUE(config->flushSaves());
    ASSERT_TRUE(fs::exists(file));
    EXPECT_TRUE(json::parse(readFile(file))["strands"].is_object());
}

}  // namespace
