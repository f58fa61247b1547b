// The text sources: settings, drawing inside the text's box, cropping, frame buffer samples, font
// loading, threads, the typewriter's reveal, the scrolling motion and their JSON forms.
#include <atomic>
#include <cmath>
#include <thread>

#include "engine/model/ParameterService.h"
#include "engine/sources/DisplayText.h"
#include "engine/sources/ScrollingTextSource.h"
#include "engine/sources/TextSource.h"
#include "engine/sources/TypewriterTextSource.h"
#include "platform/kit/ofLog.h"
#include "tests/engine/sources/SourceTestSupport.h"

namespace {

using namespace sourcetest;

// Counts the kit's error lines of one module while it is installed.
class ErrorCounter : public ofBaseLoggerChannel {
public:
    // The name is compared whole with the origin of each log line, so it must be exactly the one
    // the class under test logs under.
    explicit ErrorCounter(std::string module) : module(std::move(module)) {}
    // Nothing is passed on to the channel it replaces, so expected errors stay out of the test
    // output. Lines below the error level and lines of other modules leave the count as it is.
    void log(ofLogLevel level, const std::string& from, const std::string&) override {
        if (level >= OF_LOG_ERROR && from == module) ++errors;
    }
    std::string module;
    int errors = 0;
};

// Builds on the shared fixture, which clears the sources before and after each test, so a test may
// leave what it adds in place.
class TextSourceTest : public SourceTest {
protected:
    // Makes a source of the given kind and registers it with the service. Kind needs a constructor
    // taking an id, a name and a DisplayText. The clock assignment is compiled for each kind, so a
    // kind needs that member even when no test gives it a clock.
    template <class Kind = TextSource>
    std::shared_ptr<Kind> addText(const std::string& id, const std::string& text, double* clock = nullptr) {
        auto source = std::make_shared<Kind>(id, "Text", std::make_shared<DisplayText>());
        source->displayText->setText(text);
        // The default size of 72 equals the full height of the test frame; 20 leaves room around
        // the glyphs.
        source->displayText->setFontSize(20);
        // The lambda holds the pointer, not the time, so a test moves the source's time by
        // changing its own variable. That variable must outlive the last update of the source.
        if (clock) source->clock = [clock] { return *clock; };
        // Text, size and clock are set before this, so whatever the service does on adding already
        // finds them.
        sources().addVideoSource(source, id, nlohmann::json(0));
        return source;
    }
};

TEST_F(TextSourceTest, NewSettingsHoldTheDefaultsAndTheEditorFonts) {
    DisplayText text;
    std::vector<std::string> names;
    for (const auto& p : text.parameters) names.push_back(p->name);
    // Comparing the vectors checks the order as well as the names, so a parameter inserted in the
    // middle fails here too.
    EXPECT_EQ(names, (std::vector<std::string>{"X", "Y", "Color", "Background Color", "Background", "Stroke Color",
                                               "Stroke Weight", "Stroke", "Font", "Edge Smoothing",
                                               "Text Antialiasing", "Crop To Text"}));
    EXPECT_EQ(text.getText(), "Sample text");
    EXPECT_EQ(text.getFontSize(), 72);
    EXPECT_FLOAT_EQ(text.xPosition->value, 0.1f);
    EXPECT_FLOAT_EQ(text.yPosition->value, 0.4f);
    EXPECT_EQ(text.color->getColor(), (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_EQ(text.backgroundColor->getColor(), (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_FALSE(text.background->boolValue);
    EXPECT_FALSE(text.stroke->boolValue);
    EXPECT_FLOAT_EQ(text.strokeWeight->value, 5.0f);
    EXPECT_EQ(text.oscillators.size(), 2u);

    // The options are the editor fonts' file names, sorted byte-wise; "Roboto" is chosen.
    const std::vector<std::string> options = text.font->getOptions();
    EXPECT_TRUE(std::is_sorted(options.begin(), options.end()));
    const auto roboto = std::find(options.begin(), options.end(), "Roboto");
    // Stops the test when the font is absent; otherwise the distance below would be the length of
    // the list and look like a valid index.
    ASSERT_NE(roboto, options.end());
    // The selection is an index into the options. It is worked out from the list because it
    // depends on which editor fonts are there.
    EXPECT_EQ(text.font->intValue.load(), roboto - options.begin());
    EXPECT_EQ(text.getFontName(), "Roboto");
    EXPECT_NE(text.getFontPath().find("Roboto.ttf"), std::string::npos);
}

TEST_F(TextSourceTest, SamplesFollowTheAntialiasingValueWithinTheDriversLimit) {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Each pair is a setting and the count wanted before the driver's limit: settings below 4 are
    // raised to 4, the others count as they are. With a limit of 8, the settings 16 and 1000 both
    // give 8.
    const std::pair<float, int> cases[] = {{0, 4}, {3, 4}, {4, 4}, {5, 5}, {8, 8}, {16, 16}, {1000, 1000}};
    for (const auto& [value, samples] : cases)
        EXPECT_EQ(textSampleCount(value), std::min(samples, static_cast<int>(maxSamples))) << value;
}

TEST_F(TextSourceTest, TextIsDrawnInsideItsBox) {
    auto source = addText("text-box", "Hi!");
    source->displayText->xPosition->setValue(0.2f);
    source->displayText->yPosition->setValue(0.6f);
    source->update();
    ASSERT_TRUE(source->font.isLoaded());
    // Positions are fractions of the output frame: 0.2 of 128 is 25.6 and 0.6 of 72 is 43.2. The
    // fractions of a pixel are kept, not rounded.
    const float drawX = Width * 0.2f;
    const float drawY = Height * 0.6f;
    EXPECT_FLOAT_EQ(source->drawPosition.first, drawX);
    EXPECT_FLOAT_EQ(source->drawPosition.second, drawY);
    // The box is measured at the draw position, so it is in frame pixels and can be compared with
    // the ink directly.
    const ofRectangle box = source->font.getStringBoundingBox("Hi!", drawX, drawY);
    // Pixels with an alpha of 16 or less are left out, so the faintest smoothing does not widen
    // the ink.
    const auto ink = inkBox(pixelsOf(source), 16);
    // An empty frame gives -1 for all four edges, and the upper limits below would accept that, so
    // the test ends here.
    ASSERT_GE(ink[0], 0) << "nothing was drawn";
    // The edge smoothing may reach a pixel or two beyond the glyphs.
    EXPECT_GE(ink[0], std::floor(box.x) - 2);
    EXPECT_GE(ink[1], std::floor(box.y) - 2);
    EXPECT_LE(ink[2], std::ceil(box.x + box.width) + 2);
    EXPECT_LE(ink[3], std::ceil(box.y + box.height) + 2);
    // It covers most of the box (which reaches to the last glyph's advance).
    EXPECT_GE(ink[2] - ink[0], static_cast<int>(box.width * 0.7f));
    EXPECT_GE(ink[3] - ink[1], static_cast<int>(box.height * 0.7f));
}

// Around the text the picture is transparent black, whatever the text's colour and with or
// without its stroke (the window shows a picture opaque: transparent pixels that kept the text's
// colour showed a sheet of it), and the text keeps its own colour where it covers the frame
// (mixers weigh the colour by the alpha).
TEST_F(TextSourceTest, AroundTheTextThePictureIsTransparentBlack) {
    for (const bool stroke : {false, true}) {
        SCOPED_TRACE(stroke ? "with its stroke" : "plain");
        // Both rounds run within one test and the first source stays registered, so each round
        // takes its own id.
        auto source = addText(stroke ? "text-clear-stroke" : "text-clear", "Hi!");
        source->displayText->color->setColor({1.0f, 0.8f, 0.2f, 1.0f});
        source->displayText->stroke->setBoolValue(stroke);
        source->update();
        const ofPixels pixels = pixelsOf(source);
        int clear = 0, coloured = 0, covered = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                const auto c = rgba(pixels, x, y);
                if (c[3] == 0) {
                    ++clear;
                    // The condition is evaluated first and adds 1 or 0, so this counts pixels, not
                    // channels: a clear pixel that kept both red and green adds one.
                    coloured += c[0] != 0 || c[1] != 0 || c[2] != 0;
                } else if (c[3] >= 64 && !stroke) {
                    // Its colour straight (not weighed by the alpha), whatever it covers.
                    ++covered;
                    // The red set is 1.0, so 255. Weighed by an alpha of 64 it would be about 64,
                    // far below the limit, so the two forms cannot be confused.
                    EXPECT_GE(c[0], 253) << x << "," << y;
                    // The green set is 0.8, and 0.8 of 255 is 204; the margin of 3 allows for
                    // rounding.
                    EXPECT_NEAR(c[1], 204, 3) << x << "," << y;
                }
            }
        // More than 4608 of the 9216 pixels must be clear, so that finding no coloured one among
        // them means something.
        EXPECT_GT(clear, Width * Height / 2);
        EXPECT_EQ(coloured, 0) << "of " << clear << " transparent pixels";
        // Pixels are counted as covered only in the round without the stroke, so the count stays 0
        // in the other.
        if (!stroke) {
            EXPECT_GT(covered, 20) << "the text is drawn";
        }
    }
}

TEST_F(TextSourceTest, CroppingSizesTheFrameToTheText) {
    auto source = addText("text-crop", "Crop");
    DisplayText& d = *source->displayText;
    d.cropToText->setBoolValue(true);
    source->update();
    const ofRectangle box = source->font.getStringBoundingBox("Crop", 0, 0);
    // The margin on each side is a pad of 1 plus 2 more pixels. A box 40.3 wide gives 41 + 2 + 4 =
    // 47.
    EXPECT_EQ(static_cast<int>(source->outputFbo->getWidth()), static_cast<int>(std::ceil(box.width)) + 2 * 1 + 4);
    EXPECT_EQ(static_cast<int>(source->outputFbo->getHeight()), static_cast<int>(std::ceil(box.height)) + 2 * 1 + 4);
    // Subtracting the box's own offset puts its left edge exactly 3 pixels into the frame, the
    // margin of one side.
    EXPECT_FLOAT_EQ(source->drawPosition.first, 3.0f - box.x);
    EXPECT_FLOAT_EQ(source->drawPosition.second, 3.0f - box.y);

    d.stroke->setBoolValue(true);  // pad 5 + 0.8 rounds up to 6
    source->update();
    // The box measured before still holds, as the stroke changes only the pad: 40.3 now gives 41 +
    // 12 + 4 = 57, and the text starts at 6 + 2 = 8.
    EXPECT_EQ(static_cast<int>(source->outputFbo->getWidth()), static_cast<int>(std::ceil(box.width)) + 2 * 6 + 4);
    EXPECT_FLOAT_EQ(source->drawPosition.first, 8.0f - box.x);

    // Cropping is still on here, so this covers the case in which there is no box to size the
    // frame by.
    d.setText("");  // no text: the output size again
    source->update();
    EXPECT_EQ(static_cast<int>(source->outputFbo->getWidth()), Width);
    EXPECT_EQ(static_cast<int>(source->outputFbo->getHeight()), Height);
}

TEST_F(TextSourceTest, AntialiasingChangesReallocateTheFrames) {
    auto source = addText("text-samples", "AA");
    source->update();
    EXPECT_EQ(source->outputFbo->getNumSamples(), textSampleCount(8.0f));
    source->displayText->textAntialiasing->setValue(5.0f);
    source->update();
    // The sample count alone may not show the change: on a driver limited to 4 samples, the
    // settings 8 and 5 both give 4.
    EXPECT_FLOAT_EQ(source->appliedAntialiasing, 5.0f);
    EXPECT_EQ(source->outputFbo->getNumSamples(), textSampleCount(5.0f));
    EXPECT_EQ(source->textFbo.getNumSamples(), textSampleCount(5.0f));
    // Kept to show that an update with nothing changed goes on using the same frame instead of
    // allocating one each time.
    const GLuint frame = source->outputFbo->getId();
    source->update();
    EXPECT_EQ(source->outputFbo->getId(), frame);
}

TEST_F(TextSourceTest, AFontThatFailsIsRetriedOnlyWhenPathOrSizeChanges) {
    auto source = addText("text-font", "Font");
    // Kept so that the channel can be put back once the errors are counted.
    auto previous = ofGetLoggerChannel();
    auto counter = std::make_shared<ErrorCounter>("ofTrueTypeFont");
    ofSetLoggerChannel(counter);
    source->displayText->font->setIntValue(99);  // no editor font: the selection leaves the path alone
    // scratchPath creates the folder but not the file, so loading from this path fails.
    source->displayText->setFont("Missing", scratchPath("missing-font.ttf"));
    for (int i = 0; i < 5; ++i) source->update();
    // Five updates give one error: a failed path and size are remembered and not tried again on
    // each frame.
    EXPECT_EQ(counter->errors, 1);
    EXPECT_FALSE(source->font.isLoaded());
    // The path is still the missing one, but the new size allows one more attempt, which brings
    // the count to 2.
    source->displayText->setFontSize(30);
    for (int i = 0; i < 3; ++i) source->update();
    EXPECT_EQ(counter->errors, 2);
    // A failed EXPECT does not leave the test, so the former channel comes back even when a count
    // above was wrong.
    ofSetLoggerChannel(previous);
    source->displayText->setFont("Roboto", FontService::getInstance()->fontPathForName("Roboto"));
    source->update();
    EXPECT_TRUE(source->font.isLoaded());
}

TEST_F(TextSourceTest, TextSettersFromAnotherThreadAreSafe) {
    auto source = addText("text-thread", "start");
    // Written by this thread while the writer reads it; a plain bool would be a data race.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; !done; ++i) {
            // The two texts differ much in length and the size runs through 18, 19 and 20, so the
            // updates meet changing glyph counts and font sizes.
            source->displayText->setText(i % 2 ? "a longer text of many glyphs" : "short");
            source->displayText->setFontSize(18 + i % 3);
        }
    });
    for (int i = 0; i < 20; ++i) source->update();
    done = true;
    // The writer uses the source and the flag by reference, so it must end before they go out of
    // scope. Destroying a thread that was not joined would also end the program.
    writer.join();
    const auto state = source->displayText->state();
    // Which text was written last depends on timing, so either one passes, but a mixture of the
    // two does not.
    EXPECT_TRUE(state.text == "short" || state.text == "a longer text of many glyphs");
}

TEST_F(TextSourceTest, CenterTextCentresTheBox) {
    auto source = addText("text-centre", "Mid");
    // The update comes first because the text is measured with the source's font, here and in the
    // expected values below.
    source->update();
    source->centerText();
    const ofRectangle box = source->font.getStringBoundingBox("Mid", 0, 0);
    // Half the free width, less the box's own offset, as a fraction of the frame. A box 40 wide
    // with x 1 gives 44 - 1 = 43, and 43 / 128 is about 0.336.
    EXPECT_FLOAT_EQ(source->displayText->xPosition->value, ((Width - box.width) * 0.5f - box.x) / Width);
    // The vertical offset counts just as much, as y places the baseline and not the top: a box 16
    // high with y -15 gives 28 + 15 = 43, and 43 / 72 is about 0.597.
    EXPECT_FLOAT_EQ(source->displayText->yPosition->value, ((Height - box.height) * 0.5f - box.y) / Height);
}

// Kept in sorted order, because the JSON object yields its keys sorted and the lists are compared
// element by element. A new key must go in at its sorted place.
const std::vector<std::string> TextKeys = {
    "backgroundColor", "backgroundEnabled", "color",      "cropToText", "displayTextSettings", "displayX",
    "displayY",        "edgeSoftness",      "fontName",   "fontSelector", "fontSize",          "id",
    "settings",        "sourceName",        "strokeColor", "strokeEnabled", "text",           "textSmoothing",
    "videoSourceType", "x",                 "y"};

// The list is taken by value, so the shared one is left unchanged. Sorting after the additions
// moves "hold", for example, between "fontSize" and "id".
std::vector<std::string> withKeys(std::vector<std::string> keys, std::initializer_list<const char*> more) {
    for (const char* key : more) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

TEST_F(TextSourceTest, JsonRoundTripsOfTheThreeKindsWithTheExactKeys) {
    auto text = addText("json-text", "Hello");
    text->displayText->stroke->setBoolValue(true);
    text->displayText->color->setColor({1, 0, 0, 1});
    text->displayText->xPosition->setValue(0.3f);
    // The source's own x is a different value from the text's X of 0.3 set above; unequal numbers
    // would show the two being swapped.
    text->x = 7.0f;
    auto typewriter = addText<TypewriterTextSource>("json-typewriter", "Typed");
    typewriter->speed->setValue(5.0f);
    typewriter->hold->setValue(2.5f);
    auto scrolling = addText<ScrollingTextSource>("json-scrolling", "Scrolled");
    scrolling->speed->setValue(250.0f);
    scrolling->vertical->setBoolValue(true);
    scrolling->delay->setValue(0.5f);

    const nlohmann::json saved = sources().config();
    EXPECT_EQ(keysOf(saved["json-text"]), TextKeys);
    // The kinds are checked as plain numbers because these are what is stored: renumbering the
    // enum would make saved configurations load as another kind.
    EXPECT_EQ(saved["json-text"]["videoSourceType"], 5);
    EXPECT_EQ(keysOf(saved["json-typewriter"]), withKeys(TextKeys, {"hold", "speed"}));
    EXPECT_EQ(saved["json-typewriter"]["videoSourceType"], 6);
    EXPECT_EQ(keysOf(saved["json-scrolling"]), withKeys(TextKeys, {"delay", "reverse", "speed", "vertical"}));
    EXPECT_EQ(saved["json-scrolling"]["videoSourceType"], 7);

    // Empties the service, so the sources looked up below can only come from the saved JSON.
    reset();
    sources().loadConfig(saved);
    auto loadedText = std::dynamic_pointer_cast<TextSource>(sources().videoSourceForId("json-text"));
    auto loadedTypewriter = std::dynamic_pointer_cast<TypewriterTextSource>(sources().videoSourceForId("json-typewriter"));
    auto loadedScrolling = std::dynamic_pointer_cast<ScrollingTextSource>(sources().videoSourceForId("json-scrolling"));
    // A cast gives null when the id is missing or the kind is wrong; the checks below dereference
    // all three.
    ASSERT_TRUE(loadedText && loadedTypewriter && loadedScrolling);
    EXPECT_EQ(loadedText->displayText->getText(), "Hello");
    EXPECT_TRUE(loadedText->displayText->stroke->boolValue);
    EXPECT_EQ(loadedText->displayText->color->getColor(), (std::array<float, 4>{1, 0, 0, 1}));
    EXPECT_FLOAT_EQ(loadedText->displayText->xPosition->value, 0.3f);
    EXPECT_FLOAT_EQ(loadedText->x, 7.0f);
    EXPECT_EQ(loadedTypewriter->type, VideoSource_Typewriter);
    EXPECT_FLOAT_EQ(loadedTypewriter->speed->value, 5.0f);
    EXPECT_FLOAT_EQ(loadedTypewriter->hold->value, 2.5f);
    EXPECT_EQ(loadedScrolling->type, VideoSource_ScrollingText);
    EXPECT_FLOAT_EQ(loadedScrolling->speed->value, 250.0f);
    EXPECT_TRUE(loadedScrolling->vertical->boolValue);
    EXPECT_FLOAT_EQ(loadedScrolling->delay->value, 0.5f);
    // Saving again must give the same document, which also covers the stored fields that are not
    // checked one by one above.
    EXPECT_EQ(sources().config(), saved);

    // Loading rules of the fields.
    loadedScrolling->deserialize({{"speed", true}});
    // A JSON true is taken as the number 1 and replaces the 250. The reverse does not hold: a
    // number given for a switch throws, as the next two checks show.
    EXPECT_FLOAT_EQ(loadedScrolling->speed->value, 1.0f);
    EXPECT_THROW(loadedScrolling->deserialize({{"vertical", 1}}), nlohmann::json::type_error);
    EXPECT_THROW(loadedText->deserialize({{"cropToText", 1}}), nlohmann::json::type_error);
    loadedText->deserialize(nlohmann::json::array());  // not an object: ignored
    EXPECT_EQ(loadedText->displayText->getText(), "Hello");
}

TEST_F(TextSourceTest, LoadedSettingsAreRegisteredUnderTheirStoredIds) {
    auto text = addText("stored-ids", "Hello");
    const nlohmann::json saved = sources().config();
    using Member = std::shared_ptr<Parameter> DisplayText::*;
    // Pointers to members let one list read the same fields from the source that is saved and from
    // the one that is loaded.
    const std::pair<const char*, Member> members[] = {
        {"Color", &DisplayText::color},
        {"Background Color", &DisplayText::backgroundColor},
        {"Stroke Color", &DisplayText::strokeColor},
        {"Font", &DisplayText::font},
        {"X", &DisplayText::xPosition},
    };
    // The ids are copied in the order of the list above, so that one index serves both in the
    // final loop.
    std::vector<std::string> storedIds;
    for (const auto& [name, member] : members) storedIds.push_back(((*text->displayText).*member)->paramId);

    reset();
    sources().loadConfig(saved);
    auto loaded = std::dynamic_pointer_cast<TextSource>(sources().videoSourceForId("stored-ids"));
    ASSERT_TRUE(loaded);
    auto* parameters = ParameterService::getInstance();
    for (size_t i = 0; i < std::size(members); ++i) {
        const auto& parameter = (*loaded->displayText).*members[i].second;
        EXPECT_EQ(parameter->paramId, storedIds[i]) << members[i].first;
        // This compares pointers, so the registry must hand out the loaded object itself. The
        // earlier source is still alive through its local pointer, and its parameter with the same
        // id would fail here.
        EXPECT_EQ(parameters->getParameter(storedIds[i]), parameter) << members[i].first;
    }
}

TEST_F(TextSourceTest, TheTypewriterRevealsWholeCharacters) {
    // The second argument is a byte position: the character there takes two bytes in UTF-8.
    EXPECT_EQ(utf8CharacterLength("añb", 1), 2u);
    EXPECT_EQ(utf8CharacterLength("€", 0), 3u);
    EXPECT_EQ(utf8CharacterLength("\xF0\x9F\x98\x80", 0), 4u);
    // The first byte announces three bytes, but only two are left, so the length stops at the end
    // of the string.
    EXPECT_EQ(utf8CharacterLength("\xE2\x82", 0), 2u);  // cut short at the end
    // A continuation byte without its lead counts as one, so a loop stepping by this length still
    // moves forward.
    EXPECT_EQ(utf8CharacterLength("\x80z", 0), 1u);

    double now = 10.0;
    auto source = addText<TypewriterTextSource>("typewriter", "añ€b", &now);
    // 0.125 has an exact binary form, so adding it repeatedly brings no rounding and each update
    // falls exactly on a step.
    source->speed->setValue(8.0f);  // one character every 0.125 s
    source->hold->setValue(1.0f);
    source->update();  // a new text: starts over
    EXPECT_EQ(source->revealedText, "");
    const char* expected[] = {"a", "añ", "añ€", "añ€b"};
    for (const char* text : expected) {
        now += 0.125;
        source->update();
        // The third step shows three characters in 1 + 2 + 3 = 6 bytes; revealing byte by byte
        // would show broken characters in between.
        EXPECT_EQ(source->revealedText, text);
    }
    // The full text is shown at 10.5, and the hold begins one step later, at 10.625. At 11.125
    // half of it has passed; at 11.625 the full second is reached, which already counts as over,
    // and the text starts again empty.
    now += 0.125;
    source->update();
    EXPECT_TRUE(source->holding);
    now += 0.5;
    source->update();
    EXPECT_TRUE(source->holding);
    now += 0.5;
    source->update();
    EXPECT_FALSE(source->holding);
    EXPECT_EQ(source->revealedText, "");
    EXPECT_EQ(source->type, VideoSource_Typewriter);
}

TEST_F(TextSourceTest, ScrollingPositionsOverTime) {
    double now = 100.0;
    auto source = addText<ScrollingTextSource>("scrolling", "Go", &now);
    source->update();  // a new text: the course starts
    const ofRectangle box = source->font.getStringBoundingBox("Go", 0, 0);
    const float w = box.width;
    const float y = Height * 0.4f;
    // The course starts with the text just outside the left edge, one box width before 0. The
    // baseline stays at 0.4 of 72, so 28.8.
    EXPECT_FLOAT_EQ(source->drawPosition.first, -w);
    EXPECT_FLOAT_EQ(source->drawPosition.second, y);

    now += 0.5;  // 100 pixels per second
    source->update();
    EXPECT_NEAR(source->drawPosition.first, 50.0f - w, 1e-3);

    // The text crosses the frame and its own width: with a box 22 wide that is 150 pixels, or 1.5
    // s at 100 pixels per second.
    const double course = (Width + w) / 100.0;
    // The time is set from the start of the course, not added to the half second already passed.
    // The extra 0.01 s keeps rounding from landing just short of the end.
    now = 100.0 + course + 0.01;  // the whole course: rests at the far edge
    source->update();
    EXPECT_TRUE(source->holding);
    // The resting place is taken from the offset, because the last step may carry the text a
    // little past the edge.
    EXPECT_NEAR(source->drawPosition.first, source->scrollOffset - w, 1e-3);
    EXPECT_GE(source->drawPosition.first, static_cast<float>(Width));
    now += 0.5;
    source->update();
    EXPECT_TRUE(source->holding);
    now += 0.6;  // the delay of 1 s is over: back at the start
    source->update();
    EXPECT_FALSE(source->holding);
    // The wait has lasted 1.1 s, yet the text is exactly at the start: the surplus of 0.1 s is not
    // carried into the new course.
    EXPECT_FLOAT_EQ(source->drawPosition.first, -w);

    // Reversed: from the far edge towards the left.
    source->reverse->setBoolValue(true);
    now += 0.25;
    source->update();
    // The reversed course is measured from the frame width plus the box width: with a box 22 wide,
    // 150 less 0.25 s at 100 pixels per second gives 125.
    EXPECT_NEAR(source->drawPosition.first, Width + w - 25.0f, 1e-3);

    // Vertical: x stays at "X" of the width, the baseline moves down from -h.
    source->reverse->setBoolValue(false);
    source->vertical->setBoolValue(true);
    source->displayText->setText("Down");  // a new text starts the course again
    source->update();
    const ofRectangle tall = source->font.getStringBoundingBox("Down", 0, 0);
    EXPECT_FLOAT_EQ(source->drawPosition.first, Width * 0.1f);
    EXPECT_FLOAT_EQ(source->drawPosition.second, -tall.height);
    now += 0.2;
    source->update();
    // 0.2 s at 100 pixels per second is 20 pixels down from the start above the frame.
    EXPECT_NEAR(source->drawPosition.second, 20.0f - tall.height, 1e-3);
}

TEST_F(TextSourceTest, ScrollingRestartsWhenTheOutputSizeChanges) {
    double now = 5.0;
    auto source = addText<ScrollingTextSource>("scrolling-resize", "Size", &now);
    source->update();
    now += 0.3;
    source->update();
    // The offset must have left 0 first, or the check for 0 after the resize would prove nothing.
    EXPECT_GT(source->scrollOffset, 0.0f);
    // No update follows before the checks, so both the restart and the new frame size have to come
    // from the change of resolution itself. The fixture sets the usual size again for the next
    // test.
    LayoutStateService::getInstance()->setCustomResolution(Width / 2, Height / 2);
    EXPECT_EQ(source->scrollOffset, 0.0f);
    EXPECT_EQ(static_cast<int>(source->outputFbo->getWidth()), Width / 2);
}

}  // namespace
