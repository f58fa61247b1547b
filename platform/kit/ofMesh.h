#pragma once
// Vertices with optional per-vertex colours, texture coordinates and 32-bit indices, drawn as
// triangles, triangle strips or fans, lines, line strips or loops, or points. Line modes use the
// current line width (drawn as quads); points are squares of that width. Without colours (or with
// fewer colours than vertices) the current drawing colour is used.
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/kit/ofColor.h"

enum ofPrimitiveMode {
    OF_PRIMITIVE_TRIANGLES,
    OF_PRIMITIVE_TRIANGLE_STRIP,
    OF_PRIMITIVE_TRIANGLE_FAN,
    OF_PRIMITIVE_LINES,
    OF_PRIMITIVE_LINE_STRIP,
    OF_PRIMITIVE_LINE_LOOP,
    OF_PRIMITIVE_POINTS,
};

using ofIndexType = uint32_t;

class ofMesh {
public:
    ofMesh() = default;
    explicit ofMesh(ofPrimitiveMode mode) : mode_(mode) {}

    void setMode(ofPrimitiveMode mode) { mode_ = mode; }
    ofPrimitiveMode getMode() const { return mode_; }

    void addVertex(const glm::vec3& v) { vertices_.push_back(v); }
    void addVertices(const std::vector<glm::vec3>& v) { vertices_.insert(vertices_.end(), v.begin(), v.end()); }
    void addColor(const ofFloatColor& c) { colors_.push_back(c); }
    void addColors(const std::vector<ofFloatColor>& c) { colors_.insert(colors_.end(), c.begin(), c.end()); }
    void addTexCoord(const glm::vec2& t) { texCoords_.push_back(t); }
    void addIndex(ofIndexType i) { indices_.push_back(i); }
    void addIndices(const std::vector<ofIndexType>& i) { indices_.insert(indices_.end(), i.begin(), i.end()); }
    void addTriangle(ofIndexType a, ofIndexType b, ofIndexType c) {
        indices_.push_back(a);
        indices_.push_back(b);
        indices_.push_back(c);
    }

    std::vector<glm::vec3>& getVertices() { return vertices_; }
    const std::vector<glm::vec3>& getVertices() const { return vertices_; }
    std::vector<ofFloatColor>& getColors() { return colors_; }
    const std::vector<ofFloatColor>& getColors() const { return colors_; }
    std::vector<glm::vec2>& getTexCoords() { return texCoords_; }
    const std::vector<glm::vec2>& getTexCoords() const { return texCoords_; }
    std::vector<ofIndexType>& getIndices() { return indices_; }
    const std::vector<ofIndexType>& getIndices() const { return indices_; }
    size_t getNumVertices() const { return vertices_.size(); }
    size_t getNumColors() const { return colors_.size(); }
    size_t getNumIndices() const { return indices_.size(); }
    bool hasColors() const { return !colors_.empty(); }
    bool hasIndices() const { return !indices_.empty(); }

    // Empties every list; their storage is kept for refilling.
    void clear() {
        vertices_.clear();
        colors_.clear();
        texCoords_.clear();
        indices_.clear();
    }

    void draw() const;

private:
    ofPrimitiveMode mode_ = OF_PRIMITIVE_TRIANGLES;
    std::vector<glm::vec3> vertices_;
    std::vector<ofFloatColor> colors_;
    std::vector<glm::vec2> texCoords_;
    std::vector<ofIndexType> indices_;
};

// The kit's meshes always hold 3-D vertices, float colours and 2-D texture coordinates.
template <typename Vertex, typename Normal, typename Color, typename TexCoord>
using ofMesh_ = ofMesh;
