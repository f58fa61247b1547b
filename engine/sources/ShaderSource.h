#pragma once
// A generator offered as a source node: the source owns one generator shader, chosen by its
// ShaderSourceType, lets it render into a canvas (a scratch frame, taken for the pass) every tick
// and copies the canvas into its output frame. The generator is not a node of the graph; its settings are the node's.
#include <memory>
#include <string>

#include "engine/sources/VideoSource.h"

class ShaderSource : public VideoSource {
public:
    // Named after the type's display name; builds the generator through the source factory
    // (makeShader). Types without a generator leave `shader` empty.
    ShaderSource(std::string id, int shaderSourceType);
    ~ShaderSource() override;

    // The generator's settings; empty when there is no generator.
    std::shared_ptr<Settings> settings() override;
    // The generator's panel; nothing without a generator.
    void drawSettings() override;
    // Sets the generator up again, allocates the output frame at the output size and fills it with
    // opaque black.
    void setup() override;
    // Re-runs setup when the output size changed; draws the generator (below) and marks its
    // parameters in use.
    void update() override;
    // Renders the generator into a canvas of the output's size with the source's previous output as
    // its input and blends the canvas over the output; each is cleared first unless the generator
    // covers the canvas (opaquely, for the output). False when there was nothing to draw into.
    bool drawGenerator();
    // As its generator. (A generator reads its own last picture only as a faint feed, which fades
    // within a few frames, not as state.)
    bool carriesState() override;
    // As its generator, with none of the source's optional effects on.
    bool mayDrawReduced() override;
    bool drawnReduced() override { return reducedLast; }
    // {"videoSourceType": 4, "shaderSourceType", "id", "x", "y", "shader": generator settings};
    // "shader" is left out without a generator.
    nlohmann::json serialize() override;
    // Releases the output frame and the generator's own buffers.
    void teardown() override;

    // The source factory: stores the generator of `shaderSourceType` in `shader` (nothing for a
    // type without one).
    void makeShader();

    std::shared_ptr<Shader> shader;
    const int shaderSourceType;

private:
    // The size this tick's picture is drawn at: the output size, or reduced (NodeDemand).
    std::pair<int, int> drawnSize() const;
    // Allocates the output at that size, opaque black.
    void allocateOutput();
    bool reducedLast = false;  // the output was last sized below the output size
    lifecycle::Tracker tracker{"ShaderSource"};
};
