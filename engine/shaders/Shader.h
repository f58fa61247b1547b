#pragma once
// The base of every shader node: it owns its settings, its GLSL program, an output frame buffer,
// ten optional post-effects, the state of live source editing and its own feedback ring. Each kind
// adds its type, its GLSL file stem and its shade operation. Buffers a pass only draws through
// come from the scratch frames (engine/nodes/ScratchFrames.h) while the pass runs; an optional
// effect loads its program when it is first switched on and gives it back when switched off.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/model/Lifecycle.h"
#include "engine/nodes/Connectable.h"
#include "platform/kit/ofShader.h"
#include "platform/observable/observable.h"

class FeedbackSource;
class ShaderSettings;
class ofFbo;
namespace ofkit {
struct ProgramTrialRequest;
}

class Shader : public Connectable {
public:
    // Takes ownership of the settings. Loads no program and allocates no buffer: the factory runs
    // setup and the chainer service allocates the buffers.
    explicit Shader(ShaderSettings* settings);
    ~Shader() override;

    // Connectable.
    std::string id() override { return shaderId; }
    std::string name() override;
    std::shared_ptr<Settings> settings() override;
    std::shared_ptr<ofFbo> inputFrame() override;
    void drawSettings() override {}
    void drawOptionalSettings() override;
    std::shared_ptr<VideoSourceSettings> sourceSettings() override;
    std::shared_ptr<ofFbo> frame() override { return output; }
    ConnectableType connectableType() override { return ConnectableType_Shader; }
    // A kind whose record is marked reducible, with no optional effect on.
    bool mayDrawReduced() override;
    bool drawnReduced() override { return outputReduced; }

    // The kinds' operations.
    virtual void setup() {}
    virtual void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {}
    virtual void clear() {}
    // The program's stem under "shaders/" (what setup loads and live editing reads and reloads).
    // Kinds whose stem differs from their display name answer their own; kinds that draw without
    // a program keep the display name, whose file need not exist.
    virtual std::string shaderFileName() { return name(); }
    // True for the kinds that draw their picture with the kit alone: their program (if they load
    // one) never draws, so there is no source to compile into them and none to wait for.
    virtual bool drawsWithoutProgram() { return false; }
    virtual bool alwaysShade() { return false; }
    // How a pass of this node drawn from `frame` into `canvas` covers the canvas: `partial` when it
    // may leave a pixel as it was or blend over it (the canvas is cleared to transparent black
    // first), `whole` when it sets every pixel whatever the canvas held, `opaque` when it sets every
    // pixel with alpha 1. Kinds that cannot tell answer partial.
    enum class Coverage { partial, whole, opaque };
    virtual Coverage canvasCoverage(const ofFbo& frame, const ofFbo& canvas) { return Coverage::partial; }
    // Called after a cable into one of the node's inputs was removed (also while the node itself
    // is removed with its cables), and after one was made.
    virtual void inputDisconnected() {}
    virtual void inputConnected() {}
    virtual int type() { return 0; }
    virtual void drawPreview(float scale);
    virtual void drawPreviewSized(float width, float height);
    virtual std::string imguiLabel();
    virtual bool supportsAuxOutput();

    // The output buffer at a given size (previews draw small). A graph node's output is made by
    // its first pass instead, at the size planned for it (fitOutput).
    void allocateFbos(int width, int height);
    // Clears the output to transparent black, leaves the drawing colour white and counts a frame.
    void clearOutput();
    // Whether the node's program, as loaded now (from its files or the edited source), writes
    // alpha 1 on every pixel it draws (ProgramFacts.h) through the kit's standard vertex stage;
    // read from its source once for each source.
    bool programWritesOnlyOpaque();
    void releaseFbos();
    // Lets go of the output (the next pass makes it at the new size), runs setup (reloading the
    // program from its files) and compiles an edited fragment source again, so the node keeps
    // showing what the user applied. Run when the output resolution changes.
    void rebuild();
    void setAudioUniform(const float* values, size_t count);

    // The node's JSON entry of the "shaders" section.
    nlohmann::json serialize();

    // Optional post-effects.
    void createOptionalShaders();
    void runOptionalShaders();
    // Runs every enabled effect of the list over the frame, in list order, through a scratch frame
    // of the frame's size (taken only when an effect is on); also the chain of a video source.
    // An effect switched on is set up first; one switched off gives back its resources.
    static void runOptionalShaders(const std::vector<std::shared_ptr<Shader>>& list, const std::shared_ptr<ofFbo>& frame);
    // Switches this optional effect on or off; off, it gives back its program and buffers at once.
    void setOptionalEnabled(bool on);
    // Runs setup when the shader is not set up (an optional effect switched on for the first time,
    // or again after releaseResources).
    void prepareForUse();
    // Gives back the program and the buffers; prepareForUse sets the shader up again. Kinds that
    // hold more override it and call the base.
    virtual void releaseResources();
    // The "Extra Settings" panel of a chain: an effect is enabled exactly while its header is open.
    static void drawOptionalShaders(const std::vector<std::shared_ptr<Shader>>& list);
    void loadOptionalShaders(const nlohmann::json& nodeJson);
    static void loadOptionalShaders(const std::vector<std::shared_ptr<Shader>>& list, const nlohmann::json& nodeJson);

    // Renders this node, its optional post-effects and, depth first, every shader hanging below it
    // on slot-0 cables; records the result into the node's ring when that ring is read. A paused
    // node and the nodes below it are not rendered, except once at full size where their picture
    // was drawn reduced.
    void traverseFrame(const std::shared_ptr<ofFbo>& frame);

    // Live source editing. setFragmentSource compiles the text and, when it compiles, makes it the
    // node's program at once (a rebuild compiles the edited source again). An edit from the user is
    // compiled apart first (compileEdited) and tried before installEdited makes it the node's:
    // false with the compiler's log and line in compileErrorLog and compileErrorLine.
    std::string fragmentSource();
    bool setFragmentSource(const std::string& fragment);
    bool compileEdited(const std::string& fragment);
    // What a trial of the program compileEdited kept draws with: its stages, the output size and
    // the values the node's running program holds now.
    void editedTrialRequest(ofkit::ProgramTrialRequest& request);
    // Makes the program compiled for this text the node's (compiling it again when compileEdited
    // kept another one since).
    bool installEdited(const std::string& fragment);
    void dropEdited();
    void revertSource();
    // "shaders/" + shaderFileName(): the stem that setup loads.
    std::string shaderPath() { return "shaders/" + shaderFileName(); }

    ofShader shader;
    std::shared_ptr<ShaderSettings> shaderSettings;
    std::array<float, 4> color{};
    std::string shaderId;
    bool isOptional = false;
    bool optionalEnabled = false;
    bool sourceInactive = false;
    // Set up (program loaded): every node from the factory; an optional effect once switched on.
    bool isSetUp = true;
    std::shared_ptr<ofFbo> output;
    std::vector<std::shared_ptr<Shader>> optionalShaders;
    uint32_t creationTime = 0;
    std::string customFragmentSource;
    std::string compileErrorLog;
    int compileErrorLine = 0;
    std::shared_ptr<FeedbackSource> feedbackDestination;
    observable::unique_subscription resolutionSubscription;

private:
    // Sizes the output for this tick's pass (reduced or full, as planned; full when `whole`) and
    // answers the input to draw from: the frame itself, or a copy scaled to a reduced output (a
    // scratch frame).
    std::shared_ptr<ofFbo> fitOutput(const std::shared_ptr<ofFbo>& frame, bool whole);
    // This node's own pass into its output (sized by fitOutput); false when the output cannot be
    // drawn.
    bool drawPass(const std::shared_ptr<ofFbo>& frame, bool whole);
    // Before this pass reads its other inputs (a mixer's second picture): one still holding a
    // reduced picture from an earlier tick that this tick plans larger, whose own walk comes later,
    // is drawn at its planned size now (with what it reads), so the pass never reads it stale.
    void catchUpInputs();
    // Whether the output holds a reduced picture smaller than this tick's planned size.
    bool behindPlan();
    // traverseFrame's walk; `paused` below a paused node. `lender`, when set, lent `frame` for
    // this walk and takes it back once this node's pass no longer reads it.
    void traverse(std::shared_ptr<ofFbo> frame, bool paused, Shader* lender);
    // A node that keeps only a reduced copy of its picture (NodeDemand::keptDivisor): its pass
    // draws into a full-size frame lent from the scratch frames (false when none could be had).
    bool borrowOutput();
    // Copies the picture drawn into the lent frame, scaled down by the divisor, into the node's own
    // frame (made or resized to that size).
    void keepReducedCopy(int divisor);
    // Gives the lent frame back (once the nodes below have drawn from it): the output is the
    // node's own frame again, which holds the reduced copy.
    void returnLoan();

public:
    // Keeps only a copy of the picture scaled down by the divisor (as keepReducedCopy makes it) in
    // place of its full-size frame, until its next pass: for a node nobody has needed for a while
    // (NodeDemand::idleNodes), and for one drawn whole in turn whose readers have all drawn from its
    // picture since (NodeDemand::framesToShrink). Nothing while it holds no full-size picture.
    void keepOnlyReducedCopy(int divisor);

private:
    // What programWritesOnlyOpaque found, and for which edited source ("" for the files).
    bool opaqueProgram = false;
    bool opaqueProgramKnown = false;
    std::string opaqueProgramSource;
    std::unique_ptr<ofShader> edited_;  // compiled by compileEdited, not installed yet
    std::string editedSource_;
    bool outputReduced = false;  // the output was last sized below the output size
    std::shared_ptr<ofFbo> ownOutput;  // the node's own frame while `output` is a lent one
    lifecycle::Tracker tracker{"Shader"};
};

// Whether any effect of the list is switched on.
bool anyOptionalEnabled(const std::vector<std::shared_ptr<Shader>>& list);

// The types of the optional post-effects every node carries, in their order.
inline constexpr std::array<int, 10> OptionalShaderTypes = {1, 124, 6, 75, 101, 5, 45, 41, 172, 173};

// Unregisters the parameters and oscillators of a node's settings and, depth first, of its optional
// effects, as removing the node does.
void releaseShaderValues(Shader& shader);

// The palette index of a settings name: the signed byte sum mod 8, never negative.
int nodeColorIndex(const std::string& settingsName);
