/*
 * Turns shape calls into vertices and indices added to the shared ofkit::RenderState, which
 * collects them into a batch until it is flushed. Shapes copy the current colour when they are
 * added, so a later colour change affects only later shapes. Calls that change GL directly, such
 * as clearing and capability switches, flush first and skip GL when there is no context. Style and
 * model-view matrix live in that same state, each with its own stack, so pushing one does not save
 * the other.
 */
#include "platform/kit/ofGraphics.h"

#include "platform/kit/ofGLRenderer.h"  // GLEW before GLFW's GL header

#include <GLFW/glfw3.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace {

// Called at the start of a shape, before it takes its first vertex index, so that the shape is not
// drawn with a texture selected by an earlier picture.
ofkit::RenderState& untextured() {
    ofkit::RenderState& s = ofkit::state();
    s.useTexture(0);
    return s;
}

}  // namespace

void ofClear(float r, float g, float b, float a) {
    ofkit::RenderState& s = ofkit::state();
    if (!s.context) return;
    // Shapes collected before the clear must be drawn first; left in the batch, they would appear
    // on top of the cleared target.
    s.flush();
    // GL takes components in 0..1: 255 becomes 1.0 and 51 becomes 0.2.
    glClearColor(r / 255.f, g / 255.f, b / 255.f, a / 255.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Alpha defaults to 0, so ofClear(0) leaves transparent black, while the ofColor overload uses the
// alpha the colour carries.
void ofClear(float brightness, float a) { ofClear(brightness, brightness, brightness, a); }
void ofClear(const ofColor& color) { ofClear(color.r, color.g, color.b, color.a); }

void ofSetColor(int r, int g, int b) { ofSetColor(r, g, b, 255); }
void ofSetColor(int r, int g, int b, int a) { ofSetColor(ofColor(float(r), float(g), float(b), float(a))); }
void ofSetColor(int gray) { ofSetColor(gray, gray, gray, 255); }
void ofSetColor(const ofColor& color) { ofkit::state().color = ofFloatColor(color); }
void ofSetColor(const ofColor& color, int alpha) {
    ofColor c = color;
    // Clamped before the narrowing cast, which would otherwise wrap: 300 would become 44 and -1
    // would become 255.
    c.a = static_cast<unsigned char>(alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha));
    ofSetColor(c);
}
void ofSetColor(const ofFloatColor& color) { ofkit::state().color = color; }
ofFloatColor ofGetColor() { return ofkit::state().color; }

void ofSetLineWidth(float width) { ofkit::state().lineWidth = width; }
float ofGetLineWidth() { return ofkit::state().lineWidth; }
// A circle needs three segments to enclose an area, so 2, 1, 0 and negative values all become 3.
void ofSetCircleResolution(int resolution) { ofkit::state().circleResolution = resolution < 3 ? 3 : resolution; }

void ofDrawRectangle(float x, float y, float w, float h) {
    ofkit::RenderState& s = untextured();
    // Texture coordinates span the rectangle, so a program drawn with it sees coord 0..1.
    const uint32_t a = s.addVertex(x, y, 0.f, 0.f, 0.f, s.color);
    s.addVertex(x + w, y, 0.f, 1.f, 0.f, s.color);
    s.addVertex(x + w, y + h, 0.f, 1.f, 1.f, s.color);
    s.addVertex(x, y + h, 0.f, 0.f, 1.f, s.color);
    // Two triangles share the diagonal from the first corner to the third. With a = 8 the indices
    // are 8, 9, 10 and 8, 10, 11, which relies on the four vertices being numbered consecutively.
    for (uint32_t i : {a, a + 1, a + 2, a, a + 2, a + 3}) s.addIndex(i);
}

void ofDrawRectangle(const ofRectangle& rect) { ofDrawRectangle(rect.x, rect.y, rect.width, rect.height); }
void ofDrawRectangle(const glm::vec3& p, float w, float h) { ofDrawRectangle(p.x, p.y, w, h); }

// Builds a fan: one centre vertex, n rim vertices and n triangles. The default resolution of 20
// gives 21 vertices and 60 indices.
void ofDrawCircle(float x, float y, float z, float radius) {
    ofkit::RenderState& s = untextured();
    const int n = s.circleResolution;
    const uint32_t centre = s.addVertex(x, y, z, 0.5f, 0.5f, s.color);
    for (int k = 0; k < n; ++k) {
        const float angle = 2.f * float(M_PI) * float(k) / float(n);
        const float cx = std::cos(angle), cy = std::sin(angle);
        // The texture coordinates map the circle into the unit square: the centre is (0.5, 0.5)
        // and the rim point at angle 0 is (1, 0.5).
        s.addVertex(x + radius * cx, y + radius * cy, z, 0.5f + 0.5f * cx, 0.5f + 0.5f * cy, s.color);
    }
    for (int k = 0; k < n; ++k) {
        s.addIndex(centre);
        s.addIndex(centre + 1 + uint32_t(k));
        // The modulo closes the circle. With n = 20 the last triangle (k = 19) joins centre + 20
        // back to centre + 1 instead of running past the rim.
        s.addIndex(centre + 1 + uint32_t((k + 1) % n));
    }
}

void ofDrawCircle(float x, float y, float radius) { ofDrawCircle(x, y, 0.f, radius); }
void ofDrawCircle(const glm::vec2& c, float radius) { ofDrawCircle(c.x, c.y, 0.f, radius); }
void ofDrawCircle(const glm::vec3& c, float radius) { ofDrawCircle(c.x, c.y, c.z, radius); }

void ofDrawTriangle(const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3) {
    ofkit::RenderState& s = untextured();
    const uint32_t a = s.addVertex(p1.x, p1.y, p1.z, 0.f, 0.f, s.color);
    s.addVertex(p2.x, p2.y, p2.z, 0.f, 0.f, s.color);
    s.addVertex(p3.x, p3.y, p3.z, 0.f, 0.f, s.color);
    for (uint32_t i : {a, a + 1, a + 2}) s.addIndex(i);
}

void ofDrawTriangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    ofDrawTriangle(glm::vec3(x1, y1, 0.f), glm::vec3(x2, y2, 0.f), glm::vec3(x3, y3, 0.f));
}

void ofDrawLine(const glm::vec3& p1, const glm::vec3& p2) {
    ofkit::RenderState& s = untextured();
    // Both ends are turned into screen positions before the line is widened, so its width stays in
    // pixels whatever scale is set.
    s.addThickLine({s.toScreen(p1.x, p1.y, p1.z), s.toScreen(p2.x, p2.y, p2.z)}, false, s.lineWidth, s.color);
}

void ofDrawLine(float x1, float y1, float x2, float y2) { ofDrawLine(glm::vec3(x1, y1, 0.f), glm::vec3(x2, y2, 0.f)); }

namespace {

// Switches a GL capability of the current context, after drawing what was collected before.
void setCapability(GLenum capability, bool on) {
    ofkit::RenderState& s = ofkit::state();
    if (!s.context) return;
    s.flush();
    if (on) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

}  // namespace

void ofEnableAlphaBlending() {
    // Recorded even without a context, so that ofPushStyle and ofPopStyle still see what was asked
    // for.
    ofkit::state().alphaBlending = true;
    setCapability(GL_BLEND, true);
    // Set after the flush in setCapability, so shapes collected earlier keep the blend function
    // they were drawn under.
    if (ofkit::state().context) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void ofDisableAlphaBlending() {
    ofkit::state().alphaBlending = false;
    setCapability(GL_BLEND, false);
}

// Unlike blending, this leaves no record in the state, so ofPopStyle does not restore it.
void ofEnableAntiAliasing() { setCapability(GL_MULTISAMPLE, true); }
void ofDisableAntiAliasing() { setCapability(GL_MULTISAMPLE, false); }

void ofEnableSmoothing() { ofkit::state().smoothing = true; }
void ofDisableSmoothing() { ofkit::state().smoothing = false; }

void ofPushStyle() {
    ofkit::RenderState& s = ofkit::state();
    // The values are given in the order in which Style expects them.
    s.styleStack.push_back({s.color, s.lineWidth, s.circleResolution, s.alphaBlending, s.smoothing});
}

void ofPopStyle() {
    ofkit::RenderState& s = ofkit::state();
    if (s.styleStack.empty()) return;
    // A copy, because pop_back destroys the element it came from.
    const ofkit::RenderState::Style saved = s.styleStack.back();
    s.styleStack.pop_back();
    s.color = saved.color;
    s.lineWidth = saved.lineWidth;
    s.circleResolution = saved.circleResolution;
    s.smoothing = saved.smoothing;
    // Switching blending flushes the batch, so it is done only on a real change; otherwise shapes
    // before and after the pop can share a batch.
    if (saved.alphaBlending != s.alphaBlending) {
        if (saved.alphaBlending) {
            ofEnableAlphaBlending();
        } else {
            ofDisableAlphaBlending();
        }
    }
}

void ofPushMatrix() {
    ofkit::RenderState& s = ofkit::state();
    s.matrixStack.push_back(s.modelView);
}

void ofPopMatrix() {
    ofkit::RenderState& s = ofkit::state();
    if (s.matrixStack.empty()) return;
    s.modelView = s.matrixStack.back();
    s.matrixStack.pop_back();
}

void ofTranslate(float x, float y, float z) {
    ofkit::RenderState& s = ofkit::state();
    // glm multiplies on the right, so the move happens in the already transformed coordinates:
    // starting from identity, a scale by 2 and then a translation of 10 shifts by 20 pixels.
    s.modelView = glm::translate(s.modelView, glm::vec3(x, y, z));
}

void ofTranslate(const glm::vec2& p) { ofTranslate(p.x, p.y, 0.f); }
void ofTranslate(const glm::vec3& p) { ofTranslate(p.x, p.y, p.z); }

void ofScale(float x, float y, float z) {
    ofkit::RenderState& s = ofkit::state();
    s.modelView = glm::scale(s.modelView, glm::vec3(x, y, z));
}

// Scales z as well, whereas ofScale(x, y) leaves z at 1.
void ofScale(float amount) { ofScale(amount, amount, amount); }

void ofRotateDeg(float degrees, float axisX, float axisY, float axisZ) {
    const glm::vec3 axis(axisX, axisY, axisZ);
    // A zero axis has no direction; glm::rotate normalises the axis, which would fill the matrix
    // with NaN.
    if (axisX == 0.f && axisY == 0.f && axisZ == 0.f) return;
    ofkit::RenderState& s = ofkit::state();
    s.modelView = glm::rotate(s.modelView, glm::radians(degrees), axis);
}

void ofRotateDeg(float degrees) { ofRotateDeg(degrees, 0.f, 0.f, 1.f); }
void ofRotateZDeg(float degrees) { ofRotateDeg(degrees, 0.f, 0.f, 1.f); }
// Replaces only the current matrix; those saved by ofPushMatrix stay on the stack.
void ofLoadIdentityMatrix() { ofkit::state().modelView = glm::mat4(1.f); }

int ofGetWidth() {
    ofkit::RenderState& s = ofkit::state();
    int w = 0, h = 0;
    // GLFW reports this in screen coordinates, which can differ from frame buffer pixels on
    // high-density displays. Without a context the result stays 0.
    if (s.context) glfwGetWindowSize(s.context, &w, &h);
    return w;
}

int ofGetHeight() {
    ofkit::RenderState& s = ofkit::state();
    int w = 0, h = 0;
    if (s.context) glfwGetWindowSize(s.context, &w, &h);
    return h;
}
