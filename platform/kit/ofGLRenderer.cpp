/*
 * Turns shapes into batches of triangles and draws them with OpenGL. state() finds the RenderState
 * of the current context through a per-thread cache, falling back to a locked registry. Geometry
 * calls append vertices and indices to it, and flush() uploads and draws them, building the
 * context's programs and buffers on first need. Shared textures and programs released without a
 * context wait in the registry until state() or releaseContext() runs with one current.
 */
#include "platform/kit/ofGLRenderer.h"

#include <GLFW/glfw3.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/kit/ofFileUtils.h"
#include "platform/kit/ofLog.h"
#include "platform/kit/ofUtils.h"

namespace ofkit {
namespace {

// Batches larger than this are drawn at once, to bound memory.
constexpr size_t kMaxBatchVertices = 1u << 18;

// The kit's default programs: per-vertex colour, multiplied by the texture on unit 0 in the
// textured one.
constexpr const char* kDefaultVertex = R"(#version 150
uniform mat4 modelViewProjectionMatrix;
in vec4 position;
in vec4 color;
in vec2 texcoord;
out vec2 coord;
out vec4 vertexColor;
void main() {
    coord = texcoord;
    vertexColor = color;
    gl_Position = modelViewProjectionMatrix * position;
}
)";

constexpr const char* kTexturedFragment = R"(#version 150
uniform sampler2D tex;
in vec2 coord;
in vec4 vertexColor;
out vec4 fragColor;
void main() {
    fragColor = vertexColor * texture(tex, coord);
}
)";

constexpr const char* kUntexturedFragment = R"(#version 150
in vec4 vertexColor;
out vec4 fragColor;
void main() {
    fragColor = vertexColor;
}
)";

// Process-wide data behind three separate locks: mutex guards states, orphanMutex the two id
// lists, glewMutex the GLEW result. The generation starts at 1 and a ThreadCache at 0, so a fresh
// cache does not match.
struct Registry {
    std::mutex mutex;
    std::unordered_map<GLFWwindow*, std::unique_ptr<RenderState>> states;
    std::atomic<uint64_t> generation{1};
    // Shared objects whose owner went away while no context was current.
    std::mutex orphanMutex;
    std::vector<GLuint> orphanTextures, orphanPrograms;
    std::atomic<bool> hasOrphans{false};
    std::mutex glewMutex;
    bool glewDone = false, glewOk = false;
};

Registry& registry() {
    static Registry* r = new Registry();  // never destroyed: textures may die during exit
    return *r;
}

// Remembers the last lookup of one thread. The pointer is not owned; it may be used only while
// generation equals the registry's, which changes whenever a state is released.
struct ThreadCache {
    GLFWwindow* context = nullptr;
    RenderState* state = nullptr;
    uint64_t generation = 0;
};

thread_local ThreadCache cache;
// Handed out when no context is current. Its context stays null, so flush discards whatever was
// added to it.
thread_local RenderState noContext;

// Returns 0 on failure, which is not a valid shader name, after logging the message and deleting
// the shader.
GLuint compileStage(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        ofLogError("ofGLRenderer") << "default program failed to compile\n" << log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

RenderState::DefaultProgram makeDefaultProgram(const char* fragment) {
    GLuint vs = compileStage(GL_VERTEX_SHADER, kDefaultVertex);
    GLuint fs = compileStage(GL_FRAGMENT_SHADER, fragment);
    // One stage may have compiled although the other failed, so each is deleted on its own.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return {};
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Bound locations take effect at the next link, so these calls must precede glLinkProgram.
    // They have to agree with the attribute slots set up in createObjects. Binding a name the
    // shader lacks, as "normal" here, is allowed.
    glBindAttribLocation(program, POSITION_ATTRIBUTE, "position");
    glBindAttribLocation(program, COLOR_ATTRIBUTE, "color");
    glBindAttribLocation(program, NORMAL_ATTRIBUTE, "normal");
    glBindAttribLocation(program, TEXCOORD_ATTRIBUTE, "texcoord");
    glLinkProgram(program);
    // A linked program no longer needs its shader objects; detaching first lets glDeleteShader
    // free them at once.
    glDetachShader(program, vs);
    glDetachShader(program, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        ofLogError("ofGLRenderer") << "default program failed to link\n" << log;
        glDeleteProgram(program);
        return {};
    }
    // The sampler reads unit 0 for the program's life (the textured program's only uniform besides
    // the matrix).
    const GLint sampler = glGetUniformLocation(program, "tex");
    // The untextured program has no "tex" and gets -1. glUniform1i writes to the program in use,
    // hence the short bind and the return to 0.
    if (sampler >= 0) {
        glUseProgram(program);
        glUniform1i(sampler, 0);
        glUseProgram(0);
    }
    return {program, glGetUniformLocation(program, "modelViewProjectionMatrix")};
}

// Needs a current context. The unlocked test keeps the usual case cheap, since state() calls this
// every time; a stale false only delays the deletion to a later call.
void drainOrphans() {
    Registry& reg = registry();
    if (!reg.hasOrphans.load(std::memory_order_relaxed)) return;
    std::vector<GLuint> textures, programs;
    {
        // Swapping the lists out keeps the GL calls outside the lock.
        std::lock_guard<std::mutex> lock(reg.orphanMutex);
        textures.swap(reg.orphanTextures);
        programs.swap(reg.orphanPrograms);
        reg.hasOrphans = false;
    }
    if (!textures.empty()) glDeleteTextures(GLsizei(textures.size()), textures.data());
    for (GLuint p : programs) glDeleteProgram(p);
}

// GL state every kit context starts with: alpha blending on, no depth test.
void initContextState(RenderState& s) {
    // Without GLEW, glReady stays false and flush draws nothing. This runs while state() holds the
    // registry mutex, so nothing called from here may call state(), which would lock it again.
    if (!ensureGlew()) return;
    s.glReady = true;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
}

// A non-zero vao marks the objects as built, so it is generated only after both programs have
// linked. After a failure everything is zero again and the next flush retries.
bool createObjects(RenderState& s) {
    if (s.vao) return true;
    s.texturedProgram = makeDefaultProgram(kTexturedFragment);
    s.untexturedProgram = makeDefaultProgram(kUntexturedFragment);
    if (!s.texturedProgram.id || !s.untexturedProgram.id) {
        for (GLuint program : {s.texturedProgram.id, s.untexturedProgram.id})
            if (program) glDeleteProgram(program);
        s.texturedProgram = s.untexturedProgram = {};
        return false;
    }
    glGenVertexArrays(1, &s.vao);
    glGenBuffers(1, &s.vbo);
    glGenBuffers(1, &s.ibo);
    glBindVertexArray(s.vao);
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    // The vertex array stores this binding, so flush reaches the index buffer by binding the vao
    // alone. The GL_ARRAY_BUFFER binding is not stored; each glVertexAttribPointer call captures
    // it instead.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ibo);
    glEnableVertexAttribArray(POSITION_ATTRIBUTE);
    glVertexAttribPointer(POSITION_ATTRIBUTE, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(COLOR_ATTRIBUTE);
    // GL_TRUE scales the bytes to 0..1, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(COLOR_ATTRIBUTE, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, r)));
    glEnableVertexAttribArray(TEXCOORD_ATTRIBUTE);
    glVertexAttribPointer(TEXCOORD_ATTRIBUTE, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, u)));
    glBindVertexArray(0);
    return true;
}

// Rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. Clamping comes before the cast, because
// converting an out-of-range float to uint8_t is undefined; 1.2 gives 306.5 and ends as 255.
uint8_t toByte(float channel) {
    const float v = channel * 255.f + 0.5f;
    return static_cast<uint8_t>(v < 0.f ? 0.f : (v > 255.f ? 255.f : v));
}

}  // namespace

// The first result is kept for the whole process, failure included, so there is no second attempt.
bool ensureGlew() {
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.glewMutex);
    if (reg.glewDone) return reg.glewOk;
    // Must be set before glewInit, so that GLEW loads entry points even when the extension string
    // does not list them.
    glewExperimental = GL_TRUE;
    const GLenum err = glewInit();
    // GLEW asks for the extension string the core profile does not have: drop that error.
    while (glGetError() != GL_NO_ERROR) {
    }
    reg.glewDone = true;
    reg.glewOk = err == GLEW_OK;
    if (!reg.glewOk) {
        ofLogError("ofGLRenderer") << "GLEW failed to initialise: "
                                   << reinterpret_cast<const char*>(glewGetErrorString(err));
    }
    return reg.glewOk;
}

RenderState& state() {
    // glfwGetCurrentContext may be called only after GLFW is initialised.
    GLFWwindow* context = glfwReady() ? glfwGetCurrentContext() : nullptr;
    if (!context) return noContext;
    Registry& reg = registry();
    // Read before the map lookup: if a context is released in between, the cache stores the older
    // number and the next call looks the state up again.
    const uint64_t generation = reg.generation.load(std::memory_order_acquire);
    if (cache.context == context && cache.generation == generation) {
        drainOrphans();
        return *cache.state;
    }
    RenderState* s;
    {
        std::lock_guard<std::mutex> lock(reg.mutex);
        // The map owns each state through a unique_ptr, so the address stays valid after the lock
        // ends and when the map grows, until releaseContext.
        auto& slot = reg.states[context];
        if (!slot) {
            slot = std::make_unique<RenderState>();
            slot->context = context;
            initContextState(*slot);
        }
        s = slot.get();
    }
    cache = {context, s, generation};
    drainOrphans();
    return *s;
}

void flush() { state().flush(); }

// The batch goes out first, otherwise glFinish would not wait for geometry still held on the
// processor.
void finish() {
    flush();
    glFinish();
}

void releaseContext(GLFWwindow* context) {
    Registry& reg = registry();
    std::unique_ptr<RenderState> released;
    {
        std::lock_guard<std::mutex> lock(reg.mutex);
        auto it = reg.states.find(context);
        if (it == reg.states.end()) return;
        released = std::move(it->second);
        reg.states.erase(it);
        // Makes every thread look its state up again, even for other contexts. Without it, a new
        // window at the same address could match a cached pointer to the freed state.
        reg.generation.fetch_add(1, std::memory_order_acq_rel);
    }
    if (glfwGetCurrentContext() != context) return;  // cannot reach its objects: leave them to the driver
    // From here the state is out of the map, and geometry still in its batch is dropped, not
    // drawn; a caller who wants it flushes beforehand.
    drainOrphans();
    if (released->vao) glDeleteVertexArrays(1, &released->vao);
    if (released->vbo) glDeleteBuffers(1, &released->vbo);
    if (released->ibo) glDeleteBuffers(1, &released->ibo);
    for (GLuint program : {released->texturedProgram.id, released->untexturedProgram.id})
        if (program) glDeleteProgram(program);
}

void deleteTexture(GLuint id) {
    if (!id) return;
    RenderState& s = state();
    if (s.context) {
        // The pending batch samples this texture, so it is drawn before the texture goes.
        if (s.batchTexture == id) s.flush();
        glDeleteTextures(1, &id);
        return;
    }
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.orphanMutex);
    reg.orphanTextures.push_back(id);
    // Set under the same lock that drainOrphans holds when clearing it, so an id just queued
    // cannot be left behind with the flag off.
    reg.hasOrphans = true;
}

void deleteProgram(GLuint id) {
    if (!id) return;
    RenderState& s = state();
    if (s.context) {
        if (s.activeProgram == id) {
            // The batch was meant for this program, so it is flushed before the fields are reset;
            // later batches use a default program.
            s.flush();
            s.activeProgram = 0;
            s.activeMvpLocation = -1;
        }
        glDeleteProgram(id);
        return;
    }
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.orphanMutex);
    reg.orphanPrograms.push_back(id);
    reg.hasOrphans = true;
}

bool readTextFile(const std::string& path, std::string& text) {
    // Noted before opening, so a file that turns out to be missing is recorded as well.
    noteFileRead(path);
    std::ifstream in(ofToDataPath(path), std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    // An empty file sets the fail bit of buffer, which is not consulted: the result is an empty
    // text and true. When the file cannot be opened, text keeps its old content.
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

// Applies the model-view matrix only, with no perspective division. The result is in target
// pixels, the space addThickLine expects.
glm::vec2 RenderState::toScreen(float x, float y, float z) const {
    const glm::vec4 p = modelView * glm::vec4(x, y, z, 1.f);
    return {p.x, p.y};
}

// The returned index counts from the start of the current batch and is void after a flush. So
// useTexture, which may flush, has to come before the first vertex of a shape, not between its
// vertices.
uint32_t RenderState::addVertex(float x, float y, float z, float u, float v, const ofFloatColor& c,
                                bool transformed) {
    glm::vec4 p(x, y, z, 1.f);
    if (!transformed) p = modelView * p;
    vertices.push_back({p.x, p.y, p.z, toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a), u, v});
    return uint32_t(vertices.size() - 1);
}

void RenderState::useTexture(GLuint texture) {
    // The size limit of 262144 vertices is tested only here, between runs, so one long run can
    // exceed it. The flush precedes the assignment because it draws the old geometry with the old
    // batchTexture.
    if (texture != batchTexture || vertices.size() >= kMaxBatchVertices) {
        flush();
        batchTexture = texture;
    }
}

void RenderState::drawTexturedQuad(GLuint texture, float x, float y, float w, float h, float u0, float v0,
                                   float u1, float v1) {
    useTexture(texture);
    const uint32_t a = addVertex(x, y, 0.f, u0, v0, color);
    addVertex(x + w, y, 0.f, u1, v0, color);
    addVertex(x + w, y + h, 0.f, u1, v1, color);
    addVertex(x, y + h, 0.f, u0, v1, color);
    // The corners run round the quad and both triangles share the diagonal from a to a + 2. With a
    // = 8 the indices are 8, 9, 10 and 8, 10, 11.
    for (uint32_t i : {a, a + 1, a + 2, a, a + 2, a + 3}) addIndex(i);
}

// Gives every point two vertices, one on each side of the line, and joins neighbouring pairs with
// two triangles. It does not choose a texture, so the caller calls useTexture first.
void RenderState::addThickLine(const std::vector<glm::vec2>& points, bool closed, float width,
                               const ofFloatColor& c) {
    std::vector<glm::vec2> p;
    p.reserve(points.size());
    // Repeated points are skipped, because normalising a zero-length segment would give NaN.
    for (const auto& q : points)
        if (p.empty() || glm::distance(p.back(), q) > 1e-6f) p.push_back(q);
    // A closed line may repeat its first point at the end; the wrap-around below already draws
    // that segment.
    if (closed && p.size() > 2 && glm::distance(p.front(), p.back()) <= 1e-6f) p.pop_back();
    const size_t n = p.size();
    if (n < 2) return;
    // Two points enclose nothing, so they are drawn as an open line with plain ends.
    if (closed && n < 3) closed = false;
    const float half = std::max(width, 0.f) * 0.5f;
    // Turns the direction by a quarter: (1, 0) becomes (0, 1).
    auto normalOf = [](glm::vec2 d) {
        d = glm::normalize(d);
        return glm::vec2(-d.y, d.x);
    };
    const uint32_t base = uint32_t(vertices.size());
    for (size_t i = 0; i < n; ++i) {
        const bool hasPrev = closed || i > 0;
        const bool hasNext = closed || i + 1 < n;
        // Adding n before subtracting 1 avoids unsigned wrap-around: with n = 4, point 0 takes
        // point 3 as its predecessor.
        const glm::vec2 nPrev = hasPrev ? normalOf(p[i] - p[(i + n - 1) % n]) : glm::vec2(0.f);
        const glm::vec2 nNext = hasNext ? normalOf(p[(i + 1) % n] - p[i]) : glm::vec2(0.f);
        glm::vec2 miter;
        float length = half;
        if (hasPrev && hasNext) {
            const glm::vec2 sum = nPrev + nNext;
            // Opposite normals cancel out, and their sum is too short to normalise.
            if (glm::length(sum) < 1e-4f) {
                miter = nNext;  // the line turns back on itself
            } else {
                miter = glm::normalize(sum);
                // Mitre limit 4: very sharp corners are cut short instead of spiking out.
                length = half / std::max(glm::dot(miter, nNext), 0.25f);
            }
        } else {
            miter = hasPrev ? nPrev : nNext;
        }
        // Point i owns vertices base + 2i and base + 2i + 1, on opposite sides. The positions are
        // already in pixels, so they are passed as transformed.
        addVertex(p[i].x + miter.x * length, p[i].y + miter.y * length, 0.f, 0.f, 0.f, c, true);
        addVertex(p[i].x - miter.x * length, p[i].y - miter.y * length, 0.f, 0.f, 0.f, c, true);
    }
    const size_t segments = closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
        const uint32_t a = base + uint32_t(2 * i);
        // The modulo closes the loop: with 4 points, segment 3 joins the pair at base + 6 to the
        // pair at base. An open line stops one segment earlier.
        const uint32_t b = base + uint32_t(2 * ((i + 1) % n));
        for (uint32_t idx : {a, a + 1, b, a + 1, b + 1, b}) addIndex(idx);
    }
}

// The innermost frame buffer wins over the window; with neither a target nor a context the size is
// 0.
int RenderState::targetWidth() const {
    if (!targets.empty()) return targets.back().width;
    int w = 0, h = 0;
    if (context) windowFramebufferSize(context, &w, &h);
    return w;
}

int RenderState::targetHeight() const {
    if (!targets.empty()) return targets.back().height;
    int w = 0, h = 0;
    if (context) windowFramebufferSize(context, &w, &h);
    return h;
}

glm::mat4 RenderState::projection() const {
    const float w = float(targetWidth()), h = float(targetHeight());
    // Frame buffers keep the picture's top row in GL row 0 (so textures and read-backs start at
    // the top); a window shows y = 0 at its top edge.
    if (!targets.empty()) return glm::ortho(0.f, w, 0.f, h, -10000.f, 10000.f);
    // Swapping bottom and top flips the picture: y = 0 lands at +1 here, the window's top edge,
    // and at -1 in a frame buffer, which is GL row 0.
    return glm::ortho(0.f, w, h, 0.f, -10000.f, 10000.f);
}

void RenderState::flush() {
    if (vertices.empty() || indices.empty()) {
        vertices.clear();
        indices.clear();
        return;
    }
    // The order counts: createObjects makes GL calls, so the context and GLEW are checked first.
    // The batch is dropped, not kept, and each thread logs the error once.
    if (!context || !glReady || !createObjects(*this)) {
        static thread_local bool warned = false;
        if (!warned) ofLogError("ofGLRenderer") << "drawing without a usable OpenGL context; nothing drawn";
        warned = true;
        vertices.clear();
        indices.clear();
        return;
    }
    // The target size is read now, not when the vertices were added, so a batch must be flushed
    // before a target is pushed or popped.
    const glm::mat4 proj = projection();
    const DefaultProgram& fallback = batchTexture ? texturedProgram : untexturedProgram;
    const GLuint program = activeProgram ? activeProgram : fallback.id;
    const GLint mvpLocation = activeProgram ? activeMvpLocation : fallback.mvpLocation;
    glUseProgram(program);
    // Only the projection is sent, since addVertex has already applied the model-view matrix;
    // sending the product would apply it twice.
    if (mvpLocation >= 0) glUniformMatrix4fv(mvpLocation, 1, GL_FALSE, glm::value_ptr(proj));
    if (batchTexture) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, batchTexture);
    }
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STREAM_DRAW);
    // Goes into ibo through the vertex array bound above, so the vao must be bound first.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // An active program stays in use after the draw, while a default one is unbound.
    if (activeProgram) {
        // Raw draws of the active program see the kit's full matrix again.
        if (activeMvpLocation >= 0)
            glUniformMatrix4fv(activeMvpLocation, 1, GL_FALSE, glm::value_ptr(proj * modelView));
    } else {
        glUseProgram(0);
    }
    // Clearing keeps the allocated memory for the next batch. batchTexture is left as it is, so
    // further geometry with the same texture continues without another flush.
    vertices.clear();
    indices.clear();
}

}  // namespace ofkit
