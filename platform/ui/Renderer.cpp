#include "platform/ui/Renderer.h"

#include "platform/kit/ofGLRenderer.h"  // GLEW

#include <imgui.h>

#include <algorithm>
#include <cstdint>

#include "platform/kit/ofLog.h"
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

// A vertex whose first texture coordinate is shifted by Renderer::OpaqueShift draws its texture as
// if the texture's alpha were 1 (a picture whose pixels carry any alpha); the vertex colour's alpha
// still applies (opacity, soft edges). Pictures so need no state change of their own between them.
const char* FragmentSource = R"(#version 150
uniform sampler2D atlas;
in vec2 fragUv;
in vec4 fragColor;
out vec4 outputColor;
void main() {
    bool opaque = fragUv.x > 1.5;
    vec4 texel = texture(atlas, opaque ? fragUv - vec2(2.0, 0.0) : fragUv);
    if (opaque) texel.a = 1.0;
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

}  // namespace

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

Renderer::Renderer() {
    program_ = link(FragmentSource);
    projection_ = glGetUniformLocation(program_, "projection");
    texture_ = glGetUniformLocation(program_, "atlas");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ebo_);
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
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ebo_);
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
    const float projection[16] = {2.f / (r - l), 0, 0, 0, 0, 2.f / (t - b), 0, 0, 0, 0, -1.f, 0,
                                  (r + l) / (l - r), (t + b) / (b - t), 0, 1.f};
    glUseProgram(program_);
    glUniformMatrix4fv(projection_, 1, GL_FALSE, projection);
    glUniform1i(texture_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);

    const ImVec2 scale = data->FramebufferScale;
    drawnScale = scale.x;
    // Indices drawn since the rasterizer was last handed work.
    constexpr unsigned FlushEvery = 12000;
    unsigned sinceFlush = 0;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list->VtxBuffer.Size * sizeof(ImDrawVert)), list->VtxBuffer.Data,
                     GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list->IdxBuffer.Size * sizeof(ImDrawIdx)),
                     list->IdxBuffer.Data, GL_STREAM_DRAW);
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
                continue;
            }
            const float x0 = (cmd.ClipRect.x - l) * scale.x, y0 = (cmd.ClipRect.y - t) * scale.y;
            const float x1 = (cmd.ClipRect.z - l) * scale.x, y1 = (cmd.ClipRect.w - t) * scale.y;
            if (x1 <= x0 || y1 <= y0) continue;
            glScissor(GLint(x0), GLint(fbHeight - y1), GLsizei(x1 - x0), GLsizei(y1 - y0));
            glBindTexture(GL_TEXTURE_2D, GLuint(reinterpret_cast<intptr_t>(cmd.GetTexID())));
            // In pieces, each handed to the rasterizer once set up: a software rasterizer draws the
            // frame's first triangles while the driver still sets up the rest (a zoomed-out canvas
            // sets up tens of thousands), instead of starting on the frame only at its end.
            for (unsigned done = 0; done < cmd.ElemCount;) {
                const unsigned count = std::min(cmd.ElemCount - done, std::max(3u, (FlushEvery - sinceFlush) / 3 * 3));
                glDrawElementsBaseVertex(GL_TRIANGLES, GLsizei(count),
                                         sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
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
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_SCISSOR_TEST);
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
