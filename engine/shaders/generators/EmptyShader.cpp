/*
 * Draws the input frame onto the canvas through the program from "shaders/empty", which setup has
 * to load before shade runs.
 */
#include "engine/shaders/generators/EmptyShader.h"

#include "platform/kit/ofFbo.h"

void EmptyShader::setup() { shader.load("shaders/empty"); }

void EmptyShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!frame || !canvas) return;
    canvas->begin();
    shader.begin();
    shader.setUniformTexture("tex", frame->getTexture(), 4);
    frame->draw(0, 0);
    shader.end();
    canvas->end();
}
