// The transform block's placement: crop the input into a buffer of the canvas's size, then draw
// that buffer onto the canvas where the mode puts it; an input that nothing crops, of the canvas's
// size, is drawn onto the canvas at once.
#include "engine/shaders/settings/TransformParameters.h"

#include <cmath>

#include "engine/model/Constants.h"
#include "engine/nodes/SharedTextureRegistry.h"

#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGLRenderer.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofShader.h"
#include "platform/kit/ofTexture.h"

void TransformParameters::releaseResources() {
    cropFbo.reset();
    placement.reset();
    filteredPlacement.reset();
}

void TransformParameters::apply(const ofTexture& input, const std::shared_ptr<ofFbo>& canvas) {
    if (!canvas || !canvas->isAllocated()) return;
    const float tw = input.getWidth();
    const float th = input.getHeight();
    const float cw = canvas->getWidth();
    const float ch = canvas->getHeight();
    const float cropWidth = tw * (maxX->value - minX->value);
    const float cropHeight = th * (maxY->value - minY->value);

    // The front end's crop pad shows the crop buffer when it asked for it.
    auto* registry = SharedTextureRegistry::getInstance();
    const std::string cropId = "transformCrop:" + ownerId;
    const bool padShown = registry->isRegistered(cropId);
    // Nothing cropped from an input of the canvas's size, blended as the kit blends: the buffer would
    // hold the input pixel for pixel (blended over transparent black), so the input is placed
    // directly through a program that gives the buffer's pixels.
    const bool uncropped = minX->value == 0.0f && maxX->value == 1.0f && minY->value == 0.0f && maxY->value == 1.0f;
    const bool direct = uncropped && !padShown && input.isAllocated() && ofkit::state().alphaBlending &&
                        static_cast<int>(tw) == static_cast<int>(cw) && static_cast<int>(th) == static_cast<int>(ch);
    if (direct) {
        cropFbo.reset();
    } else {
        if (!cropFbo) cropFbo = std::make_shared<ofFbo>();
        if (!cropFbo->isAllocated() || static_cast<int>(cropFbo->getWidth()) != static_cast<int>(cw) ||
            static_cast<int>(cropFbo->getHeight()) != static_cast<int>(ch))
            cropFbo->allocate(static_cast<int>(cw), static_cast<int>(ch), GL_RGBA);
        cropFbo->begin();
        ofClear(0, 0, 0, 0);
        if (cropWidth > 0.0f && cropHeight > 0.0f && input.isAllocated()) {
            ofSetColor(255);
            input.drawSubsection(0, 0, cropFbo->getWidth(), cropFbo->getHeight(), tw * minX->value, th * minY->value,
                                 cropWidth, cropHeight);
        }
        cropFbo->end();
        if (padShown)
            registry->publishFramebuffer(cropId, cropFbo->getIdDrawBuffer(), static_cast<int>(cropFbo->getWidth()),
                                         static_cast<int>(cropFbo->getHeight()));
    }

    const float s = scale->value;
    const float a = cropHeight > 0.0f ? cropWidth / cropHeight : cw / ch;
    const float c = cw / ch;
    float w = s * cropWidth;
    float h = s * cropHeight;
    bool centred = true;
    switch (mode->intValue.load()) {
        case PlacementFill:
            w = s * cw;
            h = s * ch;
            break;
        case PlacementFit:
            w = a > c ? s * cw : s * ch * a;
            h = a > c ? s * cw / a : s * ch;
            break;
        case PlacementFillAspect:
            w = a > c ? s * ch * a : s * cw;
            h = a > c ? s * ch : s * cw / a;
            break;
        default:
            centred = false;
            break;
    }
    float x = (cw - w) / 2.0f;
    float y = (ch - h) / 2.0f;
    if (!centred) {
        if (center->boolValue) {
            x = (cw - cropWidth) / 2.0f;
            y = (ch - cropHeight) / 2.0f;
        } else {
            x = cw * this->x->value;
            y = ch * this->y->value;
        }
        if (scaleFromCenter->boolValue) {
            x -= (w - cropWidth) / 2.0f;
            y -= (h - cropHeight) / 2.0f;
        }
    }

    canvas->begin();
    ofPushMatrix();
    if (verticalFlip->value != 0.0f) {
        ofTranslate(0.0f, ch, 0.0f);
        ofScale(1.0f, -1.0f, 1.0f);
    }
    if (horizontalFlip->value != 0.0f) {
        ofTranslate(cw, 0.0f, 0.0f);
        ofScale(-1.0f, 1.0f, 1.0f);
    }
    if (backgroundEnabled->boolValue) {
        const auto color = backgroundColor->getColor();
        ofClear(color[0] * 255.0f, color[1] * 255.0f, color[2] * 255.0f, color[3] * 255.0f);
    } else {
        ofClear(0, 0, 0, 0);
    }
    ofSetColor(255);
    if (!direct) {
        cropFbo->draw(x, y, w, h);
    } else {
        // Each texel onto one pixel, or filtered as the buffer would be.
        const bool oneToOne = w == tw && h == th && x == std::floor(x) && y == std::floor(y);
        std::unique_ptr<ofShader>& program = oneToOne ? placement : filteredPlacement;
        if (!program) {
            program = std::make_unique<ofShader>();
            program->load(oneToOne ? "shaders/TransformPlacement" : "shaders/TransformPlacementFiltered");
        }
        if (program->isLoaded()) program->begin();
        input.draw(x, y, w, h);
        if (program->isLoaded()) program->end();
    }
    ofPopMatrix();
    canvas->end();
}
