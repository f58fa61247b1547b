/*
 * Turns UTF-8 strings into textured quads: FreeType rasterises glyphs on first use into an RGBA
 * atlas in memory, which is copied to a GL texture before drawing. load() builds a Face that
 * copies of a font share together with its atlas and mutex, while line height and spacing factors
 * belong to each copy. Measuring and drawing both walk the text through layout(), whose caller
 * must have a loaded face and hold its mutex. A second, process-wide mutex guards the creation and
 * release of FreeType faces.
 */
#include "platform/kit/ofTrueTypeFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "platform/kit/ofFileUtils.h"
#include "platform/kit/ofGLRenderer.h"
#include "platform/kit/ofLog.h"
#include "platform/kit/ofPixels.h"
#include "platform/kit/ofTexture.h"
#include "platform/kit/ofUtils.h"

namespace {

std::atomic<int> globalDpi{96};
constexpr int kInitialAtlasSize = 512;
constexpr int kMaxAtlasSize = 8192;

// FreeType's library may not create or free faces from two threads at once.
struct Library {
    std::mutex mutex;
    FT_Library library = nullptr;
    bool failed = false;
};

Library& library() {
    static Library* lib = new Library();  // never destroyed: fonts may outlive static teardown
    return *lib;
}

// Decodes one UTF-8 character at `i`, advancing it; malformed bytes give U+FFFD.
char32_t nextCodePoint(const std::string& s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    int extra;
    char32_t cp;
    if (c < 0x80) {
        ++i;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        // The low five bits start the code point and one byte follows: C3 A9 gives 3, then (3 <<
        // 6) | 0x29 = 0xE9.
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // The lead byte promises more bytes than are left, so the rest of the string becomes one
    // U+FFFD and no read goes past the end.
    if (i + size_t(extra) >= s.size()) {
        i = s.size();
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char cc = byte(i + size_t(k));
        if ((cc & 0xC0) != 0x80) {
            // Stops on the offending byte without consuming it, since it may begin a character of
            // its own.
            i += size_t(k);
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += size_t(extra) + 1;
    return cp > 0x10FFFF ? 0xFFFD : cp;
}

}  // namespace

// What copies of a font share. load() fills in size, mode and metrics before the face is shared,
// so they are read without the lock; glyphs, atlas, shelf position and texture change on use and
// need the mutex.
struct ofTrueTypeFont::Face {
    struct Glyph {
        FT_UInt index = 0;
        // A width and height of 0 mark a glyph with nothing to draw, because it has no ink or
        // found no room in the atlas.
        int atlasX = 0, atlasY = 0, width = 0, height = 0;
        int left = 0, top = 0;
        float advance = 0.f;
    };

    std::mutex mutex;
    FT_Face face = nullptr;
    int size = 0;
    bool antialiased = true;
    float ascender = 0.f, descender = 0.f, lineHeight = 0.f;
    std::unordered_map<char32_t, Glyph> glyphs;

    ofPixels atlas;
    // The next free spot on the current shelf and the height of its tallest glyph. The gaps keep
    // linear filtering from picking up a neighbour's pixels.
    int shelfX = 1, shelfY = 1, shelfHeight = 0;
    bool atlasDirty = false;
    ofTexture texture;

    ~Face() {
        // Null when load() could not open the font. Otherwise the library mutex is taken here, so
        // the last share of a face must not be dropped while holding it.
        if (!face) return;
        std::lock_guard<std::mutex> lock(library().mutex);
        FT_Done_Face(face);
    }

    // Finds room for a w x h glyph (with a one-pixel gutter); grows the atlas when full.
    bool place(int w, int h, int& x, int& y) {
        if (!atlas.isAllocated()) atlas.allocate(kInitialAtlasSize, kInitialAtlasSize, OF_PIXELS_RGBA);
        const int atlasW = int(atlas.getWidth());
        if (w + 2 > atlasW) return false;
        if (shelfX + w + 1 > atlasW) {
            shelfY += shelfHeight + 1;
            shelfX = 1;
            shelfHeight = 0;
        }
        // Only the height doubles, up to 8192. The row length stays the same, so the old pixels
        // can be copied as one block and glyphs already placed keep their positions.
        while (shelfY + h + 1 > int(atlas.getHeight())) {
            const size_t newHeight = atlas.getHeight() * 2;
            if (newHeight > size_t(kMaxAtlasSize)) return false;
            ofPixels grown;
            grown.allocate(atlas.getWidth(), newHeight, OF_PIXELS_RGBA);
            std::memcpy(grown.getData(), atlas.getData(), atlas.getTotalBytes());
            atlas = std::move(grown);
        }
        x = shelfX;
        y = shelfY;
        shelfX += w + 1;
        shelfHeight = std::max(shelfHeight, h);
        return true;
    }

    // Returns the cached glyph or rasterises it now. References to unordered_map elements survive
    // later insertions, so the result stays usable while more glyphs are added. A glyph that fails
    // to load is cached with zero advance and not tried again.
    const Glyph& glyph(char32_t cp) {
        auto it = glyphs.find(cp);
        if (it != glyphs.end()) return it->second;
        Glyph g;
        g.index = FT_Get_Char_Index(face, FT_ULong(cp));
        const FT_Int32 flags = FT_LOAD_RENDER | (antialiased ? FT_LOAD_TARGET_NORMAL : (FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME));
        if (FT_Load_Glyph(face, g.index, flags) == 0) {
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bitmap = slot->bitmap;
            g.advance = float(slot->advance.x) / 64.f;
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            const int w = int(bitmap.width), h = int(bitmap.rows);
            // Without room in the atlas the glyph keeps its advance but gets no size, so it takes
            // up space and is not drawn.
            if (w > 0 && h > 0 && place(w, h, g.atlasX, g.atlasY)) {
                g.width = w;
                g.height = h;
                for (int row = 0; row < h; ++row) {
                    const unsigned char* src = bitmap.buffer + row * bitmap.pitch;
                    uint8_t* dst = atlas.getData() + (size_t(g.atlasY + row) * atlas.getWidth() + size_t(g.atlasX)) * 4;
                    for (int col = 0; col < w; ++col, dst += 4) {
                        // Monochrome bitmaps pack eight pixels per byte, leftmost in the highest
                        // bit: column 10 is bit 5 of byte 1.
                        const uint8_t coverage = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                                                     ? ((src[col >> 3] >> (7 - (col & 7))) & 1 ? 255 : 0)
                                                     : src[col];
                        dst[0] = dst[1] = dst[2] = 255;
                        dst[3] = coverage;
                    }
                }
                atlasDirty = true;
            }
        }
        return glyphs.emplace(cp, g).first->second;
    }

    float kerning(FT_UInt previous, FT_UInt current) const {
        // Index 0 is the font's missing glyph, and also how layout() says there is no previous
        // glyph; neither is kerned.
        if (!previous || !current || !FT_HAS_KERNING(face)) return 0.f;
        FT_Vector delta{0, 0};
        FT_Get_Kerning(face, previous, current, FT_KERNING_DEFAULT, &delta);
        return float(delta.x) / 64.f;
    }

    // Makes the GL texture match the atlas; needs a current context.
    void upload() {
        if (!atlasDirty && texture.isAllocated()) return;
        // Text without ink, such as spaces, can get here before any glyph was placed; a blank
        // atlas still gives a texture.
        if (!atlas.isAllocated()) atlas.allocate(kInitialAtlasSize, kInitialAtlasSize, OF_PIXELS_RGBA);
        texture.loadData(atlas);
        // Stays dirty when the texture could not be made, so the next call tries again.
        atlasDirty = !texture.isAllocated();
    }
};

ofTrueTypeFont::ofTrueTypeFont() = default;
ofTrueTypeFont::~ofTrueTypeFont() = default;
ofTrueTypeFont::ofTrueTypeFont(const ofTrueTypeFont&) = default;
ofTrueTypeFont& ofTrueTypeFont::operator=(const ofTrueTypeFont&) = default;

// Zero or less restores 96. Fonts already loaded keep the resolution they were loaded with.
void ofTrueTypeFont::setGlobalDpi(int dpi) { globalDpi = dpi > 0 ? dpi : 96; }

bool ofTrueTypeFont::load(const std::string& path, int fontSize, bool antialiased, bool, bool, float, int dpi) {
    // Dropping the face first means a failed load leaves this font unloaded, while other copies
    // keep the old face. The line height is reset too, so setLineHeight() has to follow load().
    face_.reset();
    lineHeight_ = 0.f;
    if (fontSize <= 0) {
        ofLogError("ofTrueTypeFont") << "load(): invalid size " << fontSize << " for \"" << path << "\"";
        return false;
    }
    ofkit::noteFileRead(path);
    const std::string file = ofToDataPath(path);
    auto face = std::make_shared<Face>();
    {
        Library& lib = library();
        // Held only for this block: if a later step fails, ~Face() locks the same mutex, which one
        // thread cannot lock twice.
        std::lock_guard<std::mutex> lock(lib.mutex);
        if (!lib.library && !lib.failed) lib.failed = FT_Init_FreeType(&lib.library) != 0;
        if (lib.failed) {
            ofLogError("ofTrueTypeFont") << "load(): FreeType could not be initialised";
            return false;
        }
        if (FT_New_Face(lib.library, file.c_str(), 0, &face->face) != 0) {
            face->face = nullptr;
            ofLogError("ofTrueTypeFont") << "load(): couldn't load font \"" << file << "\"";
            return false;
        }
    }
    const FT_UInt resolution = FT_UInt(dpi > 0 ? dpi : globalDpi.load());
    // Sizes are in 1/64 point. 12 points at 96 dpi come to 12 * 96 / 72 = 16 pixels per em.
    if (FT_Set_Char_Size(face->face, FT_F26Dot6(fontSize) * 64, FT_F26Dot6(fontSize) * 64, resolution, resolution) != 0) {
        ofLogError("ofTrueTypeFont") << "load(): font \"" << file << "\" has no size " << fontSize;
        return false;
    }
    FT_Select_Charmap(face->face, FT_ENCODING_UNICODE);
    face->size = fontSize;
    face->antialiased = antialiased;
    const FT_Size_Metrics& metrics = face->face->size->metrics;
    face->ascender = float(metrics.ascender) / 64.f;
    face->descender = float(metrics.descender) / 64.f;
    face->lineHeight = float(metrics.height) / 64.f;
    face_ = std::move(face);
    lineHeight_ = face_->lineHeight;
    return true;
}

bool ofTrueTypeFont::isLoaded() const { return face_ != nullptr; }
int ofTrueTypeFont::getSize() const { return face_ ? face_->size : 0; }
bool ofTrueTypeFont::isAntiAliased() const { return face_ && face_->antialiased; }
float ofTrueTypeFont::getLineHeight() const { return lineHeight_; }
void ofTrueTypeFont::setLineHeight(float height) { lineHeight_ = height; }
float ofTrueTypeFont::getAscenderHeight() const { return face_ ? face_->ascender : 0.f; }
float ofTrueTypeFont::getDescenderHeight() const { return face_ ? face_->descender : 0.f; }

// Walks the text glyph by glyph: visit(glyph, pen x, baseline y) with the face locked.
template <typename Visit>
void ofTrueTypeFont::layout(const std::string& text, float x, float y, Visit&& visit) const {
    Face& f = *face_;
    float pen = x, baseline = y;
    FT_UInt previous = 0;
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = nextCodePoint(text, i);
        if (cp == U'\n') {
            pen = x;
            baseline += lineHeight_;
            previous = 0;
            continue;
        }
        if (cp == U'\r') continue;
        if (cp == U'\t') {
            // A tab is a fixed advance of four spaces, not a jump to a tab stop.
            pen += f.glyph(U' ').advance * spaceSize_ * letterSpacing_ * 4.f;
            previous = 0;
            continue;
        }
        const Face::Glyph& g = f.glyph(cp);
        pen += f.kerning(previous, g.index);
        visit(g, pen, baseline);
        pen += g.advance * letterSpacing_ * (cp == U' ' ? spaceSize_ : 1.f);
        previous = g.index;
    }
}

ofRectangle ofTrueTypeFont::getStringBoundingBox(const std::string& text, float x, float y) const {
    if (!face_ || text.empty()) return ofRectangle(x, y, 0.f, 0.f);
    std::lock_guard<std::mutex> lock(face_->mutex);
    constexpr float inf = std::numeric_limits<float>::infinity();
    float minX = inf, minY = inf, maxX = -inf, maxY = -inf;
    bool inked = false;
    layout(text, x, y, [&](const Face::Glyph& g, float pen, float baseline) {
        // Counting the pen itself makes the box start there when the ink begins further right; a
        // glyph with left = -2 at pen 0 gives minX = -2.
        minX = std::min(minX, std::min(pen, pen + float(g.left)));
        maxX = std::max(maxX, std::max(pen + g.advance * letterSpacing_, pen + float(g.left + g.width)));
        if (g.width > 0 && g.height > 0) {
            inked = true;
            minY = std::min(minY, baseline - float(g.top));
            maxY = std::max(maxY, baseline - float(g.top) + float(g.height));
        }
    });
    // No glyph was visited, as for text made of line breaks and tabs only.
    if (minX == inf) return ofRectangle(x, y, 0.f, 0.f);
    if (!inked) minY = maxY = y;
    return ofRectangle(minX, minY, maxX - minX, maxY - minY);
}

float ofTrueTypeFont::stringWidth(const std::string& text) const { return getStringBoundingBox(text, 0, 0).width; }
float ofTrueTypeFont::stringHeight(const std::string& text) const { return getStringBoundingBox(text, 0, 0).height; }

void ofTrueTypeFont::drawString(const std::string& text, float x, float y) const {
    if (!face_ || text.empty()) return;
    ofkit::RenderState& s = ofkit::state();
    if (!s.context) return;
    Face& f = *face_;
    std::lock_guard<std::mutex> lock(f.mutex);
    // Rasterise every glyph first, so the atlas is complete when it is uploaded.
    layout(text, x, y, [](const Face::Glyph&, float, float) {});
    f.upload();
    if (!f.texture.isAllocated()) return;
    // Read after the first walk, because growing the atlas changes the coordinates: row 256 is at
    // 0.5 in a 512-high atlas and at 0.25 in a 1024-high one.
    const float aw = float(f.atlas.getWidth()), ah = float(f.atlas.getHeight());
    const GLuint texture = f.texture.getId();
    // Whole-pixel origins keep the glyphs as sharp as they were rasterised.
    layout(text, std::round(x), std::round(y), [&](const Face::Glyph& g, float pen, float baseline) {
        if (g.width <= 0 || g.height <= 0) return;
        const float gx = std::round(pen) + float(g.left), gy = baseline - float(g.top);
        s.drawTexturedQuad(texture, gx, gy, float(g.width), float(g.height), float(g.atlasX) / aw,
                           float(g.atlasY) / ah, float(g.atlasX + g.width) / aw, float(g.atlasY + g.height) / ah);
    });
}

// The reference points into the shared face, so it holds only while some copy of the font keeps
// that face. Without a current context the texture is returned without an upload.
const ofTexture& ofTrueTypeFont::getFontTexture() const {
    static const ofTexture empty;
    if (!face_) return empty;
    std::lock_guard<std::mutex> lock(face_->mutex);
    if (ofkit::state().context) face_->upload();
    return face_->texture;
}
