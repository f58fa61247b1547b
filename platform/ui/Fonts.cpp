#include "platform/ui/Fonts.h"

#include <imgui.h>
#include <imgui_freetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "platform/files/CoalescedWriter.h"
#include "platform/files/Files.h"
#include "platform/kit/ofLog.h"
#include "platform/ui/Symbols.h"

namespace ui {

namespace {

constexpr const char* Module = "FontAtlas";
constexpr const char* FallbackPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* SymbolsPath = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

// Latin-1 and the punctuation, arrows and technical signs the interface's texts use.
const ImWchar TextRanges[] = {0x0020, 0x00FF, 0x2010, 0x2044, 0x2190, 0x21FF, 0x2300, 0x23FF, 0x25A0, 0x25FF, 0};
// What DejaVu Sans adds where the face lacks it.
const ImWchar FallbackRanges[] = {0x2010, 0x2044, 0x2190, 0x21FF, 0x2300, 0x23FF, 0x25A0, 0x25FF, 0};

// The symbols' glyphs: only those the symbol table names (and the placeholder), not the font's
// thousands, which would take most of every bake.
const ImWchar* symbolRanges() {
    // Built on the first call and kept for the process, because the atlas stores the pointer it is
    // given and reads the ranges again at each build.
    static const std::vector<ImWchar> ranges = [] {
        std::vector<unsigned> codepoints = {placeholderSymbol()};
        for (const auto& [name, codepoint] : symbolTable()) codepoints.push_back(codepoint);
        std::sort(codepoints.begin(), codepoints.end());
        // Several names may share a codepoint; unique drops only neighbours, hence the sort before
        // it.
        codepoints.erase(std::unique(codepoints.begin(), codepoints.end()), codepoints.end());
        std::vector<ImWchar> pairs;
        for (unsigned codepoint : codepoints) {
            // Ranges are pairs of first and last character, so a lone codepoint is written twice:
            // 0xE145 becomes the range 0xE145 to 0xE145.
            pairs.push_back(ImWchar(codepoint));
            pairs.push_back(ImWchar(codepoint));
        }
        // A zero ends the list; without it the atlas would read past the vector.
        pairs.push_back(0);
        return pairs;
    }();
    return ranges.data();
}

// The weight's enum value is the index into files, so the six paths must stay in the order of
// FontWeight.
struct Face {
    FontFamily family;
    // Files by weight, light to heavy.
    const char* files[6];
};

// Where a family lacks a weight, a near one is repeated so that no slot is null: semibold
// Quicksand, index 3, gives the Bold file.
const Face Faces[] = {
    {FontFamily::system,
     {"/usr/share/fonts/opentype/inter/Inter-Light.otf", "/usr/share/fonts/opentype/inter/Inter-Regular.otf",
      "/usr/share/fonts/opentype/inter/Inter-Medium.otf", "/usr/share/fonts/opentype/inter/Inter-SemiBold.otf",
      "/usr/share/fonts/opentype/inter/Inter-Bold.otf", "/usr/share/fonts/opentype/inter/Inter-ExtraBold.otf"}},
    {FontFamily::rounded,
     {"/usr/share/fonts/truetype/quicksand/Quicksand-Light.ttf", "/usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf",
      "/usr/share/fonts/truetype/quicksand/Quicksand-Medium.ttf", "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf",
      "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf", "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf"}},
    {FontFamily::monospaced,
     {"/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Light.ttf",
      "/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf",
      "/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Medium.ttf",
      "/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-SemiBold.ttf",
      "/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Bold.ttf",
      "/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-ExtraBold.ttf"}},
    {FontFamily::serif,
     {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"}},
    {FontFamily::symbols, {SymbolsPath, SymbolsPath, SymbolsPath, SymbolsPath, SymbolsPath, SymbolsPath}},
};

// Larger than any face the interface ships (the largest is about a megabyte).
constexpr size_t MaxFontFileBytes = 32u << 20;

// Sizes are baked to the quarter point, so nearly equal sizes share one font.
float bakedSize(float size) { return std::max(4.f, std::round(size * 4.f) / 4.f); }

}  // namespace

// The weight indexes the row unchecked and must be a real FontWeight; rememberedFonts checks the
// numbers it reads for this reason. The fallback path serves only a family without a row.
const char* FontAtlas::fontPath(FontFamily family, FontWeight weight) {
    for (const Face& face : Faces)
        if (face.family == family) return face.files[int(weight)];
    return FallbackPath;
}

FontAtlas& FontAtlas::shared() {
    static FontAtlas* atlas = new FontAtlas();  // lives until the process ends, as the contexts do
    return *atlas;
}

FontAtlas::FontAtlas() : atlas_(new ImFontAtlas()) {
    atlas_->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    atlas_->FontBuilderFlags = 0;
    request(FontSpec{});
    rebuildIfNeeded();
}

FontAtlas::~FontAtlas() = default;

ImFont* FontAtlas::baked(const FontSpec& spec) const {
    FontSpec key = spec;
    // Specs are stored with rounded sizes, so a key must be rounded before it is compared: 13.1
    // finds the font baked at 13, while 13.2 looks for 13.25.
    key.size = bakedSize(spec.size);
    for (const Entry& entry : entries_)
        if (entry.spec == key) return entry.font;
    return nullptr;
}

std::optional<FontSpec> FontAtlas::specOf(const ImFont* font) const {
    for (const Entry& entry : entries_)
        if (entry.font == font) return entry.spec;
    return std::nullopt;
}

ImFont* FontAtlas::defaultFont() { return font(FontSpec{}); }

// A 13 point font baked at scale 2 has a FontSize of 26 and a Scale of 0.5, which gives 13 again;
// null gives 0.
float FontAtlas::pointSize(const ImFont* font) { return font ? font->FontSize * font->Scale : 0.f; }

void FontAtlas::request(const FontSpec& spec) { ask(spec, true); }

// Queues a spec unless it is already baked or waiting, so each spec is held once across both
// lists. A repeated request can only turn used on, never off, and usedGrew_ rises just when a font
// passes from unused to used.
void FontAtlas::ask(const FontSpec& spec, bool used) {
    FontSpec key = spec;
    key.size = bakedSize(spec.size);
    auto mark = [&](bool& wasUsed) {
        usedGrew_ = usedGrew_ || (used && !wasUsed);
        wasUsed = wasUsed || used;
    };
    for (Entry& entry : entries_)
        if (entry.spec == key) return mark(entry.used);
    for (Pending& waiting : pending_)
        if (waiting.spec == key) return mark(waiting.used);
    usedGrew_ = usedGrew_ || used;
    pending_.push_back(Pending{key, used});
}

ImFont* FontAtlas::font(const FontSpec& spec) {
    FontSpec key = spec;
    key.size = bakedSize(spec.size);
    for (Entry& entry : entries_)
        if (entry.spec == key) {
            // A font baked from the remembered list counts as used only from here, and that first
            // use makes the list due for writing.
            usedGrew_ = usedGrew_ || !entry.used;
            entry.used = true;
            return entry.font;
        }
    request(spec);
    // Meanwhile: the same family at the nearest size, else the first font.
    ImFont* best = entries_.empty() ? nullptr : entries_.front().font;
    float bestDistance = 1e9f;
    for (const Entry& entry : entries_) {
        if (entry.spec.family != spec.family) continue;
        // A different weight costs as much as half a point of size. For 14 point semibold, 14
        // regular scores 0.5 and 13 semibold scores 1, so the regular one stands in; on a tie the
        // earlier entry stays.
        const float distance = std::abs(entry.spec.size - spec.size) + (entry.spec.weight == spec.weight ? 0.f : 0.5f);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = entry.font;
        }
    }
    return best;
}

bool FontAtlas::rebuildIfNeeded() {
    // Comes before the early returns below, since a listed font's first use changes the list
    // without giving anything to bake.
    if (usedGrew_ && !rememberPath_.empty()) {
        // Every font known now, so what was listed and is not asked for yet stays listed.
        usedGrew_ = false;
        std::vector<FontSpec> known;
        for (const Entry& entry : entries_) known.push_back(entry.spec);
        for (const Pending& waiting : pending_) known.push_back(waiting.spec);
        if (known.size() > MaxRemembered) known.resize(MaxRemembered);
        writeRemembered(rememberedText(known));
    }
    const bool rescale = scale_ != bakedScale_;
    if (pending_.empty() && built_ && !rescale) return false;
    // Nothing is lost by leaving here: pending_ and the scale difference remain, and the next call
    // picks them up.
    if (atlas_->Locked) return false;  // inside a frame: wait for the next gap
    if (rescale) {
        // Every font again at the new density; the old fonts go with the atlas's data.
        std::vector<Pending> all;
        // The used flags go along, or a change of scale would make saveRemembered forget what the
        // run used.
        for (const Entry& entry : entries_) all.push_back(Pending{entry.spec, entry.used});
        for (const Pending& waiting : pending_) all.push_back(waiting);  // none is baked yet
        pending_ = std::move(all);
        // Clear destroys the ImFont objects these entries point to, so the entries go with them.
        // The bytes in files_ stay and are read again.
        entries_.clear();
        atlas_->Clear();
        bakedScale_ = scale_;
    }
    const float scale = bakedScale_;
    for (const Pending& waiting : pending_) {
        const FontSpec& spec = waiting.spec;
        const char* path = fontPath(spec.family, spec.weight);
        // A 13 point font at scale 2 is rasterised at 26 pixels.
        const float pixels = spec.size * scale;
        ImFontConfig config;
        config.PixelSnapH = true;
        config.OversampleH = config.OversampleV = 1;
        ImFont* font = nullptr;
        if (spec.family == FontFamily::symbols) {
            // Makes each symbol at least as wide as the font is tall, so narrow glyphs take the
            // same room as others in a row.
            config.GlyphMinAdvanceX = pixels;
            font = addFontFile(path, pixels, config, symbolRanges());
        } else {
            font = addFontFile(path, pixels, config, TextRanges);
            if (font) {
                ImFontConfig merge = config;
                // Merging adds glyphs to the font added last, so this must directly follow the
                // face itself. The result is not checked: without the fallback file the face
                // simply lacks those glyphs.
                merge.MergeMode = true;
                addFontFile(FallbackPath, pixels, merge, FallbackRanges);
            }
        }
        if (!font) {
            ofLogWarning(Module) << "font file missing, using the built-in font: " << path;
            ImFontConfig fallback;
            fallback.SizePixels = pixels;
            // The built-in font is recorded under the requested spec, so later lookups find it and
            // do not ask for the missing file each frame.
            font = atlas_->AddFontDefault(&fallback);
        }
        font->Scale = 1.f / scale;  // laid out in points
        entries_.push_back(Entry{spec, font, waiting.used});
    }
    pending_.clear();
    // Rasterises every font added since the last Clear, not only the new ones, which is why many
    // specs are gathered into one build.
    atlas_->Build();
    for (const Entry& entry : entries_) entry.font->Scale = 1.f / bakedScale_;
    built_ = true;
    // Raised only after the build, so whoever sees a new number finds the new pixels ready.
    ++generation_;
    return true;
}

ImFont* FontAtlas::addFontFile(const char* path, float pixels, const ImFontConfig& config, const ImWchar* ranges) {
    auto file = files_.find(path);
    if (file == files_.end()) {
        std::string data;
        // A failed read is not cached, so the next font that needs this path tries the file again.
        if (!platformfiles::readRegularFile(path, data, nullptr, MaxFontFileBytes) || data.empty()) return nullptr;
        // The atlas keeps raw pointers into these strings. A std::map does not move its elements
        // when others are inserted, but an entry must not be changed or erased while fonts use it.
        file = files_.emplace(path, std::move(data)).first;
    }
    // Every size of a face reads the one copy of its file, which outlives the atlas's fonts. The
    // atlas copies data it is not to own as it adds a font: it takes the data as its own, and is
    // then told it is not, so that it never frees it.
    ImFontConfig shared = config;
    shared.FontDataOwnedByAtlas = true;
    const std::string name = std::filesystem::path(path).filename().string();
    // Gives a name such as "Inter-Regular.otf, 26px", cut short if it does not fit the fixed
    // buffer.
    std::snprintf(shared.Name, sizeof shared.Name, "%s, %.0fpx", name.c_str(), double(pixels));
    ImFont* font = atlas_->AddFontFromMemoryTTF(file->second.data(), int(file->second.size()), pixels, &shared, ranges);
    // The atlas holds its own copy of the config, so the flag is cleared there and not in shared.
    // Left set, the atlas would free memory that belongs to the string in files_.
    atlas_->ConfigData.back().FontDataOwnedByAtlas = false;
    return font;
}

// ---------------------------------------------------------------------------------------------
// The fonts of the last run

void FontAtlas::remember(const std::string& path) {
    rememberPath_ = path;
    usedGrew_ = false;  // what the run asked for so far is written with the next font it asks for
    std::string text;
    if (!platformfiles::readRegularFile(path, text, nullptr, 64 * 1024)) return;
    rememberedText_ = text;
    // Asked for as unused: the fonts get baked early, yet reading the list does not by itself
    // cause it to be written.
    for (const FontSpec& spec : rememberedFonts(text)) ask(spec, false);
}

// Looks at baked entries only and keeps those marked used, unlike the list written during the run,
// which keeps unused ones too.
void FontAtlas::saveRemembered() {
    if (rememberPath_.empty()) return;
    std::vector<FontSpec> used;
    for (const Entry& entry : entries_)
        if (entry.used && used.size() < MaxRemembered) used.push_back(entry.spec);
    writeRemembered(rememberedText(used));
    // Flushes even when the text has not changed, because an earlier submission may still be
    // waiting. There is no writer if nothing ever differed.
    if (rememberWriter_) rememberWriter_->flush();
}

void FontAtlas::writeRemembered(const std::string& text) {
    if (text == rememberedText_) return;
    rememberedText_ = text;
    if (!rememberWriter_) rememberWriter_ = std::make_unique<platformfiles::CoalescedWriter>(RememberSeconds);
    // The job holds its own copies of the path and text, as it runs later on another thread while
    // the members may change. It returns nothing on success and the error text on failure.
    rememberWriter_->submit([path = rememberPath_, text]() -> std::optional<std::string> {
        std::error_code ignored;
        // An error here is ignored because a folder that could not be made shows up as a failed
        // write just below.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        std::string error;
        if (platformfiles::writeFileAtomically(path, text, &error)) return std::nullopt;
        ofLogWarning(Module) << "could not write " << path << ": " << error;
        return error;
    });
}

// Writes enum values as numbers, so the default font is "0 1 13.00"; reordering either enum would
// change what saved lists mean. Two decimals hold quarter points exactly.
std::string FontAtlas::rememberedText(const std::vector<FontSpec>& specs) {
    std::string text;
    char line[64];
    for (const FontSpec& spec : specs) {
        std::snprintf(line, sizeof line, "%d %d %.2f\n", int(spec.family), int(spec.weight), double(spec.size));
        text += line;
    }
    return text;
}

std::vector<FontSpec> FontAtlas::rememberedFonts(const std::string& text) {
    std::vector<FontSpec> specs;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line) && specs.size() < MaxRemembered;) {
        std::istringstream fields(line);
        int family = -1, weight = -1;
        float size = 0;
        std::string rest;
        // A line needs exactly three fields: "0 1" and "0 1 13.00 x" are both skipped, and reading
        // goes on with the next line.
        if (!(fields >> family >> weight >> size) || fields >> rest) continue;
        if (family < int(FontFamily::system) || family > int(FontFamily::symbols)) continue;
        if (weight < int(FontWeight::light) || weight > int(FontWeight::heavy)) continue;
        // Phrased as a negated range so that a NaN, which fails every comparison, is left out as
        // well.
        if (!(size >= 4.f && size <= 512.f)) continue;
        specs.push_back(FontSpec{FontFamily(family), FontWeight(weight), bakedSize(size)});
    }
    return specs;
}

}  // namespace ui
