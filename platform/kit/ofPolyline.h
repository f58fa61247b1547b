#pragma once
// A line through points, open or closed, drawn with the current colour and line width.
#include <vector>

#include <glm/vec3.hpp>

class ofPolyline {
public:
    ofPolyline() = default;
    explicit ofPolyline(const std::vector<glm::vec3>& points) : points_(points) {}

    void addVertex(float x, float y, float z = 0.f) { points_.emplace_back(x, y, z); }
    void addVertex(const glm::vec3& p) { points_.push_back(p); }
    void addVertices(const std::vector<glm::vec3>& p) { points_.insert(points_.end(), p.begin(), p.end()); }
    void clear() { points_.clear(); }
    void close() { closed_ = true; }
    void setClosed(bool closed) { closed_ = closed; }
    bool isClosed() const { return closed_; }
    size_t size() const { return points_.size(); }
    std::vector<glm::vec3>& getVertices() { return points_; }
    const std::vector<glm::vec3>& getVertices() const { return points_; }
    glm::vec3& operator[](size_t i) { return points_[i]; }
    const glm::vec3& operator[](size_t i) const { return points_[i]; }

    // Each point becomes the weighted mean of itself (weight 1) and its neighbours up to
    // smoothingSize - 1 away on each side; the neighbour at distance j weighs
    // 1 - (1 - smoothingShape) * j / smoothingSize. An open line leaves out neighbours beyond its
    // ends (from the sum and the total weight); a closed one wraps around.
    ofPolyline getSmoothed(int smoothingSize, float smoothingShape = 0.f) const;

    void draw() const;

private:
    std::vector<glm::vec3> points_;
    bool closed_ = false;
};
