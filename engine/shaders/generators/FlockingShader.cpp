/*
 * Advances a flock by one step on each shade and draws it as meshes built on the processor. A step
 * has a fixed order: seed when needed, sort the boids into a grid of cells, work out every boid's
 * acceleration from that grid, then move them all and extend their trails. Drawing follows from
 * the moved positions, with one branch per draw mode. The steering and the links share the grid
 * and one neighbour list, which each gathering overwrites. The dot outline comes from setup, so
 * that has to run before dots can show.
 */
#include "engine/shaders/generators/FlockingShader.h"

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/shaders/ShaderKind.h"
#include "engine/shaders/generators/DrawnGeneratorSupport.h"
#include "engine/tilebrowser/CommonViews.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofUtils.h"

namespace {

enum DrawMode { DotsAndLines = 0, Triangles = 1 };  // any other value: trails

// Scales v down to `length` when it is longer.
glm::vec2 limited(glm::vec2 v, float length) {
    // Comparing squares saves the root for short vectors and keeps a zero vector away from the
    // division. With length 2.5, (3, 4) gives 25 > 6.25 and is scaled by 0.5 to (1.5, 2).
    const float squared = glm::dot(v, v);
    if (squared > length * length) v *= length / std::sqrt(squared);
    return v;
}

// A zero vector comes back unchanged instead of being divided by zero; steerTowards then wants
// zero speed, which brakes the boid.
glm::vec2 normalised(glm::vec2 v) {
    const float length = glm::length(v);
    return length > 0.0f ? v / length : v;
}

// The steer towards the desired direction at full speed, no stronger than `limit`.
glm::vec2 steerTowards(glm::vec2 direction, glm::vec2 velocity, float maxSpeed, float limit) {
    // The steer is the wanted velocity minus the current one, so a boid already at full speed in
    // the right direction gets none. Direction (1, 0), velocity (0, 3) and maxSpeed 3 give (3,
    // -3), which a limit of 0.3 cuts to about (0.21, -0.21).
    return limited(normalised(direction) * maxSpeed - velocity, limit);
}

// A cell coordinate; positions that are not numbers, or too far out, fall into cell 0.
int32_t cellCoordinate(float position, float cellSize) {
    const float cell = position / cellSize;
    constexpr float bound = 2147483520.0f;  // the largest float below 2^31
    // Written as a negation so that NaN, which fails both comparisons, is caught too; converting
    // such a value to an integer is undefined. The strict bound also leaves room for the -1 and +1
    // that gatherNeighbours adds.
    if (!(cell > -bound && cell < bound)) return 0;
    return static_cast<int32_t>(cell);
}

// Shifts by one size and so keeps the overshoot: with size 1920, 1923 becomes 3 and -2 becomes
// 1918. A position more than one size outside needs several steps to come back in.
float wrapped(float v, float size) {
    if (v < 0.0f) return v + size;
    if (v > size) return v - size;
    return v;
}

// Alpha is on ofColor's 0..255 scale, not 0..1.
ofFloatColor withAlpha(const ofColor& color, int alpha) {
    return ofFloatColor(ofColor(color.r, color.g, color.b, static_cast<float>(alpha)));
}

}  // namespace

// The settings pointer is kept as it is and read without a null check, so it must stay valid as
// long as the shader is drawn or its settings are shown.
FlockingShader::FlockingShader(FlockingSettings* settings) : Shader(settings), typedSettings(settings) {
    grid.max_load_factor(1.0f);
}

void FlockingShader::setup() {
    // Emptied first so that a second setup does not double the outline. The directions are 45
    // degrees apart, starting at (1, 0); the first is not repeated at the end, as addDot closes
    // the ring itself.
    dotDirections.clear();
    for (int k = 0; k < DotSegments; ++k) {
        const double a = 2.0 * M_PI * k / DotSegments;
        dotDirections.emplace_back(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
    }
}

void FlockingShader::seedBoids(int count, float width, float height) {
    // A negative count gives an empty flock instead of a huge unsigned size.
    boids.resize(static_cast<size_t>(count > 0 ? count : 0));
    for (Boid& boid : boids) {
        const float x = ofRandom(0.0f, width);
        const float y = ofRandom(0.0f, height);
        const float vx = ofRandom(-2.0f, 2.0f);
        const float vy = ofRandom(-2.0f, 2.0f);
        boid.position = {x, y};
        boid.velocity = {vx, vy};
        boid.acceleration = {0.0f, 0.0f};
        boid.hue = ofRandom(0.0f, 1.0f);
        // resize keeps the boids that were already there, so without this their old trails would
        // survive the jump to a new position.
        boid.trail.clear();
    }
    // Holds the count as asked for, not the size of the flock, because shade compares it with the
    // setting.
    seededCount = count;
}

// Packs the column into the upper 32 bits and the row into the lower. Going through uint32_t stops
// a negative row from spreading its sign bits over the column: column 2, row -1 gives
// 0x00000002FFFFFFFF.
FlockingShader::CellKey FlockingShader::cellKeyAt(glm::vec2 position) const {
    const auto column = static_cast<uint32_t>(cellCoordinate(position.x, cellSize));
    const auto row = static_cast<uint32_t>(cellCoordinate(position.y, cellSize));
    return (static_cast<CellKey>(column) << 32) | row;
}

void FlockingShader::rebuildGrid(float perception) {
    // Cells at least as wide as the perception radius are what makes the 3 x 3 search sufficient.
    // The floor of 10 also rules out a division by zero in cellCoordinate. With perception 50, a
    // boid at (120, 30) falls into cell (2, 0).
    cellSize = perception > 10.0f ? perception : 10.0f;  // also when perception is not a number
    grid.clear();
    // The cells hold indices into boids, so the grid must be rebuilt after the flock is resized;
    // shade seeds before it comes here.
    for (size_t i = 0; i < boids.size(); ++i) grid[cellKeyAt(boids[i].position)].push_back(static_cast<int>(i));
}

// The result is a candidate list only: boids in the corner cells can be further away than the
// radius, so callers test the distance themselves. Cells are not joined across the canvas edges,
// so boids at opposite borders do not see each other.
void FlockingShader::gatherNeighbours(size_t i) {
    neighbours.clear();
    const int32_t column = cellCoordinate(boids[i].position.x, cellSize);
    const int32_t row = cellCoordinate(boids[i].position.y, cellSize);
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            // The same packing as in cellKeyAt; the two must change together.
            const auto c = static_cast<uint32_t>(column + dx);
            const auto r = static_cast<uint32_t>(row + dy);
            // find, unlike the index operator, does not insert an entry for an empty cell.
            const auto found = grid.find((static_cast<CellKey>(c) << 32) | r);
            if (found == grid.end()) continue;
            for (int n : found->second)
                if (static_cast<size_t>(n) != i) neighbours.push_back(n);
        }
    }
}

// Writes nothing but this boid's acceleration (and the shared neighbour list), so the result does
// not depend on the order in which boids are steered. The weights are applied after the limit:
// separation 1.5 allows a push of up to 0.5 * 1.5 = 0.75.
void FlockingShader::steer(size_t i, float perception, float separation, float alignment, float cohesion,
                           float maxSpeed, float scatter) {
    Boid& boid = boids[i];
    boid.acceleration = {0.0f, 0.0f};
    gatherNeighbours(i);
    glm::vec2 velocitySum{0.0f}, positionSum{0.0f}, separationSum{0.0f};
    int counted = 0, close = 0;
    const float separationRadius = 0.4f * perception;
    for (int n : neighbours) {
        const glm::vec2 d = boid.position - boids[static_cast<size_t>(n)].position;
        const float d2 = glm::dot(d, d);
        // Drops boids at exactly the same position, which would divide by zero below, as well as
        // those out of range and any distance that is not a number.
        if (!(d2 > 0.0f && d2 < perception * perception)) continue;
        velocitySum += boids[static_cast<size_t>(n)].velocity;
        positionSum += boids[static_cast<size_t>(n)].position;
        ++counted;
        if (d2 < separationRadius * separationRadius) {
            // Dividing by the squared distance leaves a vector of length 1 / distance, so nearer
            // boids push harder: 0.2 at 5 pixels, 0.1 at 10.
            separationSum += d / d2;
            ++close;
        }
    }
    // Without a close neighbour there is no average to take, and the division would be by zero;
    // the same holds for counted below.
    if (close > 0)
        boid.acceleration += steerTowards(separationSum / float(close), boid.velocity, maxSpeed, 0.5f) * separation;
    if (counted > 0) {
        boid.acceleration += steerTowards(velocitySum / float(counted), boid.velocity, maxSpeed, 0.3f) * alignment;
        boid.acceleration +=
            steerTowards(positionSum / float(counted) - boid.position, boid.velocity, maxSpeed, 0.3f) * cohesion;
    }
    // Scatter is added after the limited steers and is itself held back only by the speed limit in
    // shade. At 20 it adds up to 2 per axis. The two numbers are drawn in separate statements
    // because the order of evaluation of constructor arguments is not fixed.
    if (scatter > 0.01f) {
        const float rx = ofRandom(-1.0f, 1.0f);
        const float ry = ofRandom(-1.0f, 1.0f);
        boid.acceleration += glm::vec2(rx, ry) * scatter * 0.1f;
    }
}

void FlockingShader::addDot(glm::vec2 centre, const ofColor& color, float radius) {
    // The index of this dot's centre, taken before anything is added, so that many dots can share
    // one mesh.
    const auto base = static_cast<ofIndexType>(dotMesh.getNumVertices());
    const ofFloatColor vertexColor(color);
    dotMesh.addVertex({centre, 0.0f});
    dotMesh.addColor(vertexColor);
    for (const glm::vec2& direction : dotDirections) {
        dotMesh.addVertex({centre + radius * direction, 0.0f});
        dotMesh.addColor(vertexColor);
    }
    const auto rim = static_cast<ofIndexType>(dotDirections.size());
    // A fan around the centre. The modulo closes it: with 8 rim points, g = 1 joins points 1 and
    // 2, and g = 8 joins points 8 and 1.
    for (ofIndexType g = 1; g <= rim; ++g) dotMesh.addTriangle(base, base + g, base + 1 + (g % rim));
}

void FlockingShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    // Without a canvas there is no size to wrap against, so the flock does not advance either.
    if (!canvas) return;
    const auto& s = *typedSettings;
    const float width = canvas->getWidth();
    const float height = canvas->getHeight();

    const int count = countFrom(*s.boidCount);
    // A new canvas size alone does not reseed; boids left outside come back through the wrapping.
    if (count != seededCount || boids.empty()) seedBoids(count, width, height);

    // Each value is read once, so the whole flock takes this step with the same numbers even if a
    // parameter changes meanwhile.
    const float separation = s.separation->value;
    const float alignment = s.alignment->value;
    const float cohesion = s.cohesion->value;
    const float maxSpeed = s.maxSpeed->value;
    const float perception = s.perception->value;
    const float scatter = s.scatter->value;
    const int trailLength = countFrom(*s.trailLength);
    const int drawMode = s.drawMode->intValue;
    const float boidSize = s.boidSize->value;
    const float variation = s.colorVariation->value;
    const auto rgba = s.color->getColor();

    // Steering reads the positions of the start of the step; integration then moves every boid.
    rebuildGrid(perception);
    neighbours.reserve(64);
    for (size_t i = 0; i < boids.size(); ++i) steer(i, perception, separation, alignment, cohesion, maxSpeed, scatter);
    for (Boid& boid : boids) {
        // The limit comes after the sum, so no mix of weights or scatter can push a boid past
        // maxSpeed.
        boid.velocity = limited(boid.velocity + boid.acceleration, maxSpeed);
        // No time factor: speed is in pixels per shade, so 3 means 180 pixels a second at 60
        // shades a second.
        boid.position += boid.velocity;
        boid.position = {wrapped(boid.position.x, width), wrapped(boid.position.y, height)};
        if (trailLength > 0) {
            // The newest entry equals the boid's current position. The loop below, rather than a
            // single pop, makes a shortened setting take effect at once: from 40 to 10 it drops 31
            // entries in one step.
            boid.trail.push_back(boid.position);
            while (boid.trail.size() > static_cast<size_t>(trailLength)) boid.trail.pop_front();
        } else {
            boid.trail.clear();
        }
    }

    // The setting's components are in 0..1, ofColor's in 0..255.
    const ofColor base(rgba[0] * 255.0f, rgba[1] * 255.0f, rgba[2] * 255.0f, 255.0f);
    colors.assign(boids.size(), ofColor(255.0f, 255.0f, 255.0f, 255.0f));
    for (size_t i = 0; i < boids.size(); ++i) {
        ofColor color = base;
        // Variation sets how far the hues spread from the base, in one direction. Hue 0.5 at
        // variation 0.3 adds 54 degrees: a base of 210 becomes 264, and one of 350 becomes 404,
        // which fmod brings back to 44.
        color.setHueAngle(std::fmod(boids[i].hue * variation * 360.0f + base.getHueAngle(), 360.0f));
        colors[i] = color;
    }

    canvas->begin();
    ofPushStyle();
    ofClear(0.0f, 0.0f, 0.0f, 255.0f);
    ofEnableAlphaBlending();
    if (drawMode == DotsAndLines) {
        // The meshes are kept between frames to reuse their storage, so each must be emptied
        // before it is filled.
        dotMesh.clear();
        dotMesh.setMode(OF_PRIMITIVE_TRIANGLES);
        for (size_t i = 0; i < boids.size(); ++i) addDot(boids[i].position, colors[i], boidSize);
        lineMesh.clear();
        lineMesh.setMode(OF_PRIMITIVE_LINES);
        const float linkRadius = 0.6f * perception;
        for (size_t i = 0; i < boids.size(); ++i) {
            // The grid still holds the cells from before the move, while the distance below uses
            // the new positions. At perception 50 a link reaches 30 pixels and a cell is 50 wide,
            // which leaves 20 pixels for one step's movement.
            gatherNeighbours(i);
            for (int n : neighbours) {
                // A pair can turn up from both of its ends; taking it from the lower index alone
                // keeps a link from being blended twice.
                if (static_cast<size_t>(n) <= i) continue;
                const glm::vec2 other = boids[static_cast<size_t>(n)].position;
                const float distance = glm::length(boids[i].position - other);
                // A link radius of 0 lets nothing through, so the division below is never by zero.
                if (!(distance * distance < linkRadius * linkRadius)) continue;
                // Links fade with distance, from alpha 60 when the boids touch to 0 at the radius;
                // 15 of 30 pixels gives 30. They take the base colour, not the boids' own.
                const ofFloatColor lineColor = withAlpha(base, static_cast<int>((1.0f - distance / linkRadius) * 60.0f));
                lineMesh.addVertex({boids[i].position, 0.0f});
                lineMesh.addColor(lineColor);
                lineMesh.addVertex({other, 0.0f});
                lineMesh.addColor(lineColor);
            }
        }
        ofSetColor(255);
        // Dots first, so the links lie over them.
        dotMesh.draw();
        lineMesh.draw();
    } else if (drawMode == Triangles) {
        triangleMesh.clear();
        triangleMesh.setMode(OF_PRIMITIVE_TRIANGLES);
        for (size_t i = 0; i < boids.size(); ++i) {
            const Boid& boid = boids[i];
            // atan2 gives 0 for a boid at rest, which then points right; normalising the velocity
            // would have no direction to offer.
            const float a = std::atan2(boid.velocity.y, boid.velocity.x);
            const glm::vec2 forward(std::cos(a), std::sin(a));
            const glm::vec2 side(-std::sin(a), std::cos(a));
            const ofFloatColor color(colors[i]);
            // The tip lies two sizes ahead, the tail corners one size back and one to each side:
            // size 4 gives a triangle 12 long and 8 wide.
            for (const glm::vec2& corner : {boid.position + 2.0f * boidSize * forward,
                                            boid.position - boidSize * forward - boidSize * side,
                                            boid.position - boidSize * forward + boidSize * side}) {
                triangleMesh.addVertex({corner, 0.0f});
                triangleMesh.addColor(color);
            }
        }
        ofSetColor(255);
        triangleMesh.draw();
    } else {
        dotMesh.clear();
        dotMesh.setMode(OF_PRIMITIVE_TRIANGLES);
        for (size_t i = 0; i < boids.size(); ++i) {
            const auto& trail = boids[i].trail;
            const size_t m = trail.size();
            // Starts at 1 because the oldest entry would get radius and alpha 0. Both grow towards
            // the boid: entry 10 of 20 has u = 0.5, so alpha 100 and half the size.
            for (size_t t = 1; m >= 2 && t < m; ++t) {
                const float u = static_cast<float>(t) / static_cast<float>(m);
                addDot(trail[t], ofColor(colors[i].r, colors[i].g, colors[i].b, static_cast<float>(static_cast<int>(u * 200.0f))),
                       u * boidSize);
            }
            // Drawn after its trail so that the full dot covers the newest trail dot at the same
            // position.
            addDot(boids[i].position, colors[i], boidSize);
        }
        ofSetColor(255);
        dotMesh.draw();
    }
    ofPopStyle();  // blending back as it was
    canvas->end();
}

void FlockingShader::drawSettings() {
    auto& s = *typedSettings;
    CommonViews::Title("Flocking", true);
    CommonViews::IntParameterSlider(s.boidCount);
    // The labels stand in the order of the DrawMode values 0, 1 and 2; a new mode needs its place
    // in both.
    CommonViews::LabeledDropdown(s.drawMode, {"Dots + Lines", "Triangles", "Trails"}, 200.0f);
    CommonViews::ParameterSlider(s.separation, s.separationOscillator);
    CommonViews::ParameterSlider(s.alignment, s.alignmentOscillator);
    CommonViews::ParameterSlider(s.cohesion, s.cohesionOscillator);
    CommonViews::ParameterSlider(s.maxSpeed, s.maxSpeedOscillator);
    CommonViews::ParameterSlider(s.perception, s.perceptionOscillator);
    CommonViews::ParameterSlider(s.boidSize, s.boidSizeOscillator);
    CommonViews::IntParameterSlider(s.trailLength);
    CommonViews::ParameterSlider(s.scatter, s.scatterOscillator);
    CommonViews::ColorPicker(s.color);
    CommonViews::ParameterSlider(s.colorVariation, nullptr);
}

// ---- The records ----------------------------------------------------------------------------------

std::span<const ShaderKind> flockingKinds() {
    using enum ParameterType;
    // Names must match those FlockingSettings looks up, the parameters marked osc() are the ones
    // it asks an oscillator for, and the id equals the shader's type(). Static, because the
    // returned span only points at the vector.
    static const std::vector<ShaderKind> kinds = {
        {.id = 163, .name = "Flocking", .className = "Flocking", .ownName = "Flocking",
         .source = {.type = 85, .category = "Particles", .offered = true},
         .parameters = {P("Boid Count", int_, 200, 10, 500), P("Separation", 1.5, 0, 5).osc(),
                        P("Alignment", 1, 0, 5).osc(), P("Cohesion", 1, 0, 5).osc(), P("Max Speed", 3, 0.5, 10).osc(),
                        P("Perception", 50, 10, 200).osc(), P("Boid Size", 4, 1, 20).osc(),
                        P("Trail Length", int_, 0, 0, 40), P("Scatter", 0, 0, 20).osc(),
                        P("Color", color, 0, 0, 1).color(0.2, 0.6, 1, 1), P("Color Variation", 0.3, 0, 1),
                        P("Draw Mode", int_, 0, 0, 2)},
         .classes = classesOf<FlockingShader, FlockingSettings>()},
    };
    return kinds;
}
