// veloran-shader-trial: compiles and draws one GLSL program the way a node's pass does, for the
// program that started it (platform/kit/ProgramTrial.h says what it reads and what it answers).
// It draws into a frame buffer of its own with a gradient bound on every texture unit, at the
// request's sizes from the smallest up, and ends with its parent: a trial whose draw never ends is
// killed by the parent, and never outlives it.
#include <signal.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/kit/ProgramTrial.h"
#include "platform/kit/ofAppGLFWWindow.h"
#include "platform/kit/ofGLRenderer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int TextureUnits = 16;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double processorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Writes a line of the reply at once: the parent reads it as it comes.
void say(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int fail(const char* kind, const std::string& log, int status) {
    say(std::string("error ") + kind);
    std::fwrite(log.data(), 1, log.size(), stdout);
    std::fflush(stdout);
    return status;
}

// Compiles a stage into the program; its log when it fails.
std::string compile(GLuint program, GLenum type, const std::string& source) {
    const GLuint stage = glCreateShader(type);
    const char* text = source.c_str();
    const GLint length = GLint(source.size());
    glShaderSource(stage, 1, &text, &length);
    glCompileShader(stage);
    GLint ok = GL_FALSE;
    glGetShaderiv(stage, GL_COMPILE_STATUS, &ok);
    std::string log;
    if (!ok) {
        GLint size = 0;
        glGetShaderiv(stage, GL_INFO_LOG_LENGTH, &size);
        log.assign(size_t(std::max(size, 1)), '\0');
        glGetShaderInfoLog(stage, GLsizei(log.size()), nullptr, log.data());
        log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
        if (log.empty()) log = "the stage did not compile";
    }
    glAttachShader(program, stage);
    glDeleteShader(stage);
    return log;
}

}  // namespace

int main() {
    // Never outlive the program that asked, nor run on past its reading of the reply.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) return 1;
    signal(SIGPIPE, SIG_DFL);

    const std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    const auto request = ofkit::decodeTrialRequest(text);
    if (!request) return fail("request", "not a trial request", 2);

    ofGLFWWindowSettings settings;
    settings.setSize(16, 16);
    settings.visible = false;
    settings.numSamples = 0;
    settings.depthBits = 0;
    const auto window = ofCreateWindow(settings);
    if (!window) return fail("context", "no OpenGL window (is DISPLAY set?)", 3);
    const auto start = Clock::now();

    const GLuint program = glCreateProgram();
    std::string log = compile(program, GL_VERTEX_SHADER, request->vertex);
    if (log.empty()) log = compile(program, GL_FRAGMENT_SHADER, request->fragment);
    if (!log.empty()) return fail("compile", log, 4);
    glBindAttribLocation(program, ofkit::POSITION_ATTRIBUTE, "position");
    glBindAttribLocation(program, ofkit::COLOR_ATTRIBUTE, "color");
    glBindAttribLocation(program, ofkit::NORMAL_ATTRIBUTE, "normal");
    glBindAttribLocation(program, ofkit::TEXCOORD_ATTRIBUTE, "texcoord");
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        GLint size = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &size);
        std::string linkLog(size_t(std::max(size, 1)), '\0');
        glGetProgramInfoLog(program, GLsizei(linkLog.size()), nullptr, linkLog.data());
        return fail("compile", linkLog.c_str(), 4);
    }

    // The largest trial size's frame buffer; the input is a gradient of that size on every unit.
    int width = 1, height = 1;
    for (const auto& [w, h] : request->sizes) {
        width = std::max(width, w);
        height = std::max(height, h);
    }
    std::vector<unsigned char> gradient(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &gradient[(size_t(y) * width + x) * 4];
            p[0] = (unsigned char)(255 * x / std::max(1, width - 1));
            p[1] = (unsigned char)(255 * y / std::max(1, height - 1));
            p[2] = 128;
            p[3] = 255;
        }
    GLuint input = 0, target = 0, frame = 0;
    glGenTextures(1, &input);
    glBindTexture(GL_TEXTURE_2D, input);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, gradient.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &frame);
    glBindFramebuffer(GL_FRAMEBUFFER, frame);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    for (int unit = 0; unit < TextureUnits; ++unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, input);
    }
    glActiveTexture(GL_TEXTURE0);

    // A quad over the whole frame, as the kit draws a frame into another.
    const float quad[] = {-1, -1, 0, 1, 0, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1};
    GLuint vertexArray = 0, buffer = 0;
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(ofkit::POSITION_ATTRIBUTE);
    glVertexAttribPointer(ofkit::POSITION_ATTRIBUTE, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(ofkit::TEXCOORD_ATTRIBUTE);
    glVertexAttribPointer(ofkit::TEXCOORD_ATTRIBUTE, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<const void*>(4 * sizeof(float)));
    glVertexAttrib4f(ofkit::COLOR_ATTRIBUTE, 1, 1, 1, 1);

    glUseProgram(program);
    ofkit::setProgramUniforms(program, request->uniforms);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const GLint matrix = glGetUniformLocation(program, "modelViewProjectionMatrix");
    if (matrix >= 0) glUniformMatrix4fv(matrix, 1, GL_FALSE, identity);

    // The processor time of the shorter of two draws (all the driver's threads, whatever else
    // the machine runs): the first at a size may pay for more than the program.
    const auto draw = [](int w, int h) {
        double shortest = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const double begun = processorSeconds();
            glViewport(0, 0, w, h);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            glFinish();
            const double spent = processorSeconds() - begun;
            shortest = turn == 0 ? spent : std::min(shortest, spent);
        }
        return shortest;
    };
    draw(1, 1);  // the driver compiles the program for its first draw
    char line[128];
    std::snprintf(line, sizeof line, "compiled %.6f", since(start));
    say(line);
    for (const auto& [w, h] : request->sizes) {
        const double seconds = draw(w, h);
        std::snprintf(line, sizeof line, "drawn %d %d %.6f", w, h, seconds);
        say(line);
        if (seconds >= request->measureProcessorSeconds) break;
    }
    say("done");
    // The window, its context and the driver's threads go with the process.
    std::fflush(stdout);
    _exit(0);
}
