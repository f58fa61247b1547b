/*
 * Expands a mesh's primitive mode into triangles for the shared batch, much as the basic shapes
 * do. Triangle modes add the mesh's vertices once and index them. Points and lines are first
 * turned into screen positions and then drawn as quads, so their size is in pixels. Both paths
 * walk the same draw order, which stands in for missing indices.
 */
#include "platform/kit/ofMesh.h"

#include "platform/kit/ofGLRenderer.h"

namespace {

// The order in which the mesh's vertices are used: its indices, or every vertex in turn.
std::vector<ofIndexType> drawOrder(const ofMesh& mesh) {
    // Without indices the order is simply 0, 1, 2 and so on, so the code that follows needs no
    // separate case.
    if (mesh.hasIndices()) return mesh.getIndices();
    std::vector<ofIndexType> order(mesh.getNumVertices());
    for (size_t i = 0; i < order.size(); ++i) order[i] = ofIndexType(i);
    return order;
}

// Triangle list (as positions in `order`) for the triangle modes.
void triangleList(ofPrimitiveMode mode, const std::vector<ofIndexType>& order, std::vector<ofIndexType>& out) {
    const size_t n = order.size();
    switch (mode) {
        case OF_PRIMITIVE_TRIANGLES:
            // What is pushed are vertex indices read through order. Entries that do not fill a
            // triangle are ignored: 7 entries give 2 triangles.
            for (size_t i = 0; i + 2 < n; i += 3) out.insert(out.end(), {order[i], order[i + 1], order[i + 2]});
            break;
        case OF_PRIMITIVE_TRIANGLE_STRIP:
            for (size_t i = 0; i + 2 < n; ++i) {
                if (i % 2 == 0) {
                    out.insert(out.end(), {order[i], order[i + 1], order[i + 2]});
                } else {
                    // Each odd triangle swaps its first two corners so that the whole strip winds
                    // the same way: 0, 1, 2, 3 gives (0, 1, 2) and (2, 1, 3).
                    out.insert(out.end(), {order[i + 1], order[i], order[i + 2]});
                }
            }
            break;
        case OF_PRIMITIVE_TRIANGLE_FAN:
            // The first entry is shared by all triangles: five entries give (0, 1, 2), (0, 2, 3)
            // and (0, 3, 4).
            for (size_t i = 1; i + 1 < n; ++i) out.insert(out.end(), {order[0], order[i], order[i + 1]});
            break;
        default:
            break;
    }
}

}  // namespace

void ofMesh::draw() const {
    if (vertices_.empty()) return;
    ofkit::RenderState& s = ofkit::state();
    s.useTexture(0);
    // Colours count only when there is one for each vertex; a shorter list is ignored as a whole
    // in favour of the current colour. Texture coordinates follow the same rule and fall back to
    // 0, 0.
    const bool perVertexColor = colors_.size() >= vertices_.size();
    const bool hasTex = texCoords_.size() >= vertices_.size();
    auto colorOf = [&](ofIndexType i) -> const ofFloatColor& { return perVertexColor ? colors_[i] : s.color; };
    const std::vector<ofIndexType> order = drawOrder(*this);
    const size_t count = vertices_.size();

    if (mode_ == OF_PRIMITIVE_TRIANGLES || mode_ == OF_PRIMITIVE_TRIANGLE_STRIP || mode_ == OF_PRIMITIVE_TRIANGLE_FAN) {
        std::vector<ofIndexType> triangles;
        triangleList(mode_, order, triangles);
        // Mesh indices start at 0, but the batch may already hold other vertices: with 100
        // waiting, mesh index 2 becomes 102.
        const uint32_t base = uint32_t(s.vertices.size());
        for (size_t i = 0; i < count; ++i) {
            const glm::vec3& v = vertices_[i];
            const glm::vec2 t = hasTex ? texCoords_[i] : glm::vec2(0.f);
            s.addVertex(v.x, v.y, v.z, t.x, t.y, colorOf(ofIndexType(i)));
        }
        for (ofIndexType i : triangles)
            if (i < count) s.addIndex(base + i);
        return;
    }

    auto screen = [&](ofIndexType i) { return s.toScreen(vertices_[i].x, vertices_[i].y, vertices_[i].z); };
    if (mode_ == OF_PRIMITIVE_POINTS) {
        // A point is a square as wide as a line: a width of 4 reaches 2 pixels to each side.
        const float half = s.lineWidth * 0.5f;
        for (ofIndexType i : order) {
            if (i >= count) continue;
            const glm::vec2 p = screen(i);
            const uint32_t a = s.addVertex(p.x - half, p.y - half, 0.f, 0.f, 0.f, colorOf(i), true);
            s.addVertex(p.x + half, p.y - half, 0.f, 0.f, 0.f, colorOf(i), true);
            s.addVertex(p.x + half, p.y + half, 0.f, 0.f, 0.f, colorOf(i), true);
            s.addVertex(p.x - half, p.y + half, 0.f, 0.f, 0.f, colorOf(i), true);
            for (uint32_t k : {a, a + 1, a + 2, a, a + 2, a + 3}) s.addIndex(k);
        }
        return;
    }
    if (mode_ == OF_PRIMITIVE_LINES) {
        // Entries are taken in pairs, so 5 entries give 2 segments and the last one is unused.
        for (size_t i = 0; i + 1 < order.size(); i += 2) {
            if (order[i] >= count || order[i + 1] >= count) continue;
            // One colour per segment: that of its first vertex.
            s.addThickLine({screen(order[i]), screen(order[i + 1])}, false, s.lineWidth, colorOf(order[i]));
        }
        return;
    }
    std::vector<glm::vec2> points;
    points.reserve(order.size());
    for (ofIndexType i : order)
        if (i < count) points.push_back(screen(i));
    // Strips and loops become one polyline in the colour of the first vertex used; a loop also
    // joins its last point to its first.
    s.addThickLine(points, mode_ == OF_PRIMITIVE_LINE_LOOP, s.lineWidth, colorOf(order.front()));
}
