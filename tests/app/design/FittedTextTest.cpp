// Texts fitted to a width (ds::fittedText): whole when they fit, else cut at character boundaries
// at their end, start or middle with "…", as wide as the room at most and as full as it allows.
#include <gtest/gtest.h>

#include <imgui.h>

#include "app/design/DSSupport.h"
#include "app/design/Tokens.h"
#include "tests/support/ImGuiHarness.h"

namespace {

// Bytes of the form 10xxxxxx continue a UTF-8 character; any other byte starts one. In "é" (C3 A9)
// offset 0 is a start and offset 1 is not. The end of the text and beyond count as starts, which
// also stops the search for the next character in the test below.
bool startsCharacter(const std::string& text, size_t at) {
    return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

}  // namespace

TEST(FittedTextTest, ATextIsCutWhereAskedAtCharactersToTheRoomAndNoShorter) {
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(400, 200));
    ImFont* font = nullptr;
    // The font is looked up while a frame is being drawn, and the pointer from the last frame
    // serves all measurements after it.
    harness.draw = [&] { font = ds::font(Font::system(13, FontWeight::regular)); };
    harness.frames(2);
    ASSERT_TRUE(font);
    const auto width = [&](const std::string& text) { return ds::textSize(font, text).x; };
    const std::string ellipsis = "\u2026";

    const std::string word = "Kaleidoscope";
    EXPECT_EQ(ds::fittedText(font, word, width(word)), word) << "as wide as the room: whole";
    EXPECT_EQ(ds::fittedText(font, word, width(ellipsis) - 1), "") << "not even the ellipsis fits";
    EXPECT_EQ(ds::fittedText(font, "", 0), "");

    // Plain ASCII, characters of two and three bytes, and a text far longer than any room; all are
    // too wide for both rooms, so each result must contain an ellipsis.
    const std::string texts[] = {
        "/home/someone/Videos/Evenings/a movie with a long name.mov",
        "Gr\u00fc\u00dfe \u00e4\u00f6\u00fc \u00c4\u00d6\u00dc \u00e9\u00e8 \u2014 \u2192 caf\u00e9 na\u00efve r\u00e9sum\u00e9",
        std::string(100000, 'N'),
    };
    for (const std::string& text : texts) {
        for (const ds::TextCut cut : {ds::TextCut::end, ds::TextCut::start, ds::TextCut::middle}) {
            for (const float room : {60.f, 150.f}) {
                SCOPED_TRACE(::testing::Message() << text.substr(0, 20) << " cut " << int(cut) << " in " << room);
                const std::string shown = ds::fittedText(font, text, room, cut);
                const size_t dots = shown.find(ellipsis);
                ASSERT_NE(dots, std::string::npos) << shown;
                EXPECT_EQ(shown.find(ellipsis, dots + 1), std::string::npos) << "one ellipsis";
                EXPECT_LE(width(shown), room + 0.01f) << shown;
                // What stands before and after the ellipsis is split by bytes; the ellipsis itself
                // takes three in UTF-8. Without the assertion above, a missing ellipsis would make
                // these offsets meaningless.
                const std::string head = shown.substr(0, dots), tail = shown.substr(dots + ellipsis.size());
                EXPECT_EQ(text.compare(0, head.size(), head), 0) << "the text's own start";
                EXPECT_TRUE(text.ends_with(tail)) << "the text's own end";
                EXPECT_TRUE(startsCharacter(text, head.size()) && startsCharacter(text, text.size() - tail.size()));
                // Together these two tell the cuts apart: a start cut leaves only a tail, an end
                // cut only a head, and a middle cut must keep some of both.
                EXPECT_EQ(cut == ds::TextCut::start, head.empty());
                EXPECT_EQ(cut == ds::TextCut::end, tail.empty());
                // One character more does not fit.
                if (cut == ds::TextCut::end) {
                    // Steps to the end of the next whole character: if a two-byte "ü" follows the
                    // head, size + 1 falls inside it and the loop moves on to size + 2.
                    size_t next = head.size() + 1;
                    while (!startsCharacter(text, next)) ++next;
                    EXPECT_GT(width(text.substr(0, next) + ellipsis), room);
                }
            }
        }
    }
}
