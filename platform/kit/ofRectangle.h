/*
 * Holds a rectangle as a corner and a size, and answers questions about its edges, area and
 * contents. Width and height may be negative: the edge getters sort each pair of coordinates, and
 * inside() and growToInclude() go through them, so both work on the area covered either way.
 * Comparison uses the stored values, so the same area written with a negative size counts as
 * different.
 */
#pragma once
// An axis-aligned rectangle in the kit's y-down pixel space: (x, y) is the top-left corner.
#include <algorithm>

#include <glm/vec2.hpp>

class ofRectangle {
public:
    float x = 0.f, y = 0.f, width = 0.f, height = 0.f;

    constexpr ofRectangle() = default;
    constexpr ofRectangle(float px, float py, float w, float h) : x(px), y(py), width(w), height(h) {}

    void set(float px, float py, float w, float h) { *this = ofRectangle(px, py, w, h); }

    float getX() const { return x; }
    float getY() const { return y; }
    float getWidth() const { return width; }
    float getHeight() const { return height; }
    // With x = 10 and width = -4 the left edge is 6 and the right edge 10.
    float getLeft() const { return std::min(x, x + width); }
    float getRight() const { return std::max(x, x + width); }
    float getTop() const { return std::min(y, y + height); }
    float getBottom() const { return std::max(y, y + height); }
    float getArea() const { return width * height < 0.f ? -(width * height) : width * height; }
    glm::vec2 getPosition() const { return {x, y}; }
    glm::vec2 getCenter() const { return {x + width * 0.5f, y + height * 0.5f}; }

    bool inside(float px, float py) const {
        // Strict comparisons leave points on an edge outside, so a rectangle of zero width or
        // height contains none.
        return px > getLeft() && py > getTop() && px < getRight() && py < getBottom();
    }
    bool inside(const glm::vec2& p) const { return inside(p.x, p.y); }

    // Grows this rectangle to cover the other one as well.
    void growToInclude(const ofRectangle& other) {
        // All four edges are read before set() overwrites the fields they come from.
        const float left = std::min(getLeft(), other.getLeft());
        const float top = std::min(getTop(), other.getTop());
        const float right = std::max(getRight(), other.getRight());
        const float bottom = std::max(getBottom(), other.getBottom());
        set(left, top, right - left, bottom - top);
    }

    bool operator==(const ofRectangle& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    bool operator!=(const ofRectangle& o) const { return !(*this == o); }
};
