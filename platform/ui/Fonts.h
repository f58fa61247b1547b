#pragma once
// The front end's fonts, baked into one Dear ImGui font atlas shared by every window.
//
// Text faces: Inter (the system face, light to heavy), Quicksand (the rounded design),
// JetBrains Mono (monospaced) and DejaVu Serif; glyphs past Latin-1 that a face lacks (… — → ⌘ ⏎)
// come from DejaVu Sans. Symbols are glyphs of the Material Icons font (see Symbols.h); only those
// its symbol table names are baked.
//
// Sizes are in points. Fonts are baked at the pixel density of the screens that show them (the
// raster scale: 2 on a screen of content scale 2), so text stays crisp; each font's Scale maps
// its pixels back to points, so Dear ImGui and the views lay text out in points at any scale.
//
// A view asks for a font by family, weight and size while it draws. A font not baked yet is
// baked between frames (rebuildIfNeeded, called by the window loop and the test harness); until
// then the closest baked font stands in. Every bake bakes the whole atlas again, so the program
// remembers the fonts a run used and asks for them early in the next, while its start-up screen
// shows, instead of baking the atlas again as each view first draws.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ImFont;
struct ImFontAtlas;
struct ImFontConfig;

namespace platformfiles {
class CoalescedWriter;
}

namespace ui {

enum class FontFamily { system, rounded, monospaced, serif, symbols };
enum class FontWeight { light, regular, medium, semibold, bold, heavy };

struct FontSpec {
    FontFamily family = FontFamily::system;
    FontWeight weight = FontWeight::regular;
    float size = 13.f;
    bool operator==(const FontSpec&) const = default;
};

class FontAtlas {
public:
    static FontAtlas& shared();

    ImFontAtlas* atlas() const { return atlas_; }
    // The font for this family, weight and size; while it is not baked yet, the closest baked font (it is
    // baked at the next rebuildIfNeeded).
    ImFont* font(const FontSpec& spec);
    // The baked font for exactly this family, weight and size, or null.
    ImFont* baked(const FontSpec& spec) const;
    // The family, weight and size a font was baked for (none for a font of another atlas).
    std::optional<FontSpec> specOf(const ImFont* font) const;
    // The font every window starts with: the system face, regular, 13 points.
    ImFont* defaultFont();

    void request(const FontSpec& spec);
    // Bakes the requested fonts (never during a frame). True when the atlas's pixels changed:
    // every window's renderer uploads the texture again (see generation()).
    bool rebuildIfNeeded();

    // Asks for the fonts listed in the file at `path` (those a run used; lines of "<family>
    // <weight> <size>"; a file that is missing, not a regular file or not such a list asks for
    // nothing), and makes it the file the atlas keeps its fonts in.
    void remember(const std::string& path);
    // While the run goes on, each time a view first asks for a font, the file is written again a
    // moment later (RememberSeconds; from rebuildIfNeeded, on a thread of its own) with every font
    // this run has used or was listed, so a run that ends without quitting still leaves them.
    static constexpr double RememberSeconds = 1.0;
    // Writes the fonts this run has used (at most MaxRemembered) to that file, when they differ
    // from what it holds, and waits for the write; a listed font no view asked for in this run is
    // left out. At the end of a run.
    void saveRemembered();
    static constexpr size_t MaxRemembered = 96;
    // The list written for these fonts, and the fonts read back from such a list (what is not a
    // font of a known family and weight at 4 to 512 points is left out).
    static std::string rememberedText(const std::vector<FontSpec>& specs);
    static std::vector<FontSpec> rememberedFonts(const std::string& text);
    // Counts rebuilds, so renderers know when their texture is stale.
    uint64_t generation() const { return generation_; }

    // Pixels per point the fonts are baked at (1 at first). Setting another scale bakes every
    // font again at the next rebuildIfNeeded; requireScale raises it only (windows call it
    // with their content scale, so the sharpest screen decides).
    float rasterScale() const { return scale_; }
    void setRasterScale(float scale) {
        if (scale > 0) scale_ = std::clamp(scale, 0.5f, 4.f);  // a NaN changes nothing
    }
    void requireScale(float scale) {
        if (scale > scale_) setRasterScale(scale);
    }
    // A font's size in points (its baked pixel size over the raster scale it was baked at).
    static float pointSize(const ImFont* font);

    // The font file for a face and weight (the nearest weight the family ships).
    static const char* fontPath(FontFamily family, FontWeight weight);

private:
    FontAtlas();
    ~FontAtlas();
    // A font, and whether a view asked for it in this run (not only the remembered list).
    struct Entry {
        FontSpec spec;
        ImFont* font;
        bool used = true;
    };
    struct Pending {
        FontSpec spec;
        bool used = true;
    };
    void ask(const FontSpec& spec, bool used);
    // Hands the list to the file's writer when it differs from what the file holds.
    void writeRemembered(const std::string& text);
    // Adds one font of a file, read once for every size and merge that uses it; null when the
    // file cannot be read.
    ImFont* addFontFile(const char* path, float pixels, const ImFontConfig& config, const unsigned short* ranges);

    ImFontAtlas* atlas_ = nullptr;
    // The font files' contents by path, which the atlas reads from without owning them.
    std::map<std::string, std::string> files_;
    std::vector<Entry> entries_;
    std::vector<Pending> pending_;
    std::string rememberPath_;
    std::string rememberedText_;  // as last read or written
    bool usedGrew_ = false;       // a font was asked for the first time since the list was written
    std::unique_ptr<platformfiles::CoalescedWriter> rememberWriter_;
    uint64_t generation_ = 0;
    bool built_ = false;
    float scale_ = 1.f;        // asked for
    float bakedScale_ = 1.f;   // the entries' fonts were baked at
};

}  // namespace ui
