/*
 * Tries a GLSL program in a child process and judges from the reply what a frame at full size
 * would cost. programUniforms collects the values a working program holds; tryProgram encodes them
 * with the sources as text, hands that to the helper as standard input, gathers the reply until it
 * ends, the bound passes or the caller cancels, and scales the last draw's time up to the
 * program's size. decodeTrialRequest and setProgramUniforms are the counterparts for the side that
 * draws. The uniform functions need a current OpenGL context, the others make no OpenGL calls. The
 * helper's path is the one state kept between calls, under a mutex.
 */
#include "platform/kit/ProgramTrial.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/kit/ofUtils.h"

// Passed on unchanged to posix_spawn, so the helper runs with the environment of this process.
extern char** environ;

namespace ofkit {
namespace {

using Clock = std::chrono::steady_clock;

// First line of each request. encodeTrialRequest writes it and decodeTrialRequest refuses a text
// that starts otherwise, so a change of the format needs a change here.
constexpr const char* Magic = "veloran-shader-trial 1";
constexpr const char* HelperName = "veloran-shader-trial";
// Bounds of what a request holds: a uniform's elements, and the uniforms of a program.
constexpr int MaxElements = 4096;
// programUniforms stops collecting at this number and decodeTrialRequest refuses more, so a
// request built from a program's own uniforms keeps within what the reader accepts.
constexpr size_t MaxUniforms = 1024;
// Past this size the reply is still read but thrown away: a helper that writes a lot is not left
// blocked on a full pipe, and the text stays bounded.
constexpr size_t MaxReplyBytes = 1 << 20;

// How a uniform type is read and set.
enum class Setter { floats, ints, matrix };
// Components are counted per array element: a vec3 has 3, a mat3 has 9. An element e therefore
// starts at e * components in the flat value vectors; element 2 of a vec3 array starts at 6.
struct UniformKind {
    GLenum type;
    int components;
    Setter setter;
};
// The one list of supported types, used for reading, setting and decoding alike. Samplers are ints
// because their value is a texture unit. A type that is not listed, such as an unsigned int or a
// non-square matrix, takes no part in a trial.
constexpr UniformKind UniformKinds[] = {
    {GL_FLOAT, 1, Setter::floats},       {GL_FLOAT_VEC2, 2, Setter::floats},  {GL_FLOAT_VEC3, 3, Setter::floats},
    {GL_FLOAT_VEC4, 4, Setter::floats},  {GL_INT, 1, Setter::ints},           {GL_INT_VEC2, 2, Setter::ints},
    {GL_INT_VEC3, 3, Setter::ints},      {GL_INT_VEC4, 4, Setter::ints},      {GL_BOOL, 1, Setter::ints},
    {GL_BOOL_VEC2, 2, Setter::ints},     {GL_BOOL_VEC3, 3, Setter::ints},     {GL_BOOL_VEC4, 4, Setter::ints},
    {GL_FLOAT_MAT2, 4, Setter::matrix},  {GL_FLOAT_MAT3, 9, Setter::matrix},  {GL_FLOAT_MAT4, 16, Setter::matrix},
    {GL_SAMPLER_1D, 1, Setter::ints},    {GL_SAMPLER_2D, 1, Setter::ints},    {GL_SAMPLER_3D, 1, Setter::ints},
    {GL_SAMPLER_CUBE, 1, Setter::ints},  {GL_SAMPLER_2D_RECT, 1, Setter::ints}, {GL_SAMPLER_2D_ARRAY, 1, Setter::ints},
    {GL_SAMPLER_BUFFER, 1, Setter::ints},
};

const UniformKind* kindOf(GLenum type) {
    for (const UniformKind& kind : UniformKinds)
        if (kind.type == type) return &kind;
    // An unknown type: programUniforms and setProgramUniforms skip the uniform, decodeTrialRequest
    // refuses the whole request.
    return nullptr;
}

// "audio[0]" -> "audio"; other names as they are.
std::string baseName(const std::string& name) {
    // Only a "[0]" at the very end is cut, so "lights[0].color" stays whole.
    const size_t bracket = name.rfind("[0]");
    return bracket != std::string::npos && bracket + 3 == name.size() ? name.substr(0, bracket) : name;
}

// The name to look up one element by. "audio[0]" with count 8 gives "audio[3]" for element 3. A
// plain "time" with count 1 stays "time", while an array of one, listed as "audio[0]", keeps its
// index.
std::string elementName(const TrialUniform& uniform, int element) {
    if (uniform.count <= 1 && baseName(uniform.name) == uniform.name) return uniform.name;
    return baseName(uniform.name) + "[" + std::to_string(element) + "]";
}

// Accepts the characters of GLSL names with array indices and struct members. A name without
// spaces or line breaks matters to the request, where it is one word of a line and would otherwise
// break the parsing of what follows.
bool isIdentifier(std::string_view name) {
    if (name.empty() || name.size() > 256) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '[' ||
               c == ']' || c == '.';
    });
}

// The helper set by setProgramTrialHelper.
struct HelperOverride {
    // Guards the path, which one thread may set while another starts a trial.
    std::mutex mutex;
    std::filesystem::path helper;
};

HelperOverride& helperOverride() {
    static HelperOverride* h = new HelperOverride();  // trials may still start during exit
    return *h;
}

// Sole owner of a file descriptor, closed on every return path of tryProgram. A negative value
// means that nothing is held; copying is forbidden because two owners would close the same number
// twice.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        // The old descriptor is closed before the new one is taken over, so reset() without an
        // argument closes early and leaves the destructor nothing to do.
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// A write may take only part of the bytes, so what was written is cut off the front and the rest
// tried again. An interrupted call is repeated; any other error, or a write of nothing, ends in
// false. Empty input succeeds at once.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

// What the reply's lines told: the last draw (its size and processor time), an error and its log.
struct Reply {
    // Width and height, then seconds. Each valid "drawn" line replaces the one before, so this
    // ends up as the last draw that finished.
    std::optional<std::pair<std::pair<int, int>, double>> lastDraw;
    std::optional<std::string> error;
    std::string log;
    bool done = false;
};

// Reads the complete lines in order and passes over words it does not know, "compiled" among them.
// From "drawn 24 13 0.002", "drawn 48 27 0.04" and "done" it keeps 48 x 27 with 0.04 seconds, and
// done is true. It also works on the partial reply of a helper that was killed.
Reply parseReply(const std::string& text) {
    Reply reply;
    size_t at = 0;
    while (at < text.size() && !reply.error) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) break;  // a line cut short by the end of the helper
        std::istringstream line(text.substr(at, end - at));
        at = end + 1;
        std::string word;
        line >> word;
        if (word == "drawn") {
            int w = 0, h = 0;
            double seconds = 0;
            // A malformed line leaves the earlier draw in place. Sizes must be positive because
            // tryProgram divides by their product.
            if (line >> w >> h >> seconds && w > 0 && h > 0) reply.lastDraw = {{w, h}, seconds};
        } else if (word == "error") {
            std::string kind;
            line >> kind;
            reply.error = kind;
            // Everything after the error line is the log, whatever it contains; setting the error
            // also ends the loop, so log lines are never taken for reply words.
            reply.log = text.substr(at);
        } else if (word == "done") {
            reply.done = true;
        }
    }
    return reply;
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Waits for the process to end and collects its status, without which it would stay a zombie. A
// signal that interrupts the wait starts it again.
void reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Reaps the child once it has ended; one still running is killed and reaped by a thread of its
// own, so the verdict comes at the bound, not once a loaded machine has taken the process down.
void endChild(pid_t pid, bool kill) {
    if (!kill) return reap(pid);
    ::kill(pid, SIGKILL);
    // The thread holds only a copy of the process id, so it may outlive the trial that started it.
    std::thread([pid] { reap(pid); }).detach();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Uniforms

std::vector<TrialUniform> programUniforms(GLuint program) {
    std::vector<TrialUniform> uniforms;
    // Zero or a name that is no program gives an empty list.
    if (!program || !glIsProgram(program)) return uniforms;
    GLint active = 0, longest = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &active);
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    // One byte more than the longest name, and never empty even if the driver reports a length of
    // 0.
    std::vector<char> buffer(size_t(std::max(longest, 1)) + 1);
    for (GLint i = 0; i < active && uniforms.size() < MaxUniforms; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(i), GLsizei(buffer.size()), &length, &size, &type, buffer.data());
        const std::string name(buffer.data(), size_t(std::max(length, 0)));
        const GLuint index = GLuint(i);
        GLint block = -1;
        // The block index is -1 for a uniform outside any block. Members of blocks take their
        // values from buffers and have no location to set them by.
        glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
        const UniformKind* kind = kindOf(type);
        if (!kind || block >= 0 || name.rfind("gl_", 0) == 0 || !isIdentifier(name)) continue;
        // The count is held to the range decodeTrialRequest accepts; elements of a longer array
        // past MaxElements are not carried over.
        TrialUniform uniform{name, type, std::clamp(size, 1, MaxElements), {}, {}};
        const size_t values = size_t(uniform.count) * size_t(kind->components);
        if (kind->setter == Setter::ints)
            uniform.ints.assign(values, 0);
        else
            uniform.floats.assign(values, 0.f);
        for (int e = 0; e < uniform.count; ++e) {
            const GLint location = glGetUniformLocation(program, elementName(uniform, e).c_str());
            // The driver may have no location for an element, for instance one the program does
            // not use. Its values stay 0, which keeps the later elements at their places.
            if (location < 0) continue;
            const size_t at = size_t(e) * size_t(kind->components);
            if (kind->setter == Setter::ints)
                glGetUniformiv(program, location, uniform.ints.data() + at);
            else
                glGetUniformfv(program, location, uniform.floats.data() + at);
        }
        uniforms.push_back(std::move(uniform));
    }
    return uniforms;
}

// The locations come from `program`, but the glUniform calls act on the program in use, so both
// must be the same one. Elements are set one at a time because each is looked up by its own name.
void setProgramUniforms(GLuint program, const std::vector<TrialUniform>& uniforms) {
    for (const TrialUniform& uniform : uniforms) {
        const UniformKind* kind = kindOf(uniform.type);
        if (!kind) continue;
        const size_t components = size_t(kind->components);
        for (int e = 0; e < uniform.count; ++e) {
            const size_t at = size_t(e) * components;
            const GLint location = glGetUniformLocation(program, elementName(uniform, e).c_str());
            if (location < 0) continue;
            if (kind->setter == Setter::ints) {
                // Fewer values than count * components: the elements that are complete are set and
                // the rest of this uniform is left as it is.
                if (at + components > uniform.ints.size()) break;
                const GLint* v = uniform.ints.data() + at;
                const PFNGLUNIFORM1IVPROC setters[] = {glUniform1iv, glUniform2iv, glUniform3iv, glUniform4iv};
                // Int and float vector kinds have 1 to 4 components, so the index is 0 to 3.
                // Matrices, with up to 16, take the branch of their own below.
                setters[components - 1](location, 1, v);
            } else {
                if (at + components > uniform.floats.size()) break;
                const float* v = uniform.floats.data() + at;
                if (kind->setter == Setter::matrix) {
                    if (components == 4) glUniformMatrix2fv(location, 1, GL_FALSE, v);
                    if (components == 9) glUniformMatrix3fv(location, 1, GL_FALSE, v);
                    if (components == 16) glUniformMatrix4fv(location, 1, GL_FALSE, v);
                } else {
                    const PFNGLUNIFORM1FVPROC setters[] = {glUniform1fv, glUniform2fv, glUniform3fv, glUniform4fv};
                    setters[components - 1](location, 1, v);
                }
            }
        }
    }
}

// 1920 x 1080 gives 24 x 13, 48 x 27, 96 x 54, 192 x 108 and 384 x 216. A side never falls below 1
// pixel, and equal neighbours are merged: 40 x 40 gives 1 x 1 only once, then 2 x 2, 4 x 4 and 8 x
// 8.
std::vector<std::pair<int, int>> trialSizes(int width, int height) {
    std::vector<std::pair<int, int>> sizes;
    for (int divisor : {80, 40, 20, 10, 5}) {
        const std::pair<int, int> size{std::max(1, width / divisor), std::max(1, height / divisor)};
        if (sizes.empty() || sizes.back() != size) sizes.push_back(size);
    }
    return sizes;
}

// The bound is wall time and the frame's limit processor time, so the two cannot be compared. The
// stop function stays empty, which tryProgram takes as no cancelling.
ProgramTrialLimits defaultTrialLimits() {
    ProgramTrialLimits limits;
    limits.bound = std::chrono::milliseconds(15000);
    limits.frameProcessorSeconds = 4.0;
    return limits;
}

// ---------------------------------------------------------------------------------------------
// The request's text

std::string encodeTrialRequest(const ProgramTrialRequest& request) {
    std::string out = std::string(Magic) + "\n";
    char number[64];
    out += "size " + std::to_string(request.width) + " " + std::to_string(request.height) + "\n";
    // Nine significant digits are enough to bring a float back exactly; a double, as here, is
    // rounded to them.
    std::snprintf(number, sizeof number, "%.9g", request.measureProcessorSeconds);
    out += std::string("measure ") + number + "\n";
    // The reader demands at least one trial line, so an empty list is replaced by the default
    // sizes here and not on the other side.
    for (const auto& [w, h] : request.sizes.empty() ? trialSizes(request.width, request.height) : request.sizes)
        out += "trial " + std::to_string(w) + " " + std::to_string(h) + "\n";
    // The length goes before the source because GLSL has line breaks of its own and could contain
    // a line that reads like a keyword.
    out += "vertex " + std::to_string(request.vertex.size()) + "\n" + request.vertex + "\n";
    out += "fragment " + std::to_string(request.fragment.size()) + "\n" + request.fragment + "\n";
    for (const TrialUniform& uniform : request.uniforms) {
        out += "uniform " + std::to_string(uniform.type) + " " + std::to_string(uniform.count) + " " + uniform.name + "\n";
        // One line of values follows each uniform, from whichever of the two vectors is filled.
        // The line is written even when both are empty, so the reader stays in step.
        bool first = true;
        for (float v : uniform.floats) {
            std::snprintf(number, sizeof number, first ? "%.9g" : " %.9g", double(v));
            out += number;
            first = false;
        }
        for (GLint v : uniform.ints) {
            out += (first ? "" : " ") + std::to_string(v);
            first = false;
        }
        out += "\n";
    }
    out += "end\n";
    return out;
}

// Consumes the view from the front, line by line. After the first line the keywords may come in
// any order, but "end" must follow at least one trial size, both sources and a positive size.
// Every failure gives no request at all, never a partial one.
std::optional<ProgramTrialRequest> decodeTrialRequest(std::string_view text) {
    const auto line = [&text]() -> std::optional<std::string> {
        const size_t end = text.find('\n');
        // A last line without its line break counts as missing, so a text that was cut off is
        // refused.
        if (end == std::string_view::npos) return std::nullopt;
        std::string l(text.substr(0, end));
        text.remove_prefix(end + 1);
        return l;
    };
    // "<word> <bytes>", then the bytes and a line break.
    const auto blob = [&](const std::string& header, const char* word) -> std::optional<std::string> {
        std::istringstream in(header);
        std::string w;
        size_t bytes = 0;
        // The length must land exactly on a line break: for "vertex 3" the text has to go on with
        // three bytes and then a break. The test against the size comes first and keeps the index
        // within the text.
        if (!(in >> w >> bytes) || w != word || bytes >= text.size() || text[bytes] != '\n')
            return std::nullopt;
        std::string b(text.substr(0, bytes));
        text.remove_prefix(bytes + 1);
        return b;
    };
    if (line() != std::string(Magic)) return std::nullopt;
    ProgramTrialRequest request;
    bool sawVertex = false, sawFragment = false;
    while (auto next = line()) {
        std::istringstream in(*next);
        std::string word;
        in >> word;
        if (word == "end") {
            if (!sawVertex || !sawFragment || request.width < 1 || request.height < 1 || request.sizes.empty())
                return std::nullopt;
            return request;
        }
        if (word == "size") {
            if (!(in >> request.width >> request.height)) return std::nullopt;
        } else if (word == "measure") {
            // The negated comparison refuses a NaN as well as a negative number.
            if (!(in >> request.measureProcessorSeconds) || !(request.measureProcessorSeconds >= 0)) return std::nullopt;
        } else if (word == "trial") {
            int w = 0, h = 0;
            // Bounds each draw to 16384 pixels a side and the list to 16 draws.
            if (!(in >> w >> h) || w < 1 || h < 1 || w > 16384 || h > 16384 || request.sizes.size() >= 16)
                return std::nullopt;
            request.sizes.emplace_back(w, h);
        } else if (word == "vertex" || word == "fragment") {
            auto b = blob(*next, word.c_str());
            if (!b) return std::nullopt;
            (word == "vertex" ? request.vertex : request.fragment) = std::move(*b);
            (word == "vertex" ? sawVertex : sawFragment) = true;
        } else if (word == "uniform") {
            TrialUniform uniform;
            if (!(in >> uniform.type >> uniform.count >> uniform.name) || !isIdentifier(uniform.name) ||
                uniform.count < 1 || uniform.count > MaxElements || request.uniforms.size() >= MaxUniforms)
                return std::nullopt;
            const UniformKind* kind = kindOf(uniform.type);
            auto values = line();
            if (!kind || !values) return std::nullopt;
            std::istringstream v(*values);
            const size_t n = size_t(uniform.count) * size_t(kind->components);
            for (size_t i = 0; i < n; ++i) {
                if (kind->setter == Setter::ints) {
                    GLint x = 0;
                    if (!(v >> x)) return std::nullopt;
                    uniform.ints.push_back(x);
                } else {
                    std::string x;
                    // Read as a word and converted by strtof, because stream extraction refuses
                    // the "inf" and "nan" that printf writes for such floats.
                    if (!(v >> x)) return std::nullopt;
                    uniform.floats.push_back(std::strtof(x.c_str(), nullptr));
                }
            }
            request.uniforms.push_back(std::move(uniform));
        } else {
            return std::nullopt;
        }
    }
    // The text ran out before "end".
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// The trial

std::filesystem::path programTrialHelper() {
    {
        // The path is copied into the return value while the lock is held. An empty override means
        // the default, so setting an empty path undoes an earlier one.
        std::lock_guard<std::mutex> lock(helperOverride().mutex);
        if (!helperOverride().helper.empty()) return helperOverride().helper;
    }
    return std::filesystem::path(ofGetExecutableDir()) / HelperName;
}

void setProgramTrialHelper(const std::filesystem::path& helper) {
    std::lock_guard<std::mutex> lock(helperOverride().mutex);
    helperOverride().helper = helper;
}

// Blocks the caller until there is a verdict. Failures before the helper runs are reported as
// unavailable with the system's reason; later the verdict rests on how the reading ended and what
// the reply told.
ProgramTrialOutcome tryProgram(const ProgramTrialRequest& request, const ProgramTrialLimits& limits) {
    using Result = ProgramTrialOutcome::Result;
    const auto start = Clock::now();
    ProgramTrialOutcome outcome;
    const auto unavailable = [&](const std::string& why) {
        outcome.result = Result::unavailable;
        outcome.log = why;
        outcome.seconds = secondsSince(start);
        return outcome;
    };
    // The request in a private memory file, read by the helper as its standard input.
    Descriptor input(memfd_create(HelperName, MFD_CLOEXEC));
    if (input.get() < 0) return unavailable(std::string("no memory file for the request: ") + std::strerror(errno));
    // Writing left the file's offset at the end, and the helper shares that offset; without going
    // back to 0 it would read an empty input.
    if (!writeAll(input.get(), encodeTrialRequest(request)) || ::lseek(input.get(), 0, SEEK_SET) != 0)
        return unavailable(std::string("cannot write the request: ") + std::strerror(errno));
    int pipeEnds[2];
    // Close-on-exec keeps both ends out of processes that other threads start meanwhile. A stray
    // copy of the write end would hold the pipe open after the helper has ended.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return unavailable(std::string("no pipe: ") + std::strerror(errno));
    Descriptor replyIn(pipeEnds[0]), replyOut(pipeEnds[1]);

    const std::string helper = programTrialHelper().string();
    std::vector<char*> argv{const_cast<char*>(helper.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates on 0 and 1 lose close-on-exec and so survive into the helper. Everything from
    // 3 up is closed there; standard error stays that of this process.
    posix_spawn_file_actions_adddup2(&actions, input.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, replyOut.get(), 1);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    // A child inherits blocked and ignored signals from the thread that spawns it. The helper
    // starts with none blocked and all at their defaults.
    sigemptyset(&none);
    sigfillset(&defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, helper.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // This process must give up its own write end, or the read below would never see the end of
    // the reply.
    replyOut.reset();
    input.reset();
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (error != 0) return unavailable("cannot start " + helper + ": " + std::strerror(error));

    // The reply, until the helper closes it, the bound passes or the trial is cancelled.
    const auto deadline = start + limits.bound;
    std::string text;
    bool ended = false, cancelled = false, timedOut = false;
    while (!ended) {
        // Asked before the deadline is looked at, so a cancel wins when both hold.
        if (limits.stop && limits.stop()) {
            cancelled = true;
            break;
        }
        // Rounded up, so 0.4 ms left becomes a wait of 1 ms and not a bound reached too early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd wait{replyIn.get(), POLLIN, 0};
        // Waits 20 ms at most, so that the stop function is asked again soon even when the helper
        // is silent.
        const int ready = ::poll(&wait, 1, int(std::min<long long>(left, 20)));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(replyIn.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended = true;
        } else if (text.size() < MaxReplyBytes) {
            text.append(buffer, size_t(n));
        }
    }
    // Only a reply that was read to its end lets the helper finish by itself; after a cancel, a
    // timeout or a failed poll it is killed.
    endChild(pid, !ended);
    outcome.seconds = secondsSince(start);

    // Parsed whatever ended the reading, since draws that finished before a timeout still tell the
    // cost.
    const Reply reply = parseReply(text);
    if (reply.lastDraw) {
        const auto& [size, seconds] = *reply.lastDraw;
        // For 1920 x 1080 and a last draw of 96 x 54 the ratio is 400, so 0.05 seconds become 20.
        // The ratio is held to at least 1: a draw larger than the program's size is not scaled
        // down.
        const double ratio = double(request.width) * request.height / (double(size.first) * size.second);
        outcome.frameProcessorSeconds = seconds * std::max(1.0, ratio);
    }
    if (cancelled) {
        outcome.result = Result::cancelled;
    } else if (timedOut) {
        // Ended in a draw after one that told already that a frame takes too long.
        const bool told = outcome.frameProcessorSeconds && *outcome.frameProcessorSeconds > limits.frameProcessorSeconds;
        outcome.result = told ? Result::tooSlow : Result::timedOut;
    } else if (reply.error && *reply.error == "compile") {
        outcome.result = Result::notCompiled;
        outcome.log = reply.log;
    } else if (!reply.done || !outcome.frameProcessorSeconds) {
        outcome.result = Result::unavailable;
        outcome.log = reply.error ? "the trial helper could not " +
                                        std::string(*reply.error == "context" ? "make an OpenGL context" : "read the request") +
                                        (reply.log.empty() ? "" : ": " + reply.log)
                                  : "the trial helper ended without an answer";
    } else {
        // A cost exactly at the limit still counts as drawn.
        outcome.result = *outcome.frameProcessorSeconds > limits.frameProcessorSeconds ? Result::tooSlow : Result::drawn;
    }
    return outcome;
}

}  // namespace ofkit
