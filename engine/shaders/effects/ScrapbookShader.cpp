/*
 * Keeps a page buffer between calls, draws pictures onto it at random on a timer, and copies it to
 * the canvas. shade drives all of this: it fits the page to the canvas size, carries out a pending
 * clear, pastes when the interval has passed and then shows the page. clear only blackens the page
 * and raises needsClear, which shade turns into a timer restart. lastCaptureTime carries the
 * moment of the last paste or restart from one call to the next.
 */
#include "engine/shaders/effects/ScrapbookShader.h"

#include <algorithm>

#include "engine/model/Parameter.h"
#include "engine/shaders/KindSupport.h"
#include "engine/shaders/ShaderKind.h"
#include "engine/tilebrowser/CommonViews.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofTexture.h"
#include "platform/kit/ofUtils.h"

namespace {

void clearOpaque(ofFbo& fbo) {
    fbo.begin();
    ofClear(0, 0, 0, 255);
    fbo.end();
}

// The order of the tests matters: the pointer is checked before it is followed, and the buffer is
// known to be allocated before its texture is asked for.
bool pastable(const std::shared_ptr<ofFbo>& fbo) {
    return fbo && fbo->isAllocated() && fbo->getTexture().getId() != 0;
}

}  // namespace

ScrapbookShader::ScrapbookShader(ShaderSettings* settings)
    : Shader(settings),
      interval(requiredParameter(settings, "Interval")),
      minSize(requiredParameter(settings, "Min Size")),
      maxSize(requiredParameter(settings, "Max Size")),
      accumulate(requiredParameter(settings, "Accumulate")) {}

ScrapbookShader::~ScrapbookShader() { pageFbo.clear(); }

void ScrapbookShader::clear() {
    if (pageFbo.isAllocated()) clearOpaque(pageFbo);
    needsClear = true;
}

// One factor scales both canvas sides, so a pasted picture takes the canvas's proportions, not its
// own. The ranges put its centre anywhere on the canvas: with w = 1000 and f = 0.2, dw is 200 and
// x runs from -100 to 900, so the centre runs from 0 to 1000 and up to half the picture hangs over
// an edge.
void ScrapbookShader::paste(const ofFbo& picture, float w, float h, float lo, float hi) {
    const float f = ofRandom(lo, hi);
    const float dw = w * f, dh = h * f;
    const float x = ofRandom(-dw / 2, w - dw / 2);
    const float y = ofRandom(-dh / 2, h - dh / 2);
    picture.draw(x, y, dw, dh);
}

void ScrapbookShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!frame || !canvas || !frame->isAllocated() || !canvas->isAllocated()) return;
    const float w = canvas->getWidth(), h = canvas->getHeight();
    // A change of canvas size drops what was pasted so far and starts over with a black page.
    if (!pageFbo.isAllocated() || pageFbo.getWidth() != w || pageFbo.getHeight() != h) {
        pageFbo.allocate(static_cast<int>(w), static_cast<int>(h), GL_RGBA);
        clearOpaque(pageFbo);
        needsClear = true;
    }
    if (needsClear) {
        clearOpaque(pageFbo);
        needsClear = false;
        // Counting from here keeps a cleared page black for one whole interval before the first
        // paste.
        lastCaptureTime = ofGetElapsedTimef();
    }
    const float now = ofGetElapsedTimef();
    if (now - lastCaptureTime >= interval->value.load()) {
        // Set to the present time and not advanced by one interval, so a long pause leads to one
        // round of pastes and not to a burst that catches up.
        lastCaptureTime = now;
        if (!accumulate->boolValue.load()) clearOpaque(pageFbo);
        const float a = minSize->value.load(), b = maxSize->value.load();
        // The two sliders move independently, so the minimum may exceed the maximum; sorting them
        // gives paste an ordered range.
        const float lo = std::min(a, b), hi = std::max(a, b);
        pageFbo.begin();
        ofPushStyle();
        ofSetColor(255);
        if (frame->getTexture().getId() != 0) paste(*frame, w, h, lo, hi);
        // Slots are pasted in ascending order after slot 0, so where pictures overlap the higher
        // slot lies on top.
        for (int slot = 1; slot <= LastPastedSlot; ++slot) {
            if (!inputs.count(slot)) continue;
            const auto start = inputSource(slot);
            const auto picture = start ? start->frame() : nullptr;
            if (pastable(picture)) paste(*picture, w, h, lo, hi);
        }
        ofPopStyle();
        pageFbo.end();
    }
    // Runs on calls that paste nothing too, which holds the picture steady between intervals.
    canvas->begin();
    pageFbo.draw(0, 0);
    canvas->end();
}

void ScrapbookShader::drawSettings() {
    CommonViews::Title("Scrapbook", true);
    for (const auto& p : {interval, minSize, maxSize})
        CommonViews::ParameterSlider(p, tableOscillatorOf(shaderSettings.get(), p));
    CommonViews::Checkbox(accumulate);
}

// ---- The records ----------------------------------------------------------------------------------

std::span<const ShaderKind> scrapbookKinds() {
    using enum ParameterType;
    // Built on the first call and kept until the program ends, so the returned span stays valid.
    static const std::vector<ShaderKind> kinds = {
        {.id = 162, .name = "Scrapbook", .className = "Scrapbook", .ownName = "Scrapbook",
         .listings = {{ShaderCategory_Mix, 13}},
         .parameters = {P("Interval", 0.5, 0.05, 5).osc(), P("Min Size", 0.1, 0.01, 1).osc(),
                        P("Max Size", 0.5, 0.01, 1).osc(), P("Accumulate", bool_, 0, 0, 1)},
         .classes = classesOf<ScrapbookShader>()},
    };
    return kinds;
}
