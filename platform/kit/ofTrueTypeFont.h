#pragma once
// Text with a TrueType/OpenType font (FreeType): UTF-8 strings drawn from a glyph atlas texture
// kept per loaded font and size, in the current drawing colour.
//
// Sizes are points at the kit's resolution of 96 dots per inch unless a resolution is given.
// Glyphs are rasterised the first time a string uses them, so every character of the font is
// available (the full-character-set switch changes nothing). Measuring needs no GL context;
// drawing does. Copies share the loaded face and its atlas.
#include <memory>
#include <string>

#include "platform/kit/ofRectangle.h"

class ofTexture;

class ofTrueTypeFont {
public:
    ofTrueTypeFont();
    ~ofTrueTypeFont();
    ofTrueTypeFont(const ofTrueTypeFont&);
    ofTrueTypeFont& operator=(const ofTrueTypeFont&);

    // Loads the font file (relative paths below the data root) at the size in points. Contours
    // and their simplification are not made. False, with a log line under "ofTrueTypeFont", when
    // the file cannot be read as a font.
    bool load(const std::string& path, int fontSize, bool antialiased = true, bool fullCharacterSet = true,
              bool makeContours = false, float simplifyAmount = 0.3f, int dpi = 0);
    bool isLoaded() const;
    int getSize() const;
    bool isAntiAliased() const;

    // Distance between baselines of consecutive lines, in pixels.
    float getLineHeight() const;
    void setLineHeight(float height);
    float getAscenderHeight() const;
    float getDescenderHeight() const;  // negative: below the baseline
    // Factor on every glyph's advance (1 = the font's own spacing).
    float getLetterSpacing() const { return letterSpacing_; }
    void setLetterSpacing(float spacing) { letterSpacing_ = spacing; }
    // Factor on the width of a space.
    float getSpaceSize() const { return spaceSize_; }
    void setSpaceSize(float size) { spaceSize_ = size; }

    // The box of the text drawn with its first baseline starting at (x, y), y down: the inked
    // area of the glyphs, widened to the advance of the last glyph of each line. "\n" starts a new
    // line. An empty text gives a zero-size box at (x, y).
    ofRectangle getStringBoundingBox(const std::string& text, float x, float y) const;
    float stringWidth(const std::string& text) const;
    float stringHeight(const std::string& text) const;

    // Draws the text with its first baseline starting at (x, y).
    void drawString(const std::string& text, float x, float y) const;

    // The atlas texture (needs a GL context; empty before the first draw).
    const ofTexture& getFontTexture() const;

    static void setGlobalDpi(int dpi);

private:
    struct Face;
    template <typename Visit>
    void layout(const std::string& text, float x, float y, Visit&& visit) const;

    std::shared_ptr<Face> face_;
    float lineHeight_ = 0.f;
    float letterSpacing_ = 1.f;
    float spaceSize_ = 1.f;
};
