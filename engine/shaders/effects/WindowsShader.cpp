/*
 * Draws a dialog window from filled rectangles and a gradient mesh, with the input frame scaled
 * into it. shade asks layout for the window's rectangle and the picture's size, then paints from
 * back to front: box, title bar, symbols, picture, separator and push buttons. Later positions
 * count from the title bar's corner or the window's right and bottom edges, so the margins of 12
 * and 96 in layout have to agree with the offsets in shade. Text depends on setup having loaded
 * the fonts; without them the title and the whole button row are left out.
 */
#include "engine/shaders/effects/WindowsShader.h"

#include <cmath>
#include <span>
#include <utility>
#include <tuple>
#include <vector>

#include <imgui.h>

#include "engine/model/Parameter.h"
#include "engine/persistence/FontService.h"
#include "engine/shaders/KindSupport.h"
#include "engine/shaders/ShaderKind.h"
#include "engine/tilebrowser/CommonViews.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofMesh.h"

namespace {

// A line from (x1, y1) towards (x2, y2), one pixel wide, the end point left out as lines are
// rasterised: axis-aligned lines as one rectangle, others pixel by pixel (the window draws only
// 45-degree slants).
void line(float x1, float y1, float x2, float y2) {
    // A reversed line is shifted by one so that its start is still drawn and its end is not: from
    // 16 to 4 the rectangle begins at 5 and is 12 wide, covering 5 to 16.
    if (y1 == y2) {
        ofDrawRectangle(std::min(x1, x2) + (x2 < x1 ? 1.0f : 0.0f), y1, std::fabs(x2 - x1), 1);
    } else if (x1 == x2) {
        ofDrawRectangle(x1, std::min(y1, y2) + (y2 < y1 ? 1.0f : 0.0f), 1, std::fabs(y2 - y1));
    } else {
        // The longer side sets the number of pixels, so a slant has no gaps: (4, 9) to (15, 20)
        // takes 11 steps and stops at (14, 19).
        const int steps = static_cast<int>(std::max(std::fabs(x2 - x1), std::fabs(y2 - y1)));
        for (int i = 0; i < steps; ++i)
            ofDrawRectangle(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps, 1, 1);
    }
}

// The grey of the chrome and the shades of its edges.
const ofColor Face(192, 192, 192), Light(223, 223, 223), Shadow(128, 128, 128), White(255, 255, 255), Black(0, 0, 0);

// Four edge lines of a box in two colours each: the outer top-left pair, the inner top-left pair,
// the inner bottom-right pair and the outer bottom-right pair.
void edges(float x, float y, float w, float h, const ofColor& outerTopLeft, const ofColor& innerTopLeft,
           const ofColor& innerBottomRight, const ofColor& outerBottomRight) {
    // Because line omits its end point, the outer top and left lines stop short of the far corners
    // and the bottom and right lines fill them. For x = 0 and w = 20 the top covers 0 to 18 and
    // the bottom 0 to 19.
    const float r = x + w, b = y + h;
    ofSetColor(outerTopLeft);
    line(x, y, r - 1, y);
    line(x, y, x, b - 1);
    ofSetColor(innerTopLeft);
    line(x + 1, y + 1, r - 2, y + 1);
    line(x + 1, y + 1, x + 1, b - 2);
    ofSetColor(innerBottomRight);
    line(x + 1, b - 2, r - 2, b - 2);
    line(r - 2, y + 1, r - 2, b - 2);
    ofSetColor(outerBottomRight);
    line(x, b - 1, r, b - 1);
    line(r - 1, y, r - 1, b);
}

// The title-bar buttons' symbols: lines from the button's left edge and the title bar's top.
struct Segment {
    float x1, y1, x2, y2;
};
// Vertical values count from the bar, while the button starts 5 below it, so 20 here is 15 down
// from the button's top.
constexpr Segment MinimiseSymbol[] = {{4, 20, 16, 20}};
// The outline of the rectangle (3, 8, 13, 13), a loop through its corners, under a thick top.
constexpr Segment MaximiseSymbol[] = {{3, 8, 16, 8}, {16, 8, 16, 21}, {16, 21, 3, 21}, {3, 21, 3, 8}, {3, 10, 16, 10}};
// A cross two pixels thick.
constexpr Segment CloseSymbol[] = {{4, 9, 15, 20}, {15, 9, 4, 20}, {5, 9, 16, 20}, {16, 9, 5, 20}};

// Sizes in canvas pixels; the "Scale" parameter does not change them.
constexpr float Border = 4, TitleHeight = 30, ButtonWidth = 95, ButtonHeight = 30, ButtonGap = 6;

}  // namespace

WindowsShader::WindowsShader(ShaderSettings* settings)
    : Shader(settings),
      title(requiredParameter(settings, "Window Title")),
      button1(requiredParameter(settings, "Button Text")),
      button2(requiredParameter(settings, "Button Text 2")),
      button3(requiredParameter(settings, "Button Text 3")),
      floating(requiredParameter(settings, "Floating")),
      scale(requiredParameter(settings, "Scale")),
      xPosition(requiredParameter(settings, "X Position")),
      yPosition(requiredParameter(settings, "Y Position")) {}

WindowsShader::~WindowsShader() = default;

// When no font path is found both fonts stay unloaded, which shade tests with isLoaded before
// measuring or drawing text.
void WindowsShader::setup() {
    const std::string path = FontService::getInstance()->fontPathForName("windows");
    if (path.empty()) return;
    titleFont.load(path, 16, true, true, false, 0.0f);
    buttonFont.load(path, 14, true, true, false, 0.0f);
}

void WindowsShader::drawBevel(float x, float y, float w, float h) {
    ofSetColor(Face);
    ofDrawRectangle(x, y, w, h);
    edges(x, y, w, h, White, Light, Shadow, Black);
}

// Sunken because the dark colours are on the top left and the light ones on the bottom right, the
// reverse of drawBevel. Nothing is filled, so what lies inside stays visible.
void WindowsShader::drawSunkenFrame(float x, float y, float w, float h) { edges(x, y, w, h, Shadow, Black, Light, White); }

void WindowsShader::drawFocusRect(float x, float y, float w, float h) {
    ofSetColor(Black);
    // Every second pixel is set, beginning at the corner. The first push button passes a width of
    // 87, which gives 44 dots per row, the last at offset 86, on the right-hand column.
    for (float px = x; px < x + w; px += 2) {
        ofDrawRectangle(px, y, 1, 1);
        ofDrawRectangle(px, y + h - 1, 1, 1);
    }
    for (float py = y; py < y + h; py += 2) {
        ofDrawRectangle(x, py, 1, 1);
        ofDrawRectangle(x + w - 1, py, 1, 1);
    }
}

// Fits the frame, at its own aspect, into the canvas less the chrome. A 16:9 frame on 1920 x 1080
// has 1908 x 984 available, a ratio of about 1.94 against 1.78, so the height limits it: the
// picture is about 1749 x 984 and the window about 1761 x 1080 at scale 1. Needs a frame height
// above zero and a canvas larger than 12 x 96.
WindowsShader::Layout WindowsShader::layout(float cw, float ch, float fw, float fh) const {
    const float s = scale->value.load();
    const float availW = cw - 12, availH = ch - 96, aspect = fw / fh;
    Layout l{};
    // A frame wider in proportion than the available area is limited by the width, any other by
    // the height.
    if (aspect > availW / availH) {
        l.contentWidth = availW * s;
        l.contentHeight = availW * s / aspect;
    } else {
        l.contentWidth = aspect * availH * s;
        l.contentHeight = availH * s;
    }
    // The chrome is added after scaling, so only the picture shrinks or grows: 984 at scale 0.5
    // gives a window 492 + 96 = 588 high.
    l.width = l.contentWidth + 12;
    l.height = l.contentHeight + 96;
    // The position names the window's centre as a fraction of the canvas, so 0.5 and 0.5 match the
    // centred placement below.
    if (floating->boolValue.load()) {
        l.x = cw * xPosition->value.load() - l.width / 2;
        l.y = ch * yPosition->value.load() - l.height / 2;
    } else {
        l.x = (cw - l.width) / 2;
        l.y = (ch - l.height) / 2;
    }
    return l;
}

void WindowsShader::drawCentredText(const std::string& text, float x, float y, float w, float h) const {
    // The box is measured for text drawn at the origin, so box.x and box.y are the offsets of the
    // visible text from its drawing point. Subtracting them centres the glyphs themselves: with
    // box.y = -10, a height of 12 and h = 30, the baseline lands at 9 + 10 = 19.
    const ofRectangle box = buttonFont.getStringBoundingBox(text, 0, 0);
    buttonFont.drawString(text, x + (w - box.width) / 2 - box.x, y + (h - box.height) / 2 - box.y);
}

void WindowsShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!frame || !canvas) return;
    canvas->begin();
    // Zero alpha leaves the canvas transparent around the window.
    ofClear(0, 0, 0, 0);
    ofPushStyle();
    const Layout l = layout(canvas->getWidth(), canvas->getHeight(), frame->getWidth(), frame->getHeight());
    const float winR = l.x + l.width, winB = l.y + l.height;
    drawBevel(l.x, l.y, l.width, l.height);

    // Title bar: navy on the left to light blue on the right.
    const float tx = l.x + Border, ty = l.y + Border, barW = l.width - 2 * Border;
    // A triangle strip needs its corners in zigzag order: top left, bottom left, top right, bottom
    // right. Both left corners are navy and both right ones blue, so the colour blends only across
    // the width.
    ofMesh bar(OF_PRIMITIVE_TRIANGLE_STRIP);
    const ofFloatColor navy(0, 0, 128 / 255.0f, 1), blue(16 / 255.0f, 132 / 255.0f, 208 / 255.0f, 1);
    for (const auto& [vx, vy, c] : {std::tuple{tx, ty, navy}, std::tuple{tx, ty + TitleHeight, navy},
                                    std::tuple{tx + barW, ty, blue}, std::tuple{tx + barW, ty + TitleHeight, blue}}) {
        bar.addVertex({vx, vy, 0});
        bar.addColor(c);
    }
    ofSetColor(White);
    bar.draw();
    ofSetColor(Face);
    ofDrawRectangle(tx + 4, ty + 8, 14, 14);
    ofSetColor(0, 0, 128);
    ofDrawRectangle(tx + 6, ty + 10, 10, 10);
    if (titleFont.isLoaded()) {
        const std::string text = title->getStringValue();
        const ofRectangle box = titleFont.getStringBoundingBox(text, 0, 0);
        ofSetColor(White);
        titleFont.drawString(text, tx + 24, ty + (TitleHeight - box.height) / 2 - box.y);
    }

    // Minimise, maximise and close, each a bevel with its symbol.
    const float c = tx + barW - 22, m = c - 22, n = m - 22;
    // The left edges are 22 apart for buttons 20 wide, which leaves two pixels between neighbours
    // and two at the bar's right end.
    const std::pair<float, std::span<const Segment>> buttons[] = {
        {n, MinimiseSymbol}, {m, MaximiseSymbol}, {c, CloseSymbol}};
    for (const auto& [bx, symbol] : buttons) {
        drawBevel(bx, ty + 5, 20, 20);
        ofSetColor(Black);
        for (const Segment& g : symbol) line(bx + g.x1, ty + g.y1, bx + g.x2, ty + g.y2);
    }

    // The picture in its sunken frame.
    ofSetColor(White);
    // White lies under the picture and shows through where the frame is transparent.
    ofDrawRectangle(tx + 2, ty + 32, l.contentWidth, l.contentHeight);
    // The frame is barW = contentWidth + 4 wide and contentHeight + 4 high, so its two-pixel edges
    // fit exactly around the picture placed at (tx + 2, ty + 32).
    drawSunkenFrame(tx, ty + TitleHeight, barW, l.contentHeight + 4);
    ofSetColor(White);
    frame->draw(tx + 2, ty + 32, l.contentWidth, l.contentHeight);

    // The sunken frame ends at ty + contentHeight + 34, so the separator sits four pixels below
    // it. A dark row directly above a white one makes it look engraved.
    const float sepY = ty + l.contentHeight + 38;
    ofSetColor(Shadow);
    line(tx + 6, sepY, winR - 10, sepY);
    ofSetColor(White);
    line(tx + 6, sepY + 1, winR - 10, sepY + 1);

    // Empty texts are dropped before placing, so the remaining buttons close up and the focus
    // rectangle goes to the first one that has text.
    std::vector<std::string> texts;
    for (const auto& p : {button1, button2, button3})
        if (std::string text = p->getStringValue(); !text.empty()) texts.push_back(std::move(text));
    if (!texts.empty() && buttonFont.isLoaded()) {
        const float k = static_cast<float>(texts.size());
        // The row is aligned to the right, 14 pixels from the window's edge: two buttons take 95 x
        // 2 + 6 = 196, so the first starts 210 left of that edge and the second 109.
        const float rowY = winB - 46, rowW = ButtonWidth * k + ButtonGap * (k - 1), x0 = winR - 14 - rowW;
        for (size_t i = 0; i < texts.size(); ++i) {
            const float bx = x0 + (ButtonWidth + ButtonGap) * static_cast<float>(i);
            drawBevel(bx, rowY, ButtonWidth, ButtonHeight);
            if (i == 0) drawFocusRect(bx + 4, rowY + 4, ButtonWidth - 8, ButtonHeight - 8);
            ofSetColor(Black);
            drawCentredText(texts[i], bx, rowY, ButtonWidth, ButtonHeight);
        }
    }
    ofPopStyle();
    // Comes after the style is restored, so the current colour is white on return whatever it was
    // before.
    ofSetColor(255);
    canvas->end();
}

void WindowsShader::drawSettings() {
    CommonViews::Title("Windows", true);
    for (const auto& p : {title, button1, button2, button3}) {
        char buffer[256] = {};
        // std::string::copy writes no terminator; the zeroed buffer and the limit of 255 bytes
        // guarantee one.
        p->getStringValue().copy(buffer, sizeof(buffer) - 1);
        // ImGui hides what follows "##" but counts it in the widget's identity, so the same field
        // of two shaders stays distinct.
        if (ImGui::InputText((p->name + "##" + shaderId).c_str(), buffer, sizeof(buffer))) p->setStringValue(buffer);
    }
    CommonViews::Checkbox(floating);
    if (!floating->boolValue.load()) return;
    CommonViews::ParameterSlider(scale, tableOscillatorOf(shaderSettings.get(), scale));
    CommonViews::Position2D("Position", "Position##" + shaderId, xPosition, yPosition,
                            tableOscillatorOf(shaderSettings.get(), xPosition),
                            tableOscillatorOf(shaderSettings.get(), yPosition), 0.5625f);
}

// ---- The records ----------------------------------------------------------------------------------

std::span<const ShaderKind> windowsKinds() {
    using enum ParameterType;
    // The constructor looks its parameters up by these names, so a rename has to be made in both
    // places.
    static const std::vector<ShaderKind> kinds = {
        {.id = 159, .name = "Windows", .className = "Windows", .ownName = "Windows",
         .listings = {{ShaderCategory_Transform, 16}},
         .parameters = {P("Window Title", text, 0, 0, 1).initialText("About Veloran"),
                        P("Button Text", text, 0, 0, 1).initialText("OK"), P("Button Text 2", text, 0, 0, 1),
                        P("Button Text 3", text, 0, 0, 1), P("Floating", bool_, 0, 0, 1), P("Scale", 1, 0.1, 2).osc(),
                        P("X Position", 0.5, 0, 1).osc(), P("Y Position", 0.5, 0, 1).osc()},
         .classes = classesOf<WindowsShader>()},
    };
    return kinds;
}
