// The layout state: its section with the values at creation, the strict key-by-key load, and the
// output size with its notifications.
#include "engine/persistence/LayoutStateService.h"
#include "tests/engine/persistence/PersistenceTestSupport.h"

using namespace persistence_test;

namespace {

// The section of a service that was never changed.
const json DefaultSection = json::parse(R"({
    "OutputWindowUpdatesAutomatically": true, "abletonBPMEnabled": false, "actionBarExpanded": true,
    "allParametersInStageMode": true, "colorHistory": [[0.0, 0.0, 0.0, 0.0]], "flowEnabled": true,
    "helpEnabled": true, "libraryPath": "", "midiEnabled": false, "oscillationEnabled": true,
    "portrait": false, "resolution": 3, "showAudioSettings": false, "stageModeEnabled": false,
    "welcomeScreenEnabled": false})");

// Every flag flipped from its default, another preset and a two-colour history.
const json ChangedSection = json::parse(R"({
    "OutputWindowUpdatesAutomatically": false, "abletonBPMEnabled": true, "actionBarExpanded": false,
    "allParametersInStageMode": false, "colorHistory": [[1, 0.5, 0.25, 1], [0, 0, 1, 0.5]],
    "flowEnabled": false, "helpEnabled": false, "libraryPath": "", "midiEnabled": true,
    "oscillationEnabled": false, "portrait": true, "resolution": 5, "showAudioSettings": true,
    "stageModeEnabled": true, "welcomeScreenEnabled": true})");

// Runs each test on the shared layout service, put back to the default section first, with a live
// subscription that counts its notifications.
class LayoutStateServiceTest : public ConfigFixture {
protected:
    void SetUp() override {
        ConfigFixture::SetUp();
        layout->loadConfig(DefaultSection);
        // Set by hand because loading a section does not read this key back.
        layout->stageModeEnabled = false;
        // Reset last: the subscription is already live, and the load above applies a valid
        // resolution, which notifies.
        notifications = 0;
    }
    void TearDown() override {
        layout->loadConfig(DefaultSection);
        ConfigFixture::TearDown();
    }
    LayoutStateService* layout = LayoutStateService::getInstance();
    int notifications = 0;
    // Members are built in the order they are declared, so layout is set before it is used here.
    // The subscription is destroyed first and ends before the counter it writes to is gone.
    observable::unique_subscription subscription = layout->subscribe([this] { ++notifications; });
};

TEST_F(LayoutStateServiceTest, SectionOfAnUnchangedServiceListsEveryKeyWithItsDefault) {
    EXPECT_EQ(layout->config(), DefaultSection);
    EXPECT_EQ(layout->outputWidth(), 1280.0f);
    EXPECT_EQ(layout->outputHeight(), 720.0f);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix: an
    // indent of four spaces and keys in byte order, where the capital O comes before the
    // lower-case names.
    EXPECT_EQ(ConfigService::configText(layout->config()).rfind("{\n    \"OutputWindowUpdatesAutomatically\": true,", 0),
              0u);
}

TEST_F(LayoutStateServiceTest, LoadAppliesEveryKeyButStageMode) {
    layout->loadConfig(ChangedSection);
    json expected = ChangedSection;
    expected["stageModeEnabled"] = false;  // written, never read back
    EXPECT_EQ(layout->config(), expected);
    EXPECT_EQ(layout->outputWidth(), 2560.0f);
    EXPECT_EQ(layout->outputHeight(), 1440.0f);
    // Thirteen keys besides the resolution are loaded, yet there is one notification, which
    // belongs to the output size.
    EXPECT_EQ(notifications, 1);
}

TEST_F(LayoutStateServiceTest, MissingOrMistypedKeyEndsTheLoadThere) {
    struct Case {
        const char* name;
        std::function<void(json&)> edit;
        const char* lastAppliedKey;  // keys after it keep their current values
    };
    // Each case breaks one key. With "helpEnabled" as a string, the seven keys before it in the
    // load order take their new values, while it and the six after it keep the defaults. A colour
    // of three numbers leaves the whole history as it was, although the first colour is valid.
    const Case cases[] = {
        {"no libraryPath", [](json& s) { s.erase("libraryPath"); }, "showAudioSettings"},
        {"three-number colour", [](json& s) { s["colorHistory"][1] = {0, 0, 1}; }, "welcomeScreenEnabled"},
        {"string flag", [](json& s) { s["helpEnabled"] = "yes"; }, "allParametersInStageMode"},
    };
    // The order in which the service reads the keys, which differs from the sorted order of the
    // written section. It decides what a broken section leaves applied, so moving a read in the
    // service means moving the key here.
    const std::vector<std::string> loadOrder = {"showAudioSettings", "libraryPath", "midiEnabled",
                                                "oscillationEnabled", "portrait", "OutputWindowUpdatesAutomatically",
                                                "allParametersInStageMode", "helpEnabled", "welcomeScreenEnabled",
                                                "colorHistory", "resolution", "abletonBPMEnabled",
                                                "actionBarExpanded", "flowEnabled"};
    for (const Case& c : cases) {
        // The case before ended half applied, so the defaults are loaded again.
        layout->loadConfig(DefaultSection);
        json section = ChangedSection;
        c.edit(section);
        // json::exception is the common base of the errors for a missing key and for a wrong type,
        // so one check serves all the cases.
        EXPECT_THROW(layout->loadConfig(section), json::exception) << c.name;
        json now = layout->config();
        bool applied = true;
        for (const std::string& key : loadOrder) {
            const json& expected = applied ? ChangedSection[key] : DefaultSection[key];
            EXPECT_EQ(now[key], expected) << c.name << ": " << key;
            // Cleared after the comparison, so the last applied key itself is still held to the
            // changed value. The libraryPath entry is empty in both sections and cannot show a
            // difference.
            if (key == c.lastAppliedKey) applied = false;
        }
    }
}

TEST_F(LayoutStateServiceTest, OptionalAndIgnoredValuesLetTheLoadGoOn) {
    json section = ChangedSection;
    section.erase("oscillationEnabled");  // keeps the current flag
    section["resolution"] = 9;            // out of range: ignored
    layout->loadConfig(section);
    // The changed section would have set this to false; true is the current value that the missing
    // key left alone.
    EXPECT_TRUE(layout->oscillationEnabled);
    EXPECT_TRUE(layout->portrait);
    EXPECT_EQ(layout->resolution(), 3);
    // An ignored resolution sends no notification, even though other keys of the section did
    // change.
    EXPECT_EQ(notifications, 0);
    // This key is read last, so its new value shows that the load ran to the end past the ignored
    // resolution.
    EXPECT_TRUE(layout->flowEnabled == false);

    section["resolution"] = 1.9;  // a fractional index is cut toward zero
    layout->loadConfig(section);
    EXPECT_EQ(layout->resolution(), 1);
    EXPECT_EQ(layout->outputWidth(), 640.0f);
}

TEST_F(LayoutStateServiceTest, ResolutionPresetsAndCustomSizes) {
    layout->setResolution(7);
    layout->setResolution(-1);
    EXPECT_EQ(notifications, 0);
    // A preset out of range leaves the current one in place and is not clamped to the nearest.
    EXPECT_EQ(layout->resolution(), 3);

    layout->setResolution(3);  // the same preset again still notifies
    EXPECT_EQ(notifications, 1);
    layout->setResolution(0);
    EXPECT_EQ(layout->outputSize(), std::make_pair(426.0f, 240.0f));

    layout->setCustomResolution(1000, 500);
    // One notification each for preset 3, preset 0 and the custom size.
    EXPECT_EQ(notifications, 3);
    EXPECT_EQ(layout->outputSize(), std::make_pair(1000.0f, 500.0f));
    // A custom size leaves the preset index alone, and the section stores just that index. Saved
    // now and loaded later, the output would be 426 by 240 again, not 1000 by 500.
    EXPECT_EQ(layout->resolution(), 0);
    EXPECT_EQ(layout->config()["resolution"], 0);

    subscription.unsubscribe();
    layout->setResolution(4);
    // The change to preset 4 goes uncounted, so the total stays at three after unsubscribing.
    EXPECT_EQ(notifications, 3);
}

TEST_F(LayoutStateServiceTest, ColourHistoryKeepsRepeats) {
    layout->addColorToHistory({0.2f, 0.4f, 0.6f, 1});
    layout->addColorToHistory({0.2f, 0.4f, 0.6f, 1});
    json history = layout->config()["colorHistory"];
    // The default history already holds one colour, and the two additions go behind it at
    // positions 1 and 2.
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[1], history[2]);
}

}  // namespace
