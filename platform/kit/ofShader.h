#pragma once
// A GLSL program. Kit programs are "#version 150": vertex inputs `position` (location 0), `color`
// (1), `normal` (2) and `texcoord` (3) as bindDefaults() binds them, the uniform
// `modelViewProjectionMatrix`, and one fragment output at location 0.
//
// Compile and link failures are logged with ofLogError under the module "ofShader", one message per
// failure, holding the driver's information log unchanged (Mesa: "0:7(12): error: ...").
//
// Between begin() and end() every kit draw uses this program; begin() sets
// `modelViewProjectionMatrix` from the kit's matrices when the program has it. The uniform setters
// act on this program whether or not it is begun.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/kit/ofColor.h"
#include "platform/kit/ofGLUtils.h"

class ofTexture;

class ofShader {
public:
    ofShader() = default;
    ~ofShader();
    ofShader(const ofShader&) = delete;
    ofShader& operator=(const ofShader&) = delete;
    // Moving hands the program over; the program this shader held before is unloaded.
    ofShader(ofShader&& other) noexcept;
    ofShader& operator=(ofShader&& other) noexcept;

    // Loads "<stem>.vert" and "<stem>.frag" (relative paths below the data root), binds the default
    // attribute locations and links. A missing ".vert" file uses the kit's standard vertex stage
    // (position and texcoord in, `coord` out); a missing ".frag" file fails.
    bool load(const std::string& pathStem);
    bool load(const std::string& vertexPath, const std::string& fragmentPath);
    // How load() shares programs. Off (the default), every load compiles a program of its own.
    // Otherwise a load in a context that holds a program linked from the same pair of files takes
    // that program instead of reading and compiling the files again: `whileHeld` keeps a program
    // only while a shader holds it (the engine: nodes of one kind share one), `kept` keeps every
    // program it links until sharing is turned off (processes that make and drop many nodes of few
    // kinds: the fuzzers). Each shader still sees only the uniform values it set: when another
    // holder of its program draws or sets a value, the program's values are first put back to the
    // link's for what that holder never set, and to the holder's own for what it set.
    // Turning sharing off lets each kept program go with its last holder.
    enum class ProgramSharing { off, whileHeld, kept };
    static void sharePrograms(ProgramSharing sharing);
    static void shareProgramsOfSameSource(bool on) { sharePrograms(on ? ProgramSharing::kept : ProgramSharing::off); }
    // A program shared by the shaders of one context loaded from the same files (ofShader.cpp).
    struct SharedProgram;

    // Compiles one stage (GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, GL_GEOMETRY_SHADER) into the program
    // under construction. Calling it on a linked program starts a new program.
    bool setupShaderFromSource(GLenum type, const std::string& source, const std::string& sourceDirectoryPath = "");
    bool setupShaderFromFile(GLenum type, const std::string& path);
    void bindDefaults();
    bool linkProgram();
    void unload();
    bool isLoaded() const { return loaded_; }
    GLuint getProgram() const { return program_; }

    void begin() const;
    void end() const;

    void setUniform1i(const std::string& name, int v) const;
    void setUniform2i(const std::string& name, int v1, int v2) const;
    void setUniform1f(const std::string& name, float v) const;
    void setUniform2f(const std::string& name, float v1, float v2) const;
    void setUniform3f(const std::string& name, float v1, float v2, float v3) const;
    void setUniform4f(const std::string& name, float v1, float v2, float v3, float v4) const;
    void setUniform2f(const std::string& name, const glm::vec2& v) const { setUniform2f(name, v.x, v.y); }
    void setUniform3f(const std::string& name, const glm::vec3& v) const { setUniform3f(name, v.x, v.y, v.z); }
    void setUniform4f(const std::string& name, const glm::vec4& v) const { setUniform4f(name, v.x, v.y, v.z, v.w); }
    void setUniform4f(const std::string& name, const ofFloatColor& c) const { setUniform4f(name, c.r, c.g, c.b, c.a); }
    // Arrays: `count` elements (floats, vec2s, vec3s, vec4s).
    void setUniform1iv(const std::string& name, const int* v, int count = 1) const;
    void setUniform1fv(const std::string& name, const float* v, int count = 1) const;
    void setUniform2fv(const std::string& name, const float* v, int count = 1) const;
    void setUniform3fv(const std::string& name, const float* v, int count = 1) const;
    void setUniform4fv(const std::string& name, const float* v, int count = 1) const;
    void setUniformMatrix4f(const std::string& name, const glm::mat4& m, int count = 1) const;
    // Binds the texture to the texture unit and points the sampler uniform at it. An unallocated
    // texture binds nothing (the sampler reads black).
    void setUniformTexture(const std::string& name, const ofTexture& texture, int textureUnit) const;
    void setUniformTexture(const std::string& name, const ofBaseHasTexture& holder, int textureUnit) const;
    void setUniformTexture(const std::string& name, GLenum target, GLuint textureId, int textureUnit) const;

    GLint getUniformLocation(const std::string& name) const;
    GLint getAttributeLocation(const std::string& name) const;

private:
    bool ensureProgram();
    void releaseStages();
    template <typename Setter>
    void withUniform(const std::string& name, Setter&& set) const;

    bool linkShared(const std::string& key);

    // A uniform's value as a setter gave it: `count` elements of 1 to 4 floats or ints, or of 4x4
    // matrices (16 floats).
    struct UniformValue {
        enum class Kind : unsigned char { floats, ints, matrices } kind = Kind::floats;
        int components = 1;
        int count = 1;
        std::vector<float> floats;
        std::vector<GLint> ints;
    };
    static UniformValue floatValue(int components, int count, const float* values);
    static UniformValue intValue(int components, int count, const GLint* values);
    static void applyUniform(GLint location, const UniformValue& value);
    // Sets the value at the location (the program in use) and, in a shared program, notes it.
    void store(GLint location, const UniformValue& value) const;
    void setValue(const std::string& name, const UniformValue& value) const;
    // Makes a shared program (in use) hold this shader's values; nothing when it already does.
    void claim() const;

    GLuint program_ = 0;
    std::shared_ptr<SharedProgram> shared_;  // set when program_ is shared: its last holder deletes it
    mutable std::unordered_map<GLint, UniformValue> values_;  // what this shader set, while shared
    mutable const ofShader* outerShader_ = nullptr;          // the shader begun around this one
    GLuint stages_[3] = {0, 0, 0};  // vertex, fragment, geometry objects until link
    bool loaded_ = false;
    mutable std::unordered_map<std::string, GLint> uniformLocations_;
    GLint mvpLocation_ = -1;  // modelViewProjectionMatrix, looked up once at link
    mutable GLuint previousProgram_ = 0;
    mutable GLint previousMvpLocation_ = -1;
    mutable std::vector<GLuint> boundUnits_;  // texture units bound by setUniformTexture while begun
    mutable bool begun_ = false;
};
