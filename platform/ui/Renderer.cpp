#include "platform/ui/Renderer.h"

#include "platform/kit/ofGLRenderer.h"  // GLEW

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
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
};

std::unordered_map<const ImDrawList*, ListLayers>& listLayers() {
    static std::unordered_map<const ImDrawList*, ListLayers> layers;
    return layers;
}

void layerStart(const ImDrawList*, const ImDrawCmd*) {}
void layerEnd(const ImDrawList*, const ImDrawCmd*) {}

}  // namespace

// Where points land in a frame buffer: (l, t) at its top-left pixel, `scale` pixels a point.
struct Renderer::Target {
    float l = 0, t = 0, r = 0, b = 0, scale = 1;
    int width = 0, height = 0;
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
    // A pass's triangles that reach into its rectangle, and each command's share of them.
    std::vector<ImDrawIdx> culled;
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
    list->AddCallback(&layerStart, reinterpret_cast<void*>(intptr_t(entry.specs.size() - 1)));
}

void Renderer::endLayer(ImDrawList* list) { list->AddCallback(&layerEnd, nullptr); }

int Renderer::keptLayers() const { return int(layers_->kept.size()); }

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

Renderer::Renderer() : layers_(std::make_unique<Layers>()) {
    program_ = link(FragmentSource);
    projection_ = glGetUniformLocation(program_, "projection");
    texture_ = glGetUniformLocation(program_, "atlas");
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
}

void Renderer::render(ImDrawData* data, int fbWidth, int fbHeight) {
    if (!data || fbWidth <= 0 || fbHeight <= 0) return;
    syncFontTexture();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, fbWidth, fbHeight);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_MULTISAMPLE);
    glEnable(GL_SCISSOR_TEST);

    const float l = data->DisplayPos.x, r = data->DisplayPos.x + data->DisplaySize.x;
    const float t = data->DisplayPos.y, b = data->DisplayPos.y + data->DisplaySize.y;
    glUseProgram(program_);
    setProjection(l, r, t, b);
    glUniform1i(texture_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);

    const ImVec2 scale = data->FramebufferScale;
    drawnScale = scale.x;
    const Target window{l, t, r, b, scale.x, fbWidth, fbHeight};
    unsigned sinceFlush = 0;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list->VtxBuffer.Size * sizeof(ImDrawVert)), list->VtxBuffer.Data,
                     GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list->IdxBuffer.Size * sizeof(ImDrawIdx)),
                     list->IdxBuffer.Data, GL_STREAM_DRAW);
        for (int c = 0; c < list->CmdBuffer.Size; ++c) {
            if (list->CmdBuffer[c].UserCallback == &layerStart) {
                int end = c + 1;
                while (end < list->CmdBuffer.Size && list->CmdBuffer[end].UserCallback != &layerEnd) ++end;
                // A layer that cannot be kept is drawn as the rest of the list.
                if (drawLayer(list, c, end, window, sinceFlush)) c = end;
                continue;
            }
            drawCommands(list, c, c + 1, window, nullptr, sinceFlush);
        }
    }
    // A layer not drawn in this frame lets go of its picture.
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
}

void Renderer::setProjection(float l, float r, float t, float b) {
    const float projection[16] = {2.f / (r - l), 0, 0, 0, 0, 2.f / (t - b), 0, 0, 0, 0, -1.f, 0,
                                  (r + l) / (l - r), (t + b) / (b - t), 0, 1.f};
    glUniformMatrix4fv(projection_, 1, GL_FALSE, projection);
}

void Renderer::drawCommands(const ImDrawList* list, int first, int last, const Target& target, const int* only,
                            unsigned& sinceFlush) {
    // Indices drawn since the rasterizer was last handed work.
    constexpr unsigned FlushEvery = 12000;
    constexpr GLenum IndexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    if (only) {
        // The triangles whose bounds reach into the rectangle, in the commands' order.
        const float x0 = target.l + float(only[0]) / target.scale, y0 = target.t + float(only[1]) / target.scale;
        const float x1 = target.l + float(only[2]) / target.scale, y1 = target.t + float(only[3]) / target.scale;
        std::vector<ImDrawIdx>& culled = layers_->culled;
        auto& ranges = layers_->ranges;
        culled.clear();
        ranges.clear();
        for (int c = first; c < last; ++c) {
            const ImDrawCmd& cmd = list->CmdBuffer[c];
            const unsigned start = unsigned(culled.size());
            if (!cmd.UserCallback) {
                const ImDrawIdx* index = list->IdxBuffer.Data + cmd.IdxOffset;
                const ImDrawVert* vertex = list->VtxBuffer.Data + cmd.VtxOffset;
                for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
                    const ImVec2 a = vertex[index[i]].pos, b = vertex[index[i + 1]].pos, d = vertex[index[i + 2]].pos;
                    if (std::max({a.x, b.x, d.x}) < x0 || std::min({a.x, b.x, d.x}) > x1 ||
                        std::max({a.y, b.y, d.y}) < y0 || std::min({a.y, b.y, d.y}) > y1)
                        continue;
                    culled.insert(culled.end(), index + i, index + i + 3);
                }
            }
            ranges.emplace_back(start, unsigned(culled.size()) - start);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, cullEbo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(culled.size() * sizeof(ImDrawIdx)), culled.data(),
                     GL_STREAM_DRAW);
    }
    for (int c = first; c < last; ++c) {
        const ImDrawCmd& cmd = list->CmdBuffer[c];
        if (cmd.UserCallback) {
            if (cmd.UserCallback != ImDrawCallback_ResetRenderState && cmd.UserCallback != &layerStart &&
                cmd.UserCallback != &layerEnd)
                cmd.UserCallback(list, &cmd);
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
        if (only) {
            const auto [start, count] = layers_->ranges[size_t(c - first)];
            if (count)
                glDrawElementsBaseVertex(GL_TRIANGLES, GLsizei(count), IndexType,
                                         (void*)(intptr_t)(start * sizeof(ImDrawIdx)), GLint(cmd.VtxOffset));
            continue;
        }
        // In pieces, each handed to the rasterizer once set up: a software rasterizer draws the
        // frame's first triangles while the driver still sets up the rest (a zoomed-out canvas
        // sets up tens of thousands), instead of starting on the frame only at its end.
        for (unsigned done = 0; done < cmd.ElemCount;) {
            const unsigned count = std::min(cmd.ElemCount - done, std::max(3u, (FlushEvery - sinceFlush) / 3 * 3));
            glDrawElementsBaseVertex(GL_TRIANGLES, GLsizei(count), IndexType,
                                     (void*)(intptr_t)((cmd.IdxOffset + done) * sizeof(ImDrawIdx)),
                                     GLint(cmd.VtxOffset));
            done += count;
            sinceFlush += count;
            if (sinceFlush >= FlushEvery) {
                glFlush();
                sinceFlush = 0;
            }
        }
    }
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
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) {
            Layers::release(kept);
            layers_->kept.erase(spec.layer.id);
            return false;
        }
        kept.width = w;
        kept.height = h;
    }
    const float tl = window.l + float(px0) / window.scale, tt = window.t + float(py0) / window.scale;
    const Target target{tl, tt, tl + float(w) / window.scale, tt + float(h) / window.scale, window.scale, w, h};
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
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w, h, px0, window.height - py1, px1, window.height - py0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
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
