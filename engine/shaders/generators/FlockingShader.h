#pragma once
// The flocking generator: a flock of boids kept from frame to frame, advanced one step per shade
// by separation, alignment and cohesion (plus an optional random scatter) and drawn on the
// processor as dots with links, as triangles, or as dots with trails. Loads no program and ignores
// its input frame.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/shaders/Shader.h"
#include "engine/shaders/settings/SettingsCatalogue.h"
#include "platform/kit/ofColor.h"
#include "platform/kit/ofMesh.h"

struct Boid {
    glm::vec2 position{0.0f};      // canvas pixels, kept within the canvas by wrapping
    glm::vec2 velocity{0.0f};      // pixels per step
    glm::vec2 acceleration{0.0f};  // this step's steer
    float hue = 0.0f;              // hue offset in 0..1, drawn when the flock is seeded
    std::deque<glm::vec2> trail;   // past positions, oldest first
};

// The settings, from the kind's record, with a member per parameter.
class FlockingSettings : public CatalogueSettings {
public:
    using CatalogueSettings::CatalogueSettings;

    std::shared_ptr<Parameter> boidCount = tableParameter("Boid Count");
    std::shared_ptr<Parameter> separation = tableParameter("Separation");
    std::shared_ptr<WaveformOscillator> separationOscillator = tableOscillator("Separation");
    std::shared_ptr<Parameter> alignment = tableParameter("Alignment");
    std::shared_ptr<WaveformOscillator> alignmentOscillator = tableOscillator("Alignment");
    std::shared_ptr<Parameter> cohesion = tableParameter("Cohesion");
    std::shared_ptr<WaveformOscillator> cohesionOscillator = tableOscillator("Cohesion");
    std::shared_ptr<Parameter> maxSpeed = tableParameter("Max Speed");
    std::shared_ptr<WaveformOscillator> maxSpeedOscillator = tableOscillator("Max Speed");
    std::shared_ptr<Parameter> perception = tableParameter("Perception");
    std::shared_ptr<WaveformOscillator> perceptionOscillator = tableOscillator("Perception");
    std::shared_ptr<Parameter> boidSize = tableParameter("Boid Size");
    std::shared_ptr<WaveformOscillator> boidSizeOscillator = tableOscillator("Boid Size");
    std::shared_ptr<Parameter> trailLength = tableParameter("Trail Length");
    std::shared_ptr<Parameter> scatter = tableParameter("Scatter");
    std::shared_ptr<WaveformOscillator> scatterOscillator = tableOscillator("Scatter");
    std::shared_ptr<Parameter> color = tableParameter("Color");
    std::shared_ptr<Parameter> colorVariation = tableParameter("Color Variation");
    std::shared_ptr<Parameter> drawMode = tableParameter("Draw Mode");
};

class FlockingShader : public Shader {
public:
    static constexpr int DotSegments = 8;

    explicit FlockingShader(FlockingSettings* settings);

    int type() override { return 163; }
    bool carriesState() override { return true; }
    int inputCount() override { return 1; }
    // Fills the dot outline's directions; loads no program.
    void setup() override;
    bool drawsWithoutProgram() override { return true; }
    // One simulation step, then the drawing over opaque black. Reseeds the whole flock when
    // "Boid Count" changed. Leaves the drawing style as it found it.
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void drawSettings() override;

    // Resizes the flock to `count` and gives every boid a random position in the canvas, a random
    // velocity (each axis in -2..2) and a random hue; trails are emptied.
    void seedBoids(int count, float width, float height);

    FlockingSettings* typedSettings;
    std::vector<Boid> boids;
    int seededCount = 0;

private:
    using CellKey = uint64_t;
    CellKey cellKeyAt(glm::vec2 position) const;
    void rebuildGrid(float perception);
    // The boids of the 3 x 3 cells around boid i, without i, into `neighbours`.
    void gatherNeighbours(size_t i);
    void steer(size_t i, float perception, float separation, float alignment, float cohesion, float maxSpeed,
               float scatter);
    void addDot(glm::vec2 centre, const ofColor& color, float radius);

    std::unordered_map<CellKey, std::vector<int>> grid;
    float cellSize = 50.0f;
    std::vector<int> neighbours;
    std::vector<ofColor> colors;
    ofMesh dotMesh;
    ofMesh lineMesh;
    ofMesh triangleMesh;
    std::vector<glm::vec2> dotDirections;
};
