/*
 * Drives the text editor panel with made-up settings and checks what it writes back: text, font
 * name and path, font size, and the picture buttons that preview the fonts. One fixture needs only
 * the ImGui harness; the other adds a GL context, because previews are rendered into textures
 * whose pixels are read back. Both fill the font lists of the FontService singleton in SetUp and
 * empty them in TearDown. A test changes the settings or sends input, lets the harness draw, then
 * compares the settings and the drawn output.
 */
#include <gtest/gtest.h>

#include <imgui.h>

#include <mutex>
#include <thread>

#include "engine/model/Oscillator.h"
#include "engine/model/Parameter.h"
#include "engine/model/Settings.h"
#include "engine/persistence/FontService.h"
#include "engine/tilebrowser/TextEditorView.h"
#include "platform/kit/ofFbo.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/ImGuiHarness.h"

namespace {

// The settings of a text source as the editor sees them.
struct TextSettings : Settings {
    TextSettings() {
        // Registers the parameter in the list and also returns it, so that the few parameters the
        // tests change can be kept as members.
        auto add = [this](const std::string& name, float value, float min, float max, ParameterType type) {
            auto p = std::make_shared<Parameter>(name, value, min, max, type);
            parameters.push_back(p);
            return p;
        };
        x = add("X", 0.1f, 0, 1, ParameterType::standard);
        y = add("Y", 0.4f, 0, 1, ParameterType::standard);
        add("Color", 0, 0, 1, ParameterType::color)->setColor({1, 1, 1, 1});
        add("Stroke Color", 0, 0, 1, ParameterType::color);
        add("Stroke Weight", 5, 0, 20, ParameterType::standard);
        stroke = add("Stroke", 0, 0, 1, ParameterType::bool_);
        font = add("Font", 0, 0, 10, ParameterType::hidden);
        add("Edge Smoothing", 0.8f, 0, 2, ParameterType::standard);
        add("Text Antialiasing", 8, 0, 16, ParameterType::standard);
        add("Crop To Text", 0, 0, 1, ParameterType::bool_);
        // The oscillators wrap x and y, so both parameters must exist by now.
        oscillators = {std::make_shared<WaveformOscillator>(x), std::make_shared<WaveformOscillator>(y)};
    }
    std::shared_ptr<Parameter> x, y, stroke, font;
    // The editor's fields point at this very mutex; another thread has to hold it while it
    // replaces the text.
    std::mutex textLock;
    std::string text = "Sample text";
    int fontSize = 72;
    std::string fontName;
    std::string fontPath;
};

// The order counts: the integer value of the "Font" parameter is an index into this list, so 2
// means DejaVuSerif.
const std::vector<std::pair<std::string, std::string>> EditorFonts = {
    {"DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"DejaVuSans-Bold", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
    {"DejaVuSerif", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"},
};

class TextEditorViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* fonts = FontService::getInstance();
        fonts->editorFonts = EditorFonts;
        fonts->fontNames.clear();
        // Same order as editorFonts, so that an index names the same font in both lists.
        for (const auto& entry : EditorFonts) fonts->fontNames.push_back(entry.first);
        harness.draw = [this] { editor.draw(); };
    }
    void TearDown() override {
        // The service outlives the test, and later tests would otherwise find these fonts in it.
        FontService::getInstance()->editorFonts.clear();
        FontService::getInstance()->fontNames.clear();
    }

    ImGuiHarness harness{ImVec2(616, 1800), ImVec2(1600, 2000)};
    std::shared_ptr<TextSettings> settings = std::make_shared<TextSettings>();
    // Declared after the settings, since members are built in declaration order and the editor
    // takes its fields from them.
    TextEditorView editor{DisplayTextFields::of(settings)};
};

// A text well past a kilobyte, with multi-byte characters across the old 1023-byte cut.
std::string longText() {
    std::string text;
    while (text.size() < 1021) text += "Line of text " + std::to_string(text.size()) + "\n";
    // Cuts the text to exactly 1021 bytes. It is plain ASCII so far, so no character is split. The
    // next character then fills bytes 1021 to 1023, and a cut after 1023 bytes would keep only two
    // of its three bytes.
    text.resize(1021);
    // In the loop below the literal is split before the "e", because a hex escape would otherwise
    // take that letter in as one more digit.
    text += "\xE6\x97\xA5\xE6\x9C\xAC";  // two three-byte characters over bytes 1021..1026
    while (text.size() < 2600) text += " Gr\xC3\xBC\xC3\x9F" "e " + std::to_string(text.size()) + "\n";
    return text;
}

TEST_F(TextEditorViewTest, EditsALongTextWithoutLoss) {
    const std::string original = longText();
    settings->text = original;
    harness.frame();
    harness.click(ImVec2(300, 100));  // into the text field
    // With the modifier held, End and Home go to the ends of the whole text; without it they stop
    // at the ends of the line.
    harness.setModifiers(true);
    harness.pressKey(ImGuiKey_End);  // to the end of the whole text
    harness.setModifiers(false);
    harness.type("!");
    // Comparing the whole string shows a loss at any place, not just at the cursor.
    EXPECT_EQ(settings->text, original + "!");

    harness.setModifiers(true);
    harness.pressKey(ImGuiKey_Home);
    harness.setModifiers(false);
    harness.type("\xC3\xA9");  // é at the start
    EXPECT_EQ(settings->text, "\xC3\xA9" + original + "!");
    EXPECT_TRUE(editor.previewsDirty);
}

TEST_F(TextEditorViewTest, TakesTheFieldsLockWhileItCopiesThem) {
    EXPECT_EQ(editor.fields.lock, &settings->textLock);
    // Another thread replaces the text under the lock while the editor draws.
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) {
            std::lock_guard<std::mutex> hold(settings->textLock);
            settings->text = "Replaced " + std::to_string(i);
        }
    });
    // What these frames show depends on timing and is not checked; they only have to overlap with
    // the writer.
    for (int i = 0; i < 20; ++i) harness.frame();
    // After the join the text is settled at the last value, i = 199, so the next frame has one
    // possible result.
    writer.join();
    harness.frame();
    EXPECT_TRUE(harness.showsText("Replaced 199"));
}

TEST_F(TextEditorViewTest, FontSyncFollowsTheIndexOnlyInsideTheList) {
    settings->fontName = "Elsewhere";
    settings->fontPath = "/elsewhere.ttf";
    // Index 0 is inside the list, so drawing replaces the made-up name and path with those of the
    // first entry.
    settings->font->setIntValue(0);
    harness.frame();
    EXPECT_EQ(settings->fontName, "DejaVuSans");
    EXPECT_EQ(settings->fontPath, EditorFonts[0].second);

    settings->font->setIntValue(2);
    harness.frame();
    EXPECT_EQ(settings->fontName, "DejaVuSerif");

    // 3 is one past the last entry, 57 far beyond and -1 below the first; each leaves the name and
    // path of index 2 in place.
    for (int outside : {3, 57, -1}) {
        settings->font->setIntValue(outside);
        harness.frame();
        EXPECT_EQ(settings->fontName, "DejaVuSerif") << outside;
        EXPECT_EQ(settings->fontPath, EditorFonts[2].second);
    }
    // In an empty list even index 0 is outside.
    FontService::getInstance()->editorFonts.clear();
    settings->font->setIntValue(0);
    harness.frame();
    EXPECT_EQ(settings->fontName, "DejaVuSerif");
}

TEST_F(TextEditorViewTest, StrokeControlsShowOnlyWithStroke) {
    harness.frame();
    EXPECT_TRUE(harness.showsText("Stroke"));
    EXPECT_FALSE(harness.showsText("Stroke Weight"));
    EXPECT_FALSE(harness.showsText("Stroke Color"));
    settings->stroke->setBoolValue(true);
    harness.frame();
    EXPECT_TRUE(harness.showsText("Stroke Color"));
    EXPECT_TRUE(harness.showsText("Stroke Weight"));
    EXPECT_TRUE(harness.showsText("Edge Smoothing"));
}

TEST_F(TextEditorViewTest, FontSizeStaysWithinItsRange) {
    harness.frame();
    // The label's place depends on the controls above it, so it is looked up in the drawn frame.
    // The test stops if the label has no valid position, as the click point is derived from it.
    const ImVec2 label = harness.linePosition("Font Size");
    ASSERT_GE(label.x, 0);
    const ImVec2 slider(label.x + 120, label.y + 5);
    // 500 is cut to 300 and 0 raised to 1, while 150 is kept as typed.
    for (const auto& [typed, expected] : {std::pair<const char*, int>{"500", 300}, {"0", 1}, {"150", 150}}) {
        // A click with the modifier held turns the slider into a text field. The modifier is let
        // go before typing so that the digits arrive as text.
        harness.setModifiers(true);
        harness.click(slider);
        harness.setModifiers(false);
        harness.type(typed);  // replaces the selected value
        harness.pressKey(ImGuiKey_Enter);
        EXPECT_EQ(settings->fontSize, expected) << typed;
    }
}

class TextEditorPreviewTest : public veloran::test::GlTest {
protected:
    void SetUp() override {
        // The base class goes first here and last in TearDown, so this fixture's own steps run
        // inside the base's set-up.
        GlTest::SetUp();
        auto* fonts = FontService::getInstance();
        fonts->editorFonts = EditorFonts;
        fonts->fontNames = {"DejaVuSans", "DejaVuSans-Bold", "DejaVuSerif"};
        harness.draw = [this] { editor.draw(); };
    }
    void TearDown() override {
        FontService::getInstance()->editorFonts.clear();
        FontService::getInstance()->fontNames.clear();
        GlTest::TearDown();
    }
    // Needs a frame drawn before it, and is asked anew for each click because the header can move.
    ImVec2 headerCentre() {
        const ImVec2 label = harness.linePosition("Font Previews");
        return ImVec2(label.x + 10, label.y + 5);
    }
    ImTextureID previewTexture(const std::string& font) {
        // Makes the GL texture number into an ImGui id, so that the harness can find the preview
        // among the drawn images. A font without a preview makes at() throw and the test fail.
        return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(editor.previews.at(font)->getTexture().getId()));
    }
    // Whether the preview of the font holds any visible pixel.
    bool inked(const std::string& font) {
        ofPixels pixels = read(*editor.previews.at(font));
        // Four bytes a pixel with alpha last: indices 3, 7, 11 and so on are the alpha values.
        for (size_t i = 3; i < pixels.size(); i += 4)
            if (pixels.getData()[i] != 0) return true;
        return false;
    }

    ImGuiHarness harness{ImVec2(616, 1800), ImVec2(1600, 2000)};
    std::shared_ptr<TextSettings> settings = std::make_shared<TextSettings>();
    TextEditorView editor{DisplayTextFields::of(settings)};
};

TEST_F(TextEditorPreviewTest, OnePreviewPerEditorFontPicksThatFont) {
    settings->text = "";
    harness.frame();
    EXPECT_TRUE(editor.previews.empty()) << "nothing is made while the header is closed";
    harness.click(headerCentre());
    // The click opens the header; another frame follows before the previews are checked.
    harness.frame();
    ASSERT_TRUE(editor.previewsReady);
    ASSERT_EQ(editor.previews.size(), 3u);
    EXPECT_FALSE(editor.previewsDirty);
    std::vector<ImVec4> buttons;
    for (const auto& [name, path] : EditorFonts) {
        const auto rects = harness.imageRects(previewTexture(name));
        ASSERT_EQ(rects.size(), 1u) << name;
        EXPECT_FLOAT_EQ(rects[0].z - rects[0].x, 250.0f);
        EXPECT_FLOAT_EQ(rects[0].w - rects[0].y, 140.0f);
        EXPECT_TRUE(harness.showsText(name));
        EXPECT_TRUE(inked(name)) << "an empty text previews as \"Sample\"";
        // Collected in list order, so buttons[1] is the bold font.
        buttons.push_back(rects[0]);
    }

    harness.click(ImVec2(buttons[1].x + 20, buttons[1].y + 20));
    // Picking a font sets all three forms of the parameter together: index 1 gives 1, 1.0 and
    // true.
    EXPECT_EQ(settings->font->intValue, 1);
    EXPECT_FLOAT_EQ(settings->font->value, 1.0f);
    EXPECT_TRUE(settings->font->boolValue);
    EXPECT_EQ(settings->fontName, "DejaVuSans-Bold");
    EXPECT_EQ(settings->fontPath, EditorFonts[1].second);
}

TEST_F(TextEditorPreviewTest, TypingClosesThePreviewsWhichRedrawWithTheNewText) {
    harness.frame();
    harness.click(headerCentre());
    harness.frame();
    ASSERT_FALSE(editor.previewsDirty);
    harness.click(ImVec2(300, 100));
    harness.type("more");
    EXPECT_TRUE(editor.previewsDirty);
    EXPECT_NE(settings->text.find("more"), std::string::npos);
    // The typing only marks the previews as outdated; they are redrawn once the header is open
    // again.
    harness.frame();
    EXPECT_EQ(harness.imageRects(previewTexture("DejaVuSans")).size(), 0u) << "the header closed";

    harness.click(headerCentre());
    harness.frame();
    EXPECT_FALSE(editor.previewsDirty);
    EXPECT_EQ(harness.imageRects(previewTexture("DejaVuSans")).size(), 1u);
}

TEST_F(TextEditorPreviewTest, AFontThatCannotLoadLeavesItsPreviewEmpty) {
    // Changes the service's copy only, so EditorFonts keeps the right path for the other tests.
    FontService::getInstance()->editorFonts[2].second = "/nonexistent/Broken.ttf";
    harness.frame();
    harness.click(headerCentre());
    harness.frame();
    EXPECT_TRUE(inked("DejaVuSans"));
    // The entry still exists, or at() would throw; it just has no visible pixel.
    EXPECT_FALSE(inked("DejaVuSerif"));
}

}  // namespace
