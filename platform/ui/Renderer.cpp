#include "platform/ui/Renderer.h"

#include "platform/kit/ofGLRenderer.h"  // GLEW

#include <imgui.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/kit/ofLog.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Fonts.h"

namespace ui {

namespace {

const char* VertexSource = R"(#version 150
uniform mat4 projection;
in vec2 position;
in vec2 uv;
in vec4 color;
out vec2 fragUv;
out vec4 fragColor;
void main() {
    fragUv = uv;
    fragColor = color;
    gl_Position = projection * vec4(position, 0.0, 1.0);
})";

// A vertex whose first texture coordinate is shifted by Renderer::OpaqueShift draws its texture
// opaque, over black (a picture's colours are straight, its transparent pixels transparent black):
// what lies beneath never shows through it; the vertex colour's alpha still applies (opacity, soft
// edges). Pictures so need no state change of their own between them.
const char* FragmentSource = R"(#version 150
uniform sampler2D atlas;
in vec2 fragUv;
in vec4 fragColor;
out vec4 outputColor;
void main() {
    bool opaque = fragUv.x > 1.5;
    vec4 texel = texture(atlas, opaque ? fragUv - vec2(2.0, 0.0) : fragUv);
    if (opaque) texel = vec4(texel.rgb * texel.a, 1.0);
    outputColor = fragColor * texel;
})";

// Fills: the triangles of the font atlas's commands whose every corner reads the atlas's white
// pixel (ImGui's plain fills and their soft edges) take their colour alone, as the white texel
// would give it: the software rasterizer then samples no texture for the large areas that fills
// cover; those that are opaque throughout are drawn without blending, which gives the same.
const char* FillFragmentSource = R"(#version 150
in vec2 fragUv;
in vec4 fragColor;
out vec4 outputColor;
void main() {
    outputColor = fragColor;
})";

// The canvas's dot grid as one rectangle: the coordinates count cells from a dot, and each pixel
// takes the cover of the round dot nearest to it (`radius` in pixels, a pixel's soft edge), as
// thousands of little discs would draw it.
const char* DotsFragmentSource = R"(#version 150
uniform float radius;
in vec2 fragUv;
in vec4 fragColor;
out vec4 outputColor;
void main() {
    float cell = 1.0 / max(abs(dFdx(fragUv.x)), 1e-6);
    float away = length(fract(fragUv + 0.5) - 0.5) * cell;
    float cover = clamp(radius + 0.5 - away, 0.0, 1.0);
    if (cover <= 0.0) discard;
    outputColor = vec4(fragColor.rgb, fragColor.a * cover);
})";

GLuint compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        ofLogError("ui::Renderer") << "shader did not compile: " << log;
    }
    return shader;
}

GLuint fontTexture = 0;
uint64_t uploadedGeneration = 0;

// Program objects are shared among the windows' contexts: the dots' program is made once.
GLuint dotsProgram = 0;
GLint dotsProjection = -1, dotsRadius = -1;
GLint programBeforeDots = 0;
float drawnScale = 1.f;  // the frame buffer's pixels to a point in the frame being drawn

GLuint link(const char* fragmentSource) {
    const GLuint program = glCreateProgram();
    GLuint vs = compile(GL_VERTEX_SHADER, VertexSource);
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "uv");
    glBindAttribLocation(program, 2, "color");
    glBindFragDataLocation(program, 0, "outputColor");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    return program;
}

// The layers begun in the draw lists, by list, as of the last frame of the list's context that
// began one: a command marking a layer's start carries its place among them.
struct ListLayers {
    const void* context = nullptr;
    int frame = -1;
    struct Spec {
        ImVec2 min, max;
        draw::Layer layer;
    };
    std::vector<Spec> specs;
    bool open = false;  // between a beginLayer and its endLayer
};

std::unordered_map<const ImDrawList*, ListLayers>& listLayers() {
    static std::unordered_map<const ImDrawList*, ListLayers> layers;
    return layers;
}

void layerStart(const ImDrawList*, const ImDrawCmd*) {}
void layerEnd(const ImDrawList*, const ImDrawCmd*) {}

// The textures whose pixels change only as told (Renderer::noteTexture), by name; and those told
// for the frame being built (noteFrameTexture), forgotten once it is rendered.
std::unordered_map<unsigned, uint64_t>& textureVersions() {
    static std::unordered_map<unsigned, uint64_t> versions;
    return versions;
}
std::unordered_map<unsigned, uint64_t>& frameTextureVersions() {
    static std::unordered_map<unsigned, uint64_t> versions;
    return versions;
}
// Textures may be let go on any thread.
std::mutex& textureVersionsMutex() {
    static std::mutex mutex;
    return mutex;
}
std::atomic<uint64_t> nextTextureVersion{uint64_t(1) << 62};
bool partialFrames = [] {
    const char* whole = std::getenv("VLR_WHOLE_FRAMES");
    return !(whole && *whole && std::strcmp(whole, "0") != 0);
}();

// The font atlas's pixels change only with its generation, which a frame compares as a whole.
constexpr uint64_t AtlasVersion = 1;
// A texture not told of: its pixels may change at any time.
constexpr uint64_t UnknownVersion = 0;

uint64_t versionOf(ImTextureID texture) {
    const unsigned name = unsigned(reinterpret_cast<intptr_t>(texture));
    if (name == fontTexture && name) return AtlasVersion;
    std::lock_guard<std::mutex> lock(textureVersionsMutex());
    if (const auto found = frameTextureVersions().find(name); found != frameTextureVersions().end())
        return found->second;
    const auto found = textureVersions().find(name);
    return found == textureVersions().end() ? UnknownVersion : found->second;
}

using PixelRect = std::array<int, 4>;  // x0, y0, x1, y1: window pixels, top-down

// The rectangles a partial frame draws again: what is added grows them, and those that overlap
// or nearly touch become one, so that no pixel is drawn twice; at most MaxRects.
class Damage {
public:
    Damage(int width, int height) : width_(width), height_(height) {}
    // A triangle's bounds (pixels), with a pixel more all round.
    void add(float x0, float y0, float x1, float y1) {
        const PixelRect r{std::max(0, int(std::floor(x0)) - 1), std::max(0, int(std::floor(y0)) - 1),
                          std::min(width_, int(std::ceil(x1)) + 1), std::min(height_, int(std::ceil(y1)) + 1)};
        if (r[2] <= r[0] || r[3] <= r[1]) return;
        // The triangles of a shape come one after another: most land in the rectangle of the last.
        if (!rects_.empty() && near(rects_.back(), r, Gap)) {
            rects_.back() = unite(rects_.back(), r);
            return;
        }
        rects_.push_back(r);
        if (rects_.size() > 4 * MaxRects) coalesce();
    }
    std::vector<PixelRect> rects() {
        coalesce();
        return rects_;
    }
    static long long area(const PixelRect& r) { return (long long)(r[2] - r[0]) * (r[3] - r[1]); }

private:
    static constexpr size_t MaxRects = 8;
    static constexpr int Gap = 8;  // rectangles closer than this are drawn as one
    static bool near(const PixelRect& a, const PixelRect& b, int gap) {
        return a[0] < b[2] + gap && b[0] < a[2] + gap && a[1] < b[3] + gap && b[1] < a[3] + gap;
    }
    static PixelRect unite(const PixelRect& a, const PixelRect& b) {
        return {std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[2], b[2]), std::max(a[3], b[3])};
    }
    // Unites what overlaps (a union may reach others: again until none does), then the pairs whose
    // union grows least while there are too many.
    void coalesce() {
        for (bool merged = true; merged;) {
            merged = false;
            for (size_t i = 0; i < rects_.size() && !merged; ++i)
                for (size_t j = i + 1; j < rects_.size(); ++j)
                    if (near(rects_[i], rects_[j], Gap)) {
                        rects_[i] = unite(rects_[i], rects_[j]);
                        rects_.erase(rects_.begin() + long(j));
                        merged = true;
                        break;
                    }
            if (merged || rects_.size() <= MaxRects) continue;
            size_t a = 0, b = 1;
            long long least = -1;
            for (size_t i = 0; i < rects_.size(); ++i)
                for (size_t j = i + 1; j < rects_.size(); ++j) {
                    const long long growth =
                        area(unite(rects_[i], rects_[j])) - area(rects_[i]) - area(rects_[j]);
                    if (least < 0 || growth < least) least = growth, a = i, b = j;
                }
            rects_[a] = unite(rects_[a], rects_[b]);
            rects_.erase(rects_.begin() + long(b));
            merged = true;
        }
    }
    int width_, height_;
    std::vector<PixelRect> rects_;
};

}  // namespace

// Where points land in a frame buffer: (l, t) at its top-left pixel, `scale` pixels a point.
struct Renderer::Target {
    float l = 0, t = 0, r = 0, b = 0, scale = 1;
    int width = 0, height = 0;
    GLuint fbo = 0;  // the frame buffer it is
};

// The last frame's draw data, and what changed in the frames before it.
struct Renderer::Kept {
    bool valid = false;  // the draw data below is the last frame's
    struct List {
        std::vector<ImDrawVert> vertices;
        std::vector<ImDrawIdx> indices;
        std::vector<ImDrawCmd> commands;
        std::vector<uint64_t> versions;  // each command's texture's version then
    };
    std::vector<List> lists;
    ImVec2 displayPos, displaySize, scale;
    int width = 0, height = 0;
    // Frames drawn in a row at that size: the driver makes the frame buffer of a new size only
    // once it has shown a frame at it, so the frame buffer of the second one is the first kept.
    int framesAtSize = 0;
    float clear[4] = {};
    uint64_t atlas = 0;
    // What each of the last frames drew again, the last first (none: drawn whole).
    static constexpr size_t History = 4;
    std::vector<std::optional<std::vector<PixelRect>>> drawn;
    std::vector<PixelRect> changed;  // what this frame draws again (changes())
};

struct Renderer::Layers {
    // A layer's picture: two frame buffers, the current one and the one it is moved into.
    struct Kept {
        GLuint fbo[2] = {}, color[2] = {};
        int current = 0, x = 0, y = 0, width = 0, height = 0;
        uint64_t content = 0;
        ImVec2 origin;
        bool drawn = false, seen = false;
    };
    std::unordered_map<uint64_t, Kept> kept;
    // A pass's triangles that reach into its rectangle, its runs of triangles of one kind, and
    // each command's share of them.
    std::vector<ImDrawIdx> culled;
    std::vector<Run> runs;
    std::vector<std::pair<unsigned, unsigned>> ranges;

    static void release(Kept& layer) {
        glDeleteFramebuffers(2, layer.fbo);
        glDeleteRenderbuffers(2, layer.color);
        layer = Kept{};
    }
};

void Renderer::beginLayer(ImDrawList* list, const ImVec2& min, const ImVec2& max, draw::Layer layer) {
    ListLayers& entry = listLayers()[list];
    const void* context = ImGui::GetCurrentContext();
    const int frame = ImGui::GetFrameCount();
    if (entry.context != context || entry.frame != frame) {
        entry.context = context;
        entry.frame = frame;
        entry.specs.clear();
    }
    entry.specs.push_back({min, max, std::move(layer)});
    entry.open = true;
    list->AddCallback(&layerStart, reinterpret_cast<void*>(intptr_t(entry.specs.size() - 1)));
}

void Renderer::endLayer(ImDrawList* list) {
    list->AddCallback(&layerEnd, nullptr);
    if (auto found = listLayers().find(list); found != listLayers().end()) found->second.open = false;
}

void Renderer::freshInLayer(ImDrawList* list, const ImVec4& rect) {
    auto found = listLayers().find(list);
    if (found == listLayers().end() || !found->second.open || found->second.frame != ImGui::GetFrameCount() ||
        found->second.specs.empty())
        return;
    found->second.specs.back().layer.fresh.push_back(rect);
}

int Renderer::keptLayers() const { return int(layers_->kept.size()); }

void Renderer::setPartialFrames(bool on) { partialFrames = on; }
void Renderer::noteTexture(unsigned texture, uint64_t version) {
    std::lock_guard<std::mutex> lock(textureVersionsMutex());
    if (texture) textureVersions()[texture] = version;
}
void Renderer::forgetTexture(unsigned texture) {
    std::lock_guard<std::mutex> lock(textureVersionsMutex());
    textureVersions().erase(texture);
}
void Renderer::noteFrameTexture(unsigned texture, uint64_t version) {
    std::lock_guard<std::mutex> lock(textureVersionsMutex());
    if (texture) frameTextureVersions()[texture] = version;
}
void Renderer::frameRendered() {
    std::lock_guard<std::mutex> lock(textureVersionsMutex());
    frameTextureVersions().clear();
}
uint64_t Renderer::newTextureVersion() { return ++nextTextureVersion; }
void Renderer::forgetFrame() {
    kept_->valid = false;
    kept_->drawn.clear();
}

void Renderer::syncFontTexture() {
    FontAtlas& fonts = FontAtlas::shared();
    if (fontTexture && uploadedGeneration == fonts.generation()) return;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // The glyphs are white with coverage as alpha: one channel, read as (1, 1, 1, coverage), holds
    // the same texels in a quarter of the memory of the RGBA copy.
    const bool alphaOnly = GLEW_VERSION_3_3 || GLEW_ARB_texture_swizzle;
    if (alphaOnly)
        fonts.atlas()->GetTexDataAsAlpha8(&pixels, &width, &height);
    else
        fonts.atlas()->GetTexDataAsRGBA32(&pixels, &width, &height);
    if (!fontTexture) glGenTextures(1, &fontTexture);
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // the atlas's width is a multiple of four
    if (alphaOnly) {
        const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    }
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    // Other contexts see the new pixels once the commands have run.
    glFlush();
    fonts.atlas()->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(fontTexture)));
    // The texture holds the pixels now; the next bake makes new ones.
    if (!fonts.atlas()->Locked) fonts.atlas()->ClearTexData();
    uploadedGeneration = fonts.generation();
}

void Renderer::releaseShared() {
    if (fontTexture) glDeleteTextures(1, &fontTexture);
    if (dotsProgram) glDeleteProgram(dotsProgram);
    fontTexture = dotsProgram = 0;
    dotsProjection = dotsRadius = -1;
    uploadedGeneration = 0;
    FontAtlas::shared().atlas()->SetTexID(ImTextureID{});
}

Renderer::Renderer() : layers_(std::make_unique<Layers>()), kept_(std::make_unique<Kept>()) {
    program_ = link(FragmentSource);
    projection_ = glGetUniformLocation(program_, "projection");
    texture_ = glGetUniformLocation(program_, "atlas");
    fillProgram_ = link(FillFragmentSource);
    fillProjection_ = glGetUniformLocation(fillProgram_, "projection");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ebo_);
    glGenBuffers(1, &cullEbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), (void*)offsetof(ImDrawVert, pos));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), (void*)offsetof(ImDrawVert, uv));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert), (void*)offsetof(ImDrawVert, col));
    glBindVertexArray(0);
}

Renderer::~Renderer() {
    for (auto& [id, layer] : layers_->kept) Layers::release(layer);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ebo_);
    glDeleteBuffers(1, &cullEbo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
    glDeleteProgram(fillProgram_);
}

void Renderer::render(ImDrawData* data, int fbWidth, int fbHeight, const float clearColor[4], int age) {
    if (!data || fbWidth <= 0 || fbHeight <= 0) return;
    syncFontTexture();
    Kept& kept = *kept_;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, fbWidth, fbHeight);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_MULTISAMPLE);

    const float l = data->DisplayPos.x, r = data->DisplayPos.x + data->DisplaySize.x;
    const float t = data->DisplayPos.y, b = data->DisplayPos.y + data->DisplaySize.y;
    const ImVec2 scale = data->FramebufferScale;
    drawnScale = scale.x;
    const Target window{l, t, r, b, scale.x, fbWidth, fbHeight};
    const bool partial = changes(data, window, clearColor, age);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    if (partial) {
        glEnable(GL_SCISSOR_TEST);
        for (const PixelRect& rect : kept.changed) {
            glScissor(rect[0], fbHeight - rect[3], rect[2] - rect[0], rect[3] - rect[1]);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    } else {
        glDisable(GL_SCISSOR_TEST);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
    }
    drawn_ = {!partial, partial ? 0 : (long long)fbWidth * fbHeight, partial ? int(kept.changed.size()) : 1};
    if (partial)
        for (const PixelRect& rect : kept.changed) drawn_.pixels += Damage::area(rect);

    using_ = Kind::none;
    dots_ = false;
    setProjection(l, r, t, b);
    glUniform1i(texture_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);

    unsigned sinceFlush = 0;
    bool layered = false;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list->VtxBuffer.Size * sizeof(ImDrawVert)), list->VtxBuffer.Data,
                     GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list->IdxBuffer.Size * sizeof(ImDrawIdx)),
                     list->IdxBuffer.Data, GL_STREAM_DRAW);
        if (partial) {
            // Each rectangle's triangles over what the frame buffer holds: the rectangles do not
            // overlap, so no pixel is drawn twice.
            for (const PixelRect& rect : kept.changed)
                drawCommands(list, 0, list->CmdBuffer.Size, window, rect.data(), sinceFlush);
            continue;
        }
        for (int c = 0; c < list->CmdBuffer.Size; ++c) {
            if (list->CmdBuffer[c].UserCallback == &layerStart) {
                int end = c + 1;
                while (end < list->CmdBuffer.Size && list->CmdBuffer[end].UserCallback != &layerEnd) ++end;
                // A layer that cannot be kept is drawn as the rest of the list.
                if (drawLayer(list, c, end, window, sinceFlush)) c = end;
                layered = true;
                continue;
            }
            drawCommands(list, c, c + 1, window, nullptr, sinceFlush);
        }
    }
    // A layer not drawn in this frame lets go of its picture (a partial frame draws none).
    if (!partial)
        for (auto it = layers_->kept.begin(); it != layers_->kept.end();) {
            if (std::exchange(it->second.seen, false)) {
                ++it;
                continue;
            }
            Layers::release(it->second);
            it = layers_->kept.erase(it);
        }
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_SCISSOR_TEST);
    // A frame with a layer is drawn whole, and so is the one after it.
    if (layered) {
        forgetFrame();
        frameRendered();
        return;
    }
    keep(data, clearColor, fbWidth, fbHeight);
    frameRendered();
    kept.drawn.insert(kept.drawn.begin(), partial ? std::optional(kept.changed) : std::nullopt);
    if (kept.drawn.size() > Kept::History) kept.drawn.pop_back();
}

bool Renderer::changes(const ImDrawData* data, const Target& window, const float clearColor[4], int age) {
    Kept& kept = *kept_;
    kept.changed.clear();
    // The frame buffer holds the frame `age` frames back: what changed since then is drawn again.
    if (!partialFrames || !kept.valid || age < 1 || size_t(age) > kept.drawn.size() + 1 ||
        window.width != kept.width || window.height != kept.height || kept.framesAtSize < 2 ||
        uploadedGeneration != kept.atlas ||
        data->CmdListsCount != int(kept.lists.size()) || data->DisplayPos.x != kept.displayPos.x ||
        data->DisplayPos.y != kept.displayPos.y || data->DisplaySize.x != kept.displaySize.x ||
        data->DisplaySize.y != kept.displaySize.y || data->FramebufferScale.x != kept.scale.x ||
        data->FramebufferScale.y != kept.scale.y || std::memcmp(clearColor, kept.clear, sizeof kept.clear) != 0)
        return false;
    Damage damage(window.width, window.height);
    for (int back = 1; back < age; ++back) {
        if (!kept.drawn[size_t(back - 1)]) return false;
        for (const PixelRect& rect : *kept.drawn[size_t(back - 1)])
            damage.add(float(rect[0] + 1), float(rect[1] + 1), float(rect[2] - 1), float(rect[3] - 1));
    }
    std::vector<uint8_t> moved;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        const Kept::List& last = kept.lists[size_t(n)];
        if (list->CmdBuffer.Size != int(last.commands.size()) || list->IdxBuffer.Size != int(last.indices.size()) ||
            list->VtxBuffer.Size != int(last.vertices.size()) ||
            std::memcmp(list->IdxBuffer.Data, last.indices.data(), last.indices.size() * sizeof(ImDrawIdx)) != 0)
            return false;
        // The vertices that moved or took another colour.
        const bool verticesMoved =
            std::memcmp(list->VtxBuffer.Data, last.vertices.data(), last.vertices.size() * sizeof(ImDrawVert)) != 0;
        if (verticesMoved) {
            moved.assign(last.vertices.size(), 0);
            for (size_t v = 0; v < last.vertices.size(); ++v)
                moved[v] = std::memcmp(&list->VtxBuffer.Data[v], &last.vertices[v], sizeof(ImDrawVert)) != 0;
        }
        for (int c = 0; c < list->CmdBuffer.Size; ++c) {
            const ImDrawCmd& cmd = list->CmdBuffer[c];
            const ImDrawCmd& before = last.commands[size_t(c)];
            if (cmd.UserCallback != before.UserCallback || cmd.UserCallbackData != before.UserCallbackData ||
                cmd.VtxOffset != before.VtxOffset || cmd.IdxOffset != before.IdxOffset ||
                cmd.ElemCount != before.ElemCount || std::memcmp(&cmd.ClipRect, &before.ClipRect, sizeof(ImVec4)) != 0)
                return false;
            if (cmd.UserCallback) {
                // What a callback draws is known only for these.
                if (cmd.UserCallback != &Renderer::dotGrid && cmd.UserCallback != &Renderer::plainDrawing &&
                    cmd.UserCallback != ImDrawCallback_ResetRenderState)
                    return false;
                continue;
            }
            const uint64_t version = versionOf(cmd.GetTexID());
            const bool repainted =
                cmd.GetTexID() != before.GetTexID() || version == UnknownVersion || version != last.versions[size_t(c)];
            if (!repainted && !verticesMoved) continue;
            // The window pixels of the command's clip rectangle, and its triangles that changed.
            const float cx0 = (cmd.ClipRect.x - window.l) * window.scale, cy0 = (cmd.ClipRect.y - window.t) * window.scale;
            const float cx1 = (cmd.ClipRect.z - window.l) * window.scale, cy1 = (cmd.ClipRect.w - window.t) * window.scale;
            if (cx1 <= cx0 || cy1 <= cy0) continue;
            const ImDrawIdx* index = list->IdxBuffer.Data + cmd.IdxOffset;
            const ImDrawVert* now = list->VtxBuffer.Data + cmd.VtxOffset;
            const ImDrawVert* then = last.vertices.data() + cmd.VtxOffset;
            const uint8_t* changed = verticesMoved ? moved.data() + cmd.VtxOffset : nullptr;
            const auto add = [&](const ImDrawVert* v, unsigned i) {
                const ImVec2 a = v[index[i]].pos, p = v[index[i + 1]].pos, d = v[index[i + 2]].pos;
                const float x0 = (std::min({a.x, p.x, d.x}) - window.l) * window.scale;
                const float y0 = (std::min({a.y, p.y, d.y}) - window.t) * window.scale;
                const float x1 = (std::max({a.x, p.x, d.x}) - window.l) * window.scale;
                const float y1 = (std::max({a.y, p.y, d.y}) - window.t) * window.scale;
                if (x1 < cx0 || y1 < cy0 || x0 > cx1 || y0 > cy1) return;
                damage.add(std::max(x0, cx0), std::max(y0, cy0), std::min(x1, cx1), std::min(y1, cy1));
            };
            for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
                if (!repainted && !changed[index[i]] && !changed[index[i + 1]] && !changed[index[i + 2]]) continue;
                add(now, i);
                if (!repainted) add(then, i);
            }
        }
    }
    kept.changed = damage.rects();
    long long area = 0;
    for (const PixelRect& rect : kept.changed) area += Damage::area(rect);
    // Changes over half the window cost a whole frame's drawing anyway.
    return 2 * area <= (long long)window.width * window.height;
}

void Renderer::keep(const ImDrawData* data, const float clearColor[4], int width, int height) {
    Kept& kept = *kept_;
    kept.lists.resize(size_t(data->CmdListsCount));
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        Kept::List& copy = kept.lists[size_t(n)];
        copy.vertices.assign(list->VtxBuffer.Data, list->VtxBuffer.Data + list->VtxBuffer.Size);
        copy.indices.assign(list->IdxBuffer.Data, list->IdxBuffer.Data + list->IdxBuffer.Size);
        copy.commands.assign(list->CmdBuffer.Data, list->CmdBuffer.Data + list->CmdBuffer.Size);
        copy.versions.resize(copy.commands.size());
        for (size_t c = 0; c < copy.commands.size(); ++c)
            copy.versions[c] = copy.commands[c].UserCallback ? 0 : versionOf(copy.commands[c].GetTexID());
    }
    kept.displayPos = data->DisplayPos;
    kept.displaySize = data->DisplaySize;
    kept.scale = data->FramebufferScale;
    std::memcpy(kept.clear, clearColor, sizeof kept.clear);
    kept.atlas = uploadedGeneration;
    kept.framesAtSize = kept.width == width && kept.height == height ? kept.framesAtSize + 1 : 1;
    kept.width = width;
    kept.height = height;
    kept.valid = true;
}

void Renderer::setProjection(float l, float r, float t, float b) {
    const float projection[16] = {2.f / (r - l), 0, 0, 0, 0, 2.f / (t - b), 0, 0, 0, 0, -1.f, 0,
                                  (r + l) / (l - r), (t + b) / (b - t), 0, 1.f};
    std::copy_n(projection, 16, projectionMatrix_);
    use(Kind::textured);
    glUniformMatrix4fv(projection_, 1, GL_FALSE, projection);
    glUseProgram(fillProgram_);
    glUniformMatrix4fv(fillProjection_, 1, GL_FALSE, projection);
    glUseProgram(program_);
}

void Renderer::use(Kind kind) {
    if (kind == using_) return;
    const bool fill = kind != Kind::textured;
    if (using_ == Kind::none || fill != (using_ != Kind::textured)) glUseProgram(fill ? fillProgram_ : program_);
    if (using_ == Kind::none || (kind == Kind::opaqueFill) != (using_ == Kind::opaqueFill)) {
        if (kind == Kind::opaqueFill)
            glDisable(GL_BLEND);
        else
            glEnable(GL_BLEND);
    }
    using_ = kind;
}


void Renderer::drawCommands(const ImDrawList* list, int first, int last, const Target& target, const int* only,
                            unsigned& sinceFlush) {
    // Indices drawn since the rasterizer was last handed work.
    constexpr unsigned FlushEvery = 12000;
    constexpr GLenum IndexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    const ImTextureID atlas = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(fontTexture));
    const ImVec2 white = FontAtlas::shared().atlas()->TexUvWhitePixel;
    const auto kindOf = [white](const ImDrawVert* vertex, const ImDrawIdx* triangle) {
        const ImDrawVert &a = vertex[triangle[0]], &b = vertex[triangle[1]], &c = vertex[triangle[2]];
        const auto isWhite = [white](const ImDrawVert& v) { return v.uv.x == white.x && v.uv.y == white.y; };
        if (!isWhite(a) || !isWhite(b) || !isWhite(c)) return Kind::textured;
        constexpr ImU32 Opaque = IM_COL32_A_MASK;
        return (a.col & b.col & c.col & Opaque) == Opaque ? Kind::opaqueFill : Kind::fill;
    };
    // Each command's triangles as runs of one kind: (first index, count, kind); with `only`, the
    // indices of the triangles that reach into the rectangle, copied in the commands' order.
    std::vector<ImDrawIdx>& culled = layers_->culled;
    auto& runs = layers_->runs;
    auto& commandRuns = layers_->ranges;  // each command's runs: [first, last) of `runs`
    culled.clear();
    runs.clear();
    commandRuns.clear();
    float bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    if (only) {
        bx0 = target.l + float(only[0]) / target.scale, by0 = target.t + float(only[1]) / target.scale;
        bx1 = target.l + float(only[2]) / target.scale, by1 = target.t + float(only[3]) / target.scale;
    }
    for (int c = first; c < last; ++c) {
        const ImDrawCmd& cmd = list->CmdBuffer[c];
        const unsigned from = unsigned(runs.size());
        // A command clipped away from the rectangle draws nothing there.
        const bool meets = !only || (cmd.ClipRect.x < bx1 && cmd.ClipRect.z > bx0 && cmd.ClipRect.y < by1 && cmd.ClipRect.w > by0);
        if (!cmd.UserCallback && meets) {
            const ImDrawIdx* index = list->IdxBuffer.Data + cmd.IdxOffset;
            const ImDrawVert* vertex = list->VtxBuffer.Data + cmd.VtxOffset;
            const bool fills = cmd.GetTexID() == atlas && atlas;
            for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
                if (only) {
                    const ImVec2 p = vertex[index[i]].pos, q = vertex[index[i + 1]].pos, d = vertex[index[i + 2]].pos;
                    if (std::max({p.x, q.x, d.x}) < bx0 || std::min({p.x, q.x, d.x}) > bx1 ||
                        std::max({p.y, q.y, d.y}) < by0 || std::min({p.y, q.y, d.y}) > by1)
                        continue;
                }
                const Kind kind = fills ? kindOf(vertex, index + i) : Kind::textured;
                const unsigned at = only ? unsigned(culled.size()) : cmd.IdxOffset + i;
                if (only) culled.insert(culled.end(), index + i, index + i + 3);
                // A triangle right after the last run of its kind extends it.
                if (runs.size() > from && runs.back().kind == kind && runs.back().first + runs.back().count == at)
                    runs.back().count += 3;
                else
                    runs.push_back({at, 3, kind});
            }
        }
        commandRuns.emplace_back(from, unsigned(runs.size()));
    }
    if (only) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, cullEbo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(culled.size() * sizeof(ImDrawIdx)), culled.data(),
                     GL_STREAM_DRAW);
    }
    for (int c = first; c < last; ++c) {
        const ImDrawCmd& cmd = list->CmdBuffer[c];
        if (cmd.UserCallback) {
            if (cmd.UserCallback != ImDrawCallback_ResetRenderState && cmd.UserCallback != &layerStart &&
                cmd.UserCallback != &layerEnd) {
                // The dot grid's callbacks set a program of their own around its rectangle.
                use(Kind::textured);
                cmd.UserCallback(list, &cmd);
                dots_ = cmd.UserCallback == &Renderer::dotGrid;
            }
            continue;
        }
        float x0 = (cmd.ClipRect.x - target.l) * target.scale, y0 = (cmd.ClipRect.y - target.t) * target.scale;
        float x1 = (cmd.ClipRect.z - target.l) * target.scale, y1 = (cmd.ClipRect.w - target.t) * target.scale;
        if (only) {
            x0 = std::max(x0, float(only[0])), y0 = std::max(y0, float(only[1]));
            x1 = std::min(x1, float(only[2])), y1 = std::min(y1, float(only[3]));
        }
        if (x1 <= x0 || y1 <= y0) continue;
        glScissor(GLint(x0), GLint(float(target.height) - y1), GLsizei(x1 - x0), GLsizei(y1 - y0));
        glBindTexture(GL_TEXTURE_2D, GLuint(reinterpret_cast<intptr_t>(cmd.GetTexID())));
        const auto [from, to] = commandRuns[size_t(c - first)];
        for (unsigned r = from; r < to; ++r) {
            const Run& run = runs[r];
            if (!dots_) use(run.kind);
            // In pieces, each handed to the rasterizer once set up: a software rasterizer draws the
            // frame's first triangles while the driver still sets up the rest (a zoomed-out canvas
            // sets up tens of thousands), instead of starting on the frame only at its end.
            for (unsigned done = 0; done < run.count;) {
                const unsigned count = std::min(run.count - done, std::max(3u, (FlushEvery - sinceFlush) / 3 * 3));
                glDrawElementsBaseVertex(GL_TRIANGLES, GLsizei(count), IndexType,
                                         (void*)(intptr_t)((run.first + done) * sizeof(ImDrawIdx)), GLint(cmd.VtxOffset));
                done += count;
                sinceFlush += count;
                if (sinceFlush >= FlushEvery) {
                    glFlush();
                    sinceFlush = 0;
                }
            }
        }
    }
    use(Kind::textured);
    if (only) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
}

bool Renderer::drawLayer(const ImDrawList* list, int first, int last, const Target& window, unsigned& sinceFlush) {
    const auto found = listLayers().find(list);
    const size_t index = size_t(reinterpret_cast<intptr_t>(list->CmdBuffer[first].UserCallbackData));
    if (found == listLayers().end() || index >= found->second.specs.size()) return false;
    const ListLayers::Spec& spec = found->second.specs[index];
    // The window's pixels it covers.
    const auto pixel = [&](float point, float origin, int size) {
        return std::clamp(int(std::lround((point - origin) * window.scale)), 0, size);
    };
    const int px0 = pixel(spec.min.x, window.l, window.width), px1 = pixel(spec.max.x, window.l, window.width);
    const int py0 = pixel(spec.min.y, window.t, window.height), py1 = pixel(spec.max.y, window.t, window.height);
    const int w = px1 - px0, h = py1 - py0;
    if (w <= 0 || h <= 0) return false;
    Layers::Kept& kept = layers_->kept[spec.layer.id];
    kept.seen = true;
    if (kept.width != w || kept.height != h) {
        Layers::release(kept);
        kept.seen = true;
        glGenRenderbuffers(2, kept.color);
        glGenFramebuffers(2, kept.fbo);
        bool complete = true;
        for (int i = 0; i < 2; ++i) {
            glBindRenderbuffer(GL_RENDERBUFFER, kept.color[i]);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
            glBindFramebuffer(GL_FRAMEBUFFER, kept.fbo[i]);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, kept.color[i]);
            complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        }
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, window.fbo);
        if (!complete) {
            Layers::release(kept);
            layers_->kept.erase(spec.layer.id);
            return false;
        }
        kept.width = w;
        kept.height = h;
    }
    const float tl = window.l + float(px0) / window.scale, tt = window.t + float(py0) / window.scale;
    const Target target{tl, tt, tl + float(w) / window.scale, tt + float(h) / window.scale, window.scale, w, h,
                        kept.fbo[kept.current]};
    // Moved by whole pixels with the same content, in the same place of the window: moved.
    const float mx = (spec.layer.origin.x - kept.origin.x) * window.scale;
    const float my = (spec.layer.origin.y - kept.origin.y) * window.scale;
    const int dx = int(std::lround(mx)), dy = int(std::lround(my));
    const bool moved = kept.drawn && kept.content == spec.layer.content && kept.x == px0 && kept.y == py0 &&
                       std::fabs(mx - float(dx)) < 0.01f && std::fabs(my - float(dy)) < 0.01f && std::abs(dx) < w &&
                       std::abs(dy) < h;
    glDisable(GL_SCISSOR_TEST);  // blits and clears are scissored
    if (moved && (dx || dy)) {
        // The part still in view, from the current picture into the other (rows count up from the bottom).
        const int x0 = std::max(0, dx), x1 = std::min(w, w + dx), y0 = std::max(0, dy), y1 = std::min(h, h + dy);
        const int other = 1 - kept.current;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, kept.fbo[kept.current]);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, kept.fbo[other]);
        glBlitFramebuffer(x0 - dx, h - (y1 - dy), x1 - dx, h - (y0 - dy), x0, h - y1, x1, h - y0, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        kept.current = other;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, kept.fbo[kept.current]);
    glViewport(0, 0, w, h);
    if (!moved) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glEnable(GL_SCISSOR_TEST);
    setProjection(target.l, target.r, target.t, target.b);
    if (!moved) {
        drawCommands(list, first + 1, last, target, nullptr, sinceFlush);
    } else {
        // What came into view, and what may change while it moves. Bands along an edge are drawn
        // as one, as deep as the deepest: each rectangle is a pass over all of the layer's drawing.
        using Rect = std::array<int, 4>;
        std::vector<Rect> fresh;
        int left = std::max(0, dx), right = std::max(0, -dx), top = std::max(0, dy), bottom = std::max(0, -dy);
        for (const ImVec4& rect : spec.layer.fresh) {
            const int a = std::max(0, int(std::floor((rect.x - target.l) * window.scale)));
            const int b = std::max(0, int(std::floor((rect.y - target.t) * window.scale)));
            const int c = std::min(w, int(std::ceil((rect.z - target.l) * window.scale)));
            const int d = std::min(h, int(std::ceil((rect.w - target.t) * window.scale)));
            if (c <= a || d <= b) continue;
            if (b == 0 && d == h && a == 0) left = std::max(left, c);
            else if (b == 0 && d == h && c == w) right = std::max(right, w - a);
            else if (a == 0 && c == w && b == 0) top = std::max(top, d);
            else if (a == 0 && c == w && d == h) bottom = std::max(bottom, h - b);
            else fresh.push_back({a, b, c, d});
        }
        if (left) fresh.push_back({0, 0, std::min(w, left), h});
        if (right) fresh.push_back({std::max(0, w - right), 0, w, h});
        if (top) fresh.push_back({0, 0, w, std::min(h, top)});
        if (bottom) fresh.push_back({0, std::max(0, h - bottom), w, h});
        for (const auto& rect : fresh) drawCommands(list, first + 1, last, target, rect.data(), sinceFlush);
    }
    // Into the window, as it is: its drawing covers it.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, kept.fbo[kept.current]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, window.fbo);
    glBlitFramebuffer(0, 0, w, h, px0, window.height - py1, px1, window.height - py0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, window.fbo);
    glEnable(GL_SCISSOR_TEST);
    glViewport(0, 0, window.width, window.height);
    setProjection(window.l, window.r, window.t, window.b);
    kept.content = spec.layer.content;
    kept.origin = spec.layer.origin;
    kept.x = px0;
    kept.y = py0;
    kept.drawn = true;
    return true;
}

void Renderer::dotGrid(const ImDrawList*, const ImDrawCmd* cmd) {
    if (!dotsProgram) {
        dotsProgram = link(DotsFragmentSource);
        dotsProjection = glGetUniformLocation(dotsProgram, "projection");
        dotsRadius = glGetUniformLocation(dotsProgram, "radius");
    }
    glGetIntegerv(GL_CURRENT_PROGRAM, &programBeforeDots);
    float projection[16] = {};
    if (programBeforeDots)
        glGetUniformfv(GLuint(programBeforeDots), glGetUniformLocation(GLuint(programBeforeDots), "projection"),
                       projection);
    glUseProgram(dotsProgram);
    glUniformMatrix4fv(dotsProjection, 1, GL_FALSE, projection);
    glUniform1f(dotsRadius, float(reinterpret_cast<intptr_t>(cmd->UserCallbackData)) / 1024.f * drawnScale);
}

void Renderer::plainDrawing(const ImDrawList*, const ImDrawCmd*) { glUseProgram(GLuint(programBeforeDots)); }


}  // namespace ui
