#pragma once
// OpenGL for the kit's users: GLEW's declarations (include this before any other GL header) and
// the two small interfaces shared by the kit's drawable objects.
#include <GL/glew.h>

class ofTexture;

// Something that can draw itself at a position and size in the current target.
class ofBaseDraws {
public:
    virtual ~ofBaseDraws() = default;
    virtual void draw(float x, float y) const { draw(x, y, getWidth(), getHeight()); }
    virtual void draw(float x, float y, float w, float h) const = 0;
    virtual float getWidth() const = 0;
    virtual float getHeight() const = 0;
};

// Something that keeps its picture in a kit texture.
class ofBaseHasTexture {
public:
    virtual ~ofBaseHasTexture() = default;
    virtual ofTexture& getTexture() = 0;
    virtual const ofTexture& getTexture() const = 0;
};
