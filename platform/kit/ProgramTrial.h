#pragma once
// A trial of a GLSL program before it replaces one that works: our helper program
// (veloran-shader-trial, built and installed beside the executable) compiles it in an OpenGL
// context of its own and draws it at small sizes, in a process of its own, because a draw stuck in
// the software rasterizer cannot be interrupted and would stall every context of the process that
// made it (Mesa's llvmpipe rasterizes the scenes of all contexts one after the other). The trial
// ends the helper (SIGKILL) at its time bound.
//
// The helper is started with posix_spawn and an argument vector, never a shell; the request goes
// to it in a private memory file as its standard input and its reply comes back on a pipe:
//   compiled <seconds>           linked, and one pixel drawn (the driver compiles at the first draw)
//   drawn <width> <height> <seconds>   the processor time of a draw at that size, to the end of
//                                the GPU's work (the shorter of two)
//   error <request|context|compile>    then the log, to the end of the reply
//   done
// It draws the trial sizes in their order and stops after the first draw that took
// `measureProcessorSeconds` or more, so the cost of a frame at the program's own size is told
// from a draw long enough to measure: the last draw's time times the ratio of the pixels. Times of
// draws are processor time, all the driver's threads together, so a loaded machine tells the same
// cost as an idle one; the trial's bound is wall time.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/ofGLUtils.h"

namespace ofkit {

// One active uniform of a program and what it holds.
struct TrialUniform {
    std::string name;  // as the driver lists it ("audio[0]" for the first element of an array)
    GLenum type = 0;   // GL_FLOAT, GL_FLOAT_VEC2 .. GL_FLOAT_MAT4, GL_INT .., GL_BOOL .., samplers
    int count = 1;     // array elements
    std::vector<float> floats;  // the float and matrix types: count * components
    std::vector<GLint> ints;    // the int, bool and sampler types (a sampler's texture unit)
};

// The active uniforms of a linked program and the values it holds now (a context current; uniforms
// of blocks and of types the trial does not set are left out).
std::vector<TrialUniform> programUniforms(GLuint program);
// Sets the uniforms of the program in use by name, element by element; names it lacks are skipped.
void setProgramUniforms(GLuint program, const std::vector<TrialUniform>& uniforms);

struct ProgramTrialRequest {
    std::string vertex;
    std::string fragment;
    // The size the program will draw at; the trial draws at fractions of it.
    int width = 0;
    int height = 0;
    // The values to draw with; modelViewProjectionMatrix is the helper's own.
    std::vector<TrialUniform> uniforms;
    std::vector<std::pair<int, int>> sizes;  // empty: trialSizes(width, height)
    double measureProcessorSeconds = 0.03;
};

// The sizes a trial draws at, from a few pixels up: the size divided by 80, 40, 20, 10 and 5.
std::vector<std::pair<int, int>> trialSizes(int width, int height);

struct ProgramTrialLimits {
    // The whole trial: starting the helper, its context, the compile and the draws.
    std::chrono::milliseconds bound{0};
    // The most processor time a frame at the program's size may take.
    double frameProcessorSeconds = 0;
    // Asked every few milliseconds while the helper runs: true ends the trial (cancelled).
    std::function<bool()> stop;
};
// The limits of the code editor's trials, measured over every program of data/shaders on two
// loaded cores (bench/bench_shader_trial.cpp).
ProgramTrialLimits defaultTrialLimits();

struct ProgramTrialOutcome {
    enum class Result {
        drawn,        // finished its draws; a frame's processor time is within the limit
        tooSlow,      // finished, but a frame at its size would take more than the limit
        timedOut,     // did not finish within the bound: ended
        notCompiled,  // the helper's compiler refused it (log)
        unavailable,  // the helper could not be started or gave no answer (log says why)
        cancelled,    // the limits' stop ended it
    };
    Result result = Result::unavailable;
    // drawn, tooSlow (and timedOut when a draw had finished): the processor time of a frame at the
    // program's size, from the last draw.
    std::optional<double> frameProcessorSeconds;
    double seconds = 0;  // how long the trial took
    std::string log;
};

// Runs the trial on the calling thread; nothing of it touches this process's OpenGL.
ProgramTrialOutcome tryProgram(const ProgramTrialRequest& request, const ProgramTrialLimits& limits);

// The helper: veloran-shader-trial beside the executable, unless set otherwise (tests).
std::filesystem::path programTrialHelper();
void setProgramTrialHelper(const std::filesystem::path& helper);

// The request as the helper reads it, and back; none when the text is not such a request.
std::string encodeTrialRequest(const ProgramTrialRequest& request);
std::optional<ProgramTrialRequest> decodeTrialRequest(std::string_view text);

}  // namespace ofkit
