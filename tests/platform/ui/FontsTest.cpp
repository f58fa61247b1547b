#include <gtest/gtest.h>

#include <imgui.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/Fonts.h"
#include "platform/ui/Symbols.h"

using namespace ui;

namespace {
ImFont* bakedFont(const FontSpec& spec) {
    FontAtlas& atlas = FontAtlas::shared();
    atlas.request(spec);
    atlas.rebuildIfNeeded();
    return atlas.baked(spec);
}
}  // namespace

TEST(SymbolsTest, EverySymbolOfTheTableIsARealGlyphOfTheIconFont) {
    ImFont* icons = bakedFont({FontFamily::symbols, FontWeight::regular, 16});
    ASSERT_NE(icons, nullptr);
    ASSERT_GE(symbolTable().size(), 84u);
    for (const auto& [name, codepoint] : symbolTable()) {
        EXPECT_TRUE(isKnownSymbol(name));
        const ImFontGlyph* glyph = icons->FindGlyphNoFallback(ImWchar(codepoint));
        ASSERT_NE(glyph, nullptr) << name;
        EXPECT_TRUE(glyph->Visible) << name;
    }
    EXPECT_NE(icons->FindGlyphNoFallback(ImWchar(placeholderSymbol())), nullptr);
}

TEST(SymbolsTest, UnknownNamesGiveThePlaceholder) {
    EXPECT_EQ(symbolCodepoint("no.such.symbol"), placeholderSymbol());
    EXPECT_EQ(symbolCodepoint("no.such.symbol"), placeholderSymbol());
    EXPECT_EQ(symbolText("checkmark"), utf8FromCodepoint(symbolCodepoint("checkmark")));
    EXPECT_EQ(utf8FromCodepoint(0x2318), "\xE2\x8C\x98");
}

TEST(FontsTest, EveryFaceCarriesTheInterfacesSignsBeyondLatin1) {
    const FontFamily families[] = {FontFamily::system, FontFamily::rounded, FontFamily::monospaced, FontFamily::serif};
    const ImWchar signs[] = {0x00E9, 0x2026, 0x2014, 0x2192, 0x2318, 0x23CE};  // é … — → ⌘ ⏎
    for (FontFamily family : families) {
        ImFont* font = bakedFont({family, FontWeight::regular, 13});
        ASSERT_NE(font, nullptr) << int(family);
        for (ImWchar sign : signs) EXPECT_NE(font->FindGlyphNoFallback(sign), nullptr) << int(family) << " " << sign;
    }
}

TEST(FontsTest, FontsAreKnownByTheirSpecAndWeightsUseTheirOwnFiles) {
    const FontSpec heavy{FontFamily::system, FontWeight::heavy, 28};
    ImFont* font = bakedFont(heavy);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(FontAtlas::shared().specOf(font).value_or(FontSpec{}), heavy);
    EXPECT_FLOAT_EQ(font->FontSize, 28.f);
    EXPECT_STRNE(FontAtlas::fontPath(FontFamily::system, FontWeight::light),
                 FontAtlas::fontPath(FontFamily::system, FontWeight::heavy));
    EXPECT_NE(bakedFont({FontFamily::system, FontWeight::bold, 28}), font);
}

// Every size of a face, and every merge of the fallback face into one, bakes from the one copy
// of its file that the atlas holds.
TEST(FontsTest, EveryBakeOfAFileReadsOneCopyOfIt) {
    for (float size : {12.f, 15.f, 31.f}) {
        ASSERT_NE(bakedFont({FontFamily::system, FontWeight::regular, size}), nullptr);
        ASSERT_NE(bakedFont({FontFamily::monospaced, FontWeight::regular, size}), nullptr);
    }
    const ImFontAtlas& atlas = *FontAtlas::shared().atlas();
    std::map<std::string, const void*> copyOf;
    for (const ImFontConfig& config : atlas.ConfigData) {
        std::string file = config.Name;
        file = file.substr(0, file.find(','));
        ASSERT_FALSE(file.empty());
        EXPECT_FALSE(config.FontDataOwnedByAtlas) << file;
        const auto [known, first] = copyOf.emplace(file, config.FontData);
        EXPECT_EQ(known->second, config.FontData) << file << " is held twice";
    }
    for (const char* file : {"Inter-Regular.otf", "JetBrainsMono-Regular.ttf", "DejaVuSans.ttf"})
        EXPECT_TRUE(copyOf.count(file)) << file;
}

// ---------------------------------------------------------------------------------------------
// A window's frame right after new fonts were baked still draws its fills and text.

#include <cstdlib>

#include "platform/ui/Window.h"

TEST(FontsTest, TheFrameThatFollowsARebuildDrawsItsFills) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    auto window = UiWindow::create({"fonts", "Fonts", 200, 120});
    ASSERT_TRUE(window);
    float size = 20.f;
    window->draw = [&size] {
        // A size never asked for before: the atlas is rebuilt before the next frame.
        FontAtlas::shared().font({FontFamily::system, FontWeight::bold, size});
        ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(200, 120), IM_COL32(200, 40, 40, 255));
    };
    for (int round = 0; round < 3; ++round) {
        size += 7.f;
        window->frame();  // asks for the new size
        window->frame();  // the first frame with the rebuilt atlas
        int width = 0, height = 0;
        const std::vector<unsigned char> pixels = window->readPixels(&width, &height);
        ASSERT_FALSE(pixels.empty());
        const size_t centre = (size_t(height / 2) * size_t(width) + size_t(width / 2)) * 4;
        EXPECT_EQ(pixels[centre], 200) << "round " << round;
        EXPECT_EQ(pixels[centre + 1], 40) << "round " << round;
    }
    window->draw = nullptr;
}

// The fonts the list at `path` holds.
std::vector<FontSpec> rememberedIn(const std::filesystem::path& path) {
    std::ifstream in(path);
    return FontAtlas::rememberedFonts(std::string(std::istreambuf_iterator<char>(in), {}));
}

bool has(const std::vector<FontSpec>& specs, const FontSpec& spec) {
    return std::find(specs.begin(), specs.end(), spec) != specs.end();
}

// A run remembers the fonts it used; the next asks for them at once, so they are baked in one go
// before a view draws with them. What no view of the run asked for is not written again, and a
// list that is not one asks for nothing.
TEST(FontsTest, TheFontsOfTheLastRunAreAskedForAtOnceAndOnlyTheUsedOnesAreRemembered) {
    const FontSpec light{FontFamily::system, FontWeight::light, 23.5f}, rounded{FontFamily::rounded, FontWeight::bold, 31},
        fresh{FontFamily::monospaced, FontWeight::medium, 27};
    EXPECT_EQ(FontAtlas::rememberedFonts(FontAtlas::rememberedText({light, rounded})), (std::vector<FontSpec>{light, rounded}));
    EXPECT_TRUE(FontAtlas::rememberedFonts("x y z\n9 1 12\n0 9 12\n0 1 2\n0 1 600\n0 1 12 more\n0 1 nan\n").empty());

    const auto path = std::filesystem::temp_directory_path() / ("fonts-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(path) << "not a font\n" << FontAtlas::rememberedText({light, rounded});
    FontAtlas& atlas = FontAtlas::shared();
    atlas.remember(path.string());
    EXPECT_EQ(atlas.baked(light), nullptr);
    atlas.rebuildIfNeeded();
    ASSERT_NE(atlas.baked(light), nullptr);
    ASSERT_NE(atlas.baked(rounded), nullptr);
    atlas.saveRemembered();
    const auto read = [&] { return rememberedIn(path); };
    EXPECT_FALSE(has(read(), light)) << "asked for by no view yet";
    EXPECT_TRUE(has(read(), FontSpec{})) << "the default font is used";

    EXPECT_EQ(atlas.font(light), atlas.baked(light));
    atlas.request(fresh);
    atlas.rebuildIfNeeded();
    atlas.saveRemembered();
    EXPECT_TRUE(has(read(), light));
    EXPECT_TRUE(has(read(), fresh));
    EXPECT_FALSE(has(read(), rounded));
    std::filesystem::remove(path);
}

// A run that ends without quitting (a crash, a kill) still leaves the fonts it used: the list is
// written again soon after a view first asks for a font, keeping what it listed.
TEST(FontsTest, AFontFirstAskedForWhileTheRunGoesOnIsListedBeforeTheRunEnds) {
    const FontSpec listed{FontFamily::serif, FontWeight::bold, 37}, fresh{FontFamily::serif, FontWeight::heavy, 41};
    const auto path = std::filesystem::temp_directory_path() / ("fonts-run-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(path) << FontAtlas::rememberedText({listed});
    FontAtlas& atlas = FontAtlas::shared();
    atlas.remember(path.string());
    atlas.rebuildIfNeeded();
    const auto read = [&] { return rememberedIn(path); };
    atlas.font(fresh);  // as a view draws: baked between frames
    atlas.rebuildIfNeeded();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!has(read(), fresh) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(has(read(), fresh)) << "written while the run goes on";
    EXPECT_TRUE(has(read(), listed)) << "listed, and may still be asked for in this run";
    EXPECT_TRUE(has(read(), FontSpec{}));
    atlas.saveRemembered();  // the run's end: only what it used
    EXPECT_FALSE(has(read(), listed));
    EXPECT_TRUE(has(read(), fresh));
    std::filesystem::remove(path);
}
