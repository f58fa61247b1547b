/*
 * Smooths a line by weighted averaging into a new polyline, and draws one by turning its points
 * into screen positions for the shared render state.
 */
#include "platform/kit/ofPolyline.h"

#include <algorithm>

#include "platform/kit/ofGLRenderer.h"

ofPolyline ofPolyline::getSmoothed(int smoothingSize, float smoothingShape) const {
    ofPolyline result;
    result.closed_ = closed_;
    const int n = int(points_.size());
    if (n == 0 || smoothingSize <= 1) {
        result.points_ = points_;
        return result;
    }
    smoothingShape = std::clamp(smoothingShape, 0.f, 1.f);
    result.points_.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        glm::vec3 sum = points_[size_t(i)];
        float total = 1.f;
        for (int j = 1; j < smoothingSize; ++j) {
            // With smoothingSize 3 and shape 0, neighbours weigh 2/3 at distance 1 and 1/3 at
            // distance 2.
            const float weight = 1.f - (1.f - smoothingShape) * float(j) / float(smoothingSize);
            for (int k : {i - j, i + j}) {
                if (closed_) {
                    // In C++ the remainder of a negative number is negative, so n is added: with 5
                    // points, k = -1 gives -1 and then 4.
                    k = ((k % n) + n) % n;
                } else if (k < 0 || k >= n) {
                    continue;
                }
                sum += points_[size_t(k)] * weight;
                total += weight;
            }
        }
        result.points_[size_t(i)] = sum / total;
    }
    return result;
}

void ofPolyline::draw() const {
    if (points_.size() < 2) return;
    ofkit::RenderState& s = ofkit::state();
    s.useTexture(0);
    std::vector<glm::vec2> screen;
    screen.reserve(points_.size());
    for (const auto& p : points_) screen.push_back(s.toScreen(p.x, p.y, p.z));
    s.addThickLine(screen, closed_, s.lineWidth, s.color);
}
