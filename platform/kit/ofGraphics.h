#pragma once
// The kit's drawing functions: clearing, colour, shapes, lines, blending and the matrix stack.
// They draw into the current target of the context current on the calling thread: the frame
// buffer between ofFbo::begin and end, otherwise the window. Coordinates are pixels with the
// origin at the top-left and y down.
//
// Lines (ofDrawLine, ofPolyline, line meshes) are drawn as quads of the current line width in
// pixels, since core profile has no wide lines. Consecutive shapes are drawn as one batch.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/kit/ofColor.h"
#include "platform/kit/ofRectangle.h"

// Clears colour (components 0..255) and depth of the current target.
void ofClear(float r, float g, float b, float a = 0.f);
void ofClear(float brightness, float a = 0.f);
void ofClear(const ofColor& color);

// The drawing colour (components 0..255; float colours 0..1).
void ofSetColor(int r, int g, int b);
void ofSetColor(int r, int g, int b, int a);
void ofSetColor(int gray);
void ofSetColor(const ofColor& color);
void ofSetColor(const ofColor& color, int alpha);
void ofSetColor(const ofFloatColor& color);
ofFloatColor ofGetColor();

void ofSetLineWidth(float width);
float ofGetLineWidth();
// Segments of the circles drawn from now on (default 20).
void ofSetCircleResolution(int resolution);

void ofDrawRectangle(float x, float y, float w, float h);
void ofDrawRectangle(const ofRectangle& rect);
void ofDrawRectangle(const glm::vec3& position, float w, float h);
void ofDrawCircle(float x, float y, float radius);
void ofDrawCircle(float x, float y, float z, float radius);
void ofDrawCircle(const glm::vec2& centre, float radius);
void ofDrawCircle(const glm::vec3& centre, float radius);
void ofDrawTriangle(float x1, float y1, float x2, float y2, float x3, float y3);
void ofDrawTriangle(const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3);
void ofDrawLine(float x1, float y1, float x2, float y2);
void ofDrawLine(const glm::vec3& p1, const glm::vec3& p2);

// Blending: source alpha, one minus source alpha (on in every new context).
void ofEnableAlphaBlending();
void ofDisableAlphaBlending();
// Multisample anti-aliasing of the current target.
void ofEnableAntiAliasing();
void ofDisableAntiAliasing();
// Shape smoothing: recorded only; the kit's shapes are drawn the same either way.
void ofEnableSmoothing();
void ofDisableSmoothing();

// The drawing style: colour, line width, circle resolution, alpha blending and smoothing.
// ofPopStyle restores what the matching ofPushStyle saved (and does nothing without one).
void ofPushStyle();
void ofPopStyle();

// The model-view matrix stack (glm). Rotations are about the z axis unless an axis is given.
void ofPushMatrix();
void ofPopMatrix();
void ofTranslate(float x, float y, float z = 0.f);
void ofTranslate(const glm::vec2& p);
void ofTranslate(const glm::vec3& p);
void ofScale(float x, float y, float z = 1.f);
void ofScale(float amount);
void ofRotateDeg(float degrees);
void ofRotateDeg(float degrees, float axisX, float axisY, float axisZ);
void ofRotateZDeg(float degrees);
void ofLoadIdentityMatrix();

// Size of the window whose context is current (the engine's hidden window while the engine
// draws), whatever frame buffer is begun.
int ofGetWidth();
int ofGetHeight();
