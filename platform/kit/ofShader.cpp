#include "platform/kit/ofShader.h"

#include <algorithm>
#include <utility>

#include <glm/gtc/type_ptr.hpp>

#include "platform/kit/ofGLRenderer.h"
#include "platform/kit/ofLog.h"
#include "platform/kit/ofTexture.h"
#include "platform/kit/ofUtils.h"

namespace {

// Used when a program's ".vert" file is missing or empty: passes the texture coordinate on as
// `coord` and places the vertex with the kit's matrices.
constexpr const char* kStandardVertex = R"(#version 150

uniform mat4 modelViewProjectionMatrix;

in vec4 position;
in vec2 texcoord;

out vec2 coord;

void main()
{
  coord = vec2(texcoord.x, texcoord.y);
  gl_Position = modelViewProjectionMatrix * position;
}
)";

struct StageInfo {
    GLenum type;
    const char* name;
};
constexpr StageInfo kStages[] = {
    {GL_VERTEX_SHADER, "GL_VERTEX_SHADER"},
    {GL_FRAGMENT_SHADER, "GL_FRAGMENT_SHADER"},
    {GL_GEOMETRY_SHADER, "GL_GEOMETRY_SHADER"},
};

int stageIndex(GLenum type) {
    for (int i = 0; i < 3; ++i)
        if (kStages[i].type == type) return i;
    return -1;
}

// The driver's information log of a shader or program object, as the driver wrote it.
template <typename GetLength, typename GetLog>
std::string infoLog(GLuint object, GetLength getLength, GetLog getLog) {
    GLint length = 0;
    getLength(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(length > 0 ? length : 0), '\0');
    if (length > 0) getLog(object, length, nullptr, log.data());
    while (!log.empty() && log.back() == '\0') log.pop_back();
    return log;
}

std::string shaderInfoLog(GLuint shader) { return infoLog(shader, glGetShaderiv, glGetShaderInfoLog); }
std::string programInfoLog(GLuint program) { return infoLog(program, glGetProgramiv, glGetProgramInfoLog); }

// The programs kept while sharing is on, by the paths of their vertex and fragment files.
struct SharedPrograms {
    bool on = false;
    std::unordered_map<std::string, std::shared_ptr<const GLuint>> byText;
};
SharedPrograms& sharedPrograms() {
    static SharedPrograms programs;
    return programs;
}

}  // namespace

void ofShader::shareProgramsOfSameSource(bool on) {
    sharedPrograms().on = on;
    if (!on) sharedPrograms().byText.clear();
}

// Takes the program kept for the same texts; false when there is none.
bool ofShader::linkShared(const std::string& key) {
    auto found = sharedPrograms().byText.find(key);
    if (found == sharedPrograms().byText.end()) return false;
    shared_ = found->second;
    program_ = *shared_;
    loaded_ = true;
    mvpLocation_ = getUniformLocation("modelViewProjectionMatrix");
    return true;
}

ofShader::~ofShader() { unload(); }

ofShader::ofShader(ofShader&& other) noexcept { *this = std::move(other); }

ofShader& ofShader::operator=(ofShader&& other) noexcept {
    if (this == &other) return *this;
    unload();
    program_ = std::exchange(other.program_, 0);
    shared_ = std::move(other.shared_);
    for (int i = 0; i < 3; ++i) stages_[i] = std::exchange(other.stages_[i], 0);
    loaded_ = std::exchange(other.loaded_, false);
    uniformLocations_ = std::move(other.uniformLocations_);
    other.uniformLocations_.clear();
    mvpLocation_ = std::exchange(other.mvpLocation_, -1);
    return *this;
}

bool ofShader::load(const std::string& pathStem) { return load(pathStem + ".vert", pathStem + ".frag"); }

bool ofShader::load(const std::string& vertexPath, const std::string& fragmentPath) {
    unload();
    const bool sharing = sharedPrograms().on;
    const std::string key = sharing ? vertexPath + '\0' + fragmentPath : std::string();
    if (sharing && linkShared(key)) return true;
    std::string fragment;
    if (!ofkit::readTextFile(fragmentPath, fragment)) {
        ofLogError("ofShader") << "load(): couldn't read fragment program \"" << ofToDataPath(fragmentPath) << "\"";
        return false;
    }
    std::string vertex;
    if (!ofkit::readTextFile(vertexPath, vertex) || vertex.empty()) vertex = kStandardVertex;
    if (!setupShaderFromSource(GL_VERTEX_SHADER, vertex) || !setupShaderFromSource(GL_FRAGMENT_SHADER, fragment)) {
        unload();
        return false;
    }
    bindDefaults();
    if (!linkProgram()) return false;
    if (sharing) {
        shared_ = std::shared_ptr<const GLuint>(new GLuint(program_), [](const GLuint* program) {
            ofkit::deleteProgram(*program);
            delete program;
        });
        sharedPrograms().byText[key] = shared_;
    }
    return true;
}

bool ofShader::ensureProgram() {
    if (program_) return true;
    if (!ofkit::state().context) {
        ofLogError("ofShader") << "no OpenGL context is current";
        return false;
    }
    program_ = glCreateProgram();
    return program_ != 0;
}

bool ofShader::setupShaderFromSource(GLenum type, const std::string& source, const std::string&) {
    const int index = stageIndex(type);
    if (index < 0) {
        ofLogError("ofShader") << "setupShaderFromSource(): unknown stage type " << type;
        return false;
    }
    if (loaded_) unload();
    if (!ensureProgram()) return false;
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        ofLogError("ofShader") << "setupShaderFromSource(): " << kStages[index].name << " shader failed to compile\n"
                               << shaderInfoLog(shader);
        glDeleteShader(shader);
        return false;
    }
    if (stages_[index]) {
        glDetachShader(program_, stages_[index]);
        glDeleteShader(stages_[index]);
    }
    glAttachShader(program_, shader);
    stages_[index] = shader;
    return true;
}

bool ofShader::setupShaderFromFile(GLenum type, const std::string& path) {
    std::string source;
    if (!ofkit::readTextFile(path, source)) {
        ofLogError("ofShader") << "setupShaderFromFile(): couldn't read \"" << ofToDataPath(path) << "\"";
        return false;
    }
    return setupShaderFromSource(type, source);
}

void ofShader::bindDefaults() {
    if (!program_ || loaded_) return;
    glBindAttribLocation(program_, ofkit::POSITION_ATTRIBUTE, "position");
    glBindAttribLocation(program_, ofkit::COLOR_ATTRIBUTE, "color");
    glBindAttribLocation(program_, ofkit::NORMAL_ATTRIBUTE, "normal");
    glBindAttribLocation(program_, ofkit::TEXCOORD_ATTRIBUTE, "texcoord");
}

bool ofShader::linkProgram() {
    if (!program_ || loaded_) {
        if (!program_) ofLogError("ofShader") << "linkProgram(): no stage was compiled";
        return loaded_;
    }
    glLinkProgram(program_);
    GLint ok = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        ofLogError("ofShader") << "linkProgram(): program failed to link\n" << programInfoLog(program_);
        unload();
        return false;
    }
    releaseStages();
    uniformLocations_.clear();
    loaded_ = true;
    mvpLocation_ = getUniformLocation("modelViewProjectionMatrix");
    return true;
}

void ofShader::releaseStages() {
    const bool reachable = ofkit::state().context != nullptr;
    for (GLuint& stage : stages_) {
        if (stage && reachable) {
            if (program_) glDetachShader(program_, stage);
            glDeleteShader(stage);
        }
        stage = 0;
    }
}

void ofShader::unload() {
    if (begun_) end();
    releaseStages();
    if (shared_)
        shared_.reset();  // the program goes with its last holder
    else if (program_)
        ofkit::deleteProgram(program_);
    program_ = 0;
    loaded_ = false;
    uniformLocations_.clear();
    mvpLocation_ = -1;
}

void ofShader::begin() const {
    ofkit::RenderState& s = ofkit::state();
    if (!loaded_ || !s.context || begun_) return;
    s.flush();
    previousProgram_ = s.activeProgram;
    previousMvpLocation_ = s.activeMvpLocation;
    s.activeProgram = program_;
    s.activeMvpLocation = mvpLocation_;
    glUseProgram(program_);
    if (s.activeMvpLocation >= 0) {
        const glm::mat4 mvp = s.projection() * s.modelView;
        glUniformMatrix4fv(s.activeMvpLocation, 1, GL_FALSE, glm::value_ptr(mvp));
    }
    boundUnits_.clear();
    begun_ = true;
}

void ofShader::end() const {
    if (!begun_) return;
    begun_ = false;
    ofkit::RenderState& s = ofkit::state();
    if (!s.context) return;
    s.flush();
    for (const GLuint unit : boundUnits_) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    boundUnits_.clear();
    s.activeProgram = previousProgram_;
    s.activeMvpLocation = previousMvpLocation_;
    glUseProgram(previousProgram_);
}

GLint ofShader::getUniformLocation(const std::string& name) const {
    if (!loaded_) return -1;
    auto it = uniformLocations_.find(name);
    if (it != uniformLocations_.end()) return it->second;
    const GLint location = glGetUniformLocation(program_, name.c_str());
    uniformLocations_.emplace(name, location);
    return location;
}

GLint ofShader::getAttributeLocation(const std::string& name) const {
    return loaded_ ? glGetAttribLocation(program_, name.c_str()) : -1;
}

template <typename Setter>
void ofShader::withUniform(const std::string& name, Setter&& set) const {
    ofkit::RenderState& s = ofkit::state();
    if (!loaded_ || !s.context) return;
    const GLint location = getUniformLocation(name);
    if (location < 0) return;
    s.flush();  // geometry collected so far is drawn with the old value
    if (begun_ && s.activeProgram == program_) {  // in use from begin() to end(), no other begun since
        set(location);
        return;
    }
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    if (GLuint(current) != program_) glUseProgram(program_);
    set(location);
    if (GLuint(current) != program_) glUseProgram(GLuint(current));
}

void ofShader::setUniform1i(const std::string& name, int v) const {
    withUniform(name, [&](GLint l) { glUniform1i(l, v); });
}
void ofShader::setUniform2i(const std::string& name, int v1, int v2) const {
    withUniform(name, [&](GLint l) { glUniform2i(l, v1, v2); });
}
void ofShader::setUniform1f(const std::string& name, float v) const {
    withUniform(name, [&](GLint l) { glUniform1f(l, v); });
}
void ofShader::setUniform2f(const std::string& name, float v1, float v2) const {
    withUniform(name, [&](GLint l) { glUniform2f(l, v1, v2); });
}
void ofShader::setUniform3f(const std::string& name, float v1, float v2, float v3) const {
    withUniform(name, [&](GLint l) { glUniform3f(l, v1, v2, v3); });
}
void ofShader::setUniform4f(const std::string& name, float v1, float v2, float v3, float v4) const {
    withUniform(name, [&](GLint l) { glUniform4f(l, v1, v2, v3, v4); });
}
void ofShader::setUniform1iv(const std::string& name, const int* v, int count) const {
    if (v && count > 0) withUniform(name, [&](GLint l) { glUniform1iv(l, count, v); });
}
void ofShader::setUniform1fv(const std::string& name, const float* v, int count) const {
    if (v && count > 0) withUniform(name, [&](GLint l) { glUniform1fv(l, count, v); });
}
void ofShader::setUniform2fv(const std::string& name, const float* v, int count) const {
    if (v && count > 0) withUniform(name, [&](GLint l) { glUniform2fv(l, count, v); });
}
void ofShader::setUniform3fv(const std::string& name, const float* v, int count) const {
    if (v && count > 0) withUniform(name, [&](GLint l) { glUniform3fv(l, count, v); });
}
void ofShader::setUniform4fv(const std::string& name, const float* v, int count) const {
    if (v && count > 0) withUniform(name, [&](GLint l) { glUniform4fv(l, count, v); });
}
void ofShader::setUniformMatrix4f(const std::string& name, const glm::mat4& m, int count) const {
    withUniform(name, [&](GLint l) { glUniformMatrix4fv(l, count, GL_FALSE, glm::value_ptr(m)); });
}

void ofShader::setUniformTexture(const std::string& name, const ofTexture& texture, int textureUnit) const {
    setUniformTexture(name, GL_TEXTURE_2D, texture.isAllocated() ? texture.getId() : 0, textureUnit);
}

void ofShader::setUniformTexture(const std::string& name, const ofBaseHasTexture& holder, int textureUnit) const {
    setUniformTexture(name, holder.getTexture(), textureUnit);
}

void ofShader::setUniformTexture(const std::string& name, GLenum target, GLuint textureId, int textureUnit) const {
    // Every unit the context offers (192 combined units on llvmpipe); beyond it a bind is refused.
    static const int unitLimit = [] {
        GLint units = 0;
        glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
        return units > 0 ? units : 16;
    }();
    if (textureUnit < 0 || textureUnit >= unitLimit) {
        ofLogWarning("ofShader") << "texture unit " << textureUnit << " for \"" << name << "\" is beyond the "
                                 << unitLimit << " units of this context";
        return;
    }
    withUniform(name, [&](GLint l) {
        glActiveTexture(GL_TEXTURE0 + GLenum(textureUnit));
        glBindTexture(target, textureId);
        glActiveTexture(GL_TEXTURE0);
        glUniform1i(l, textureUnit);
        const auto unit = static_cast<GLuint>(textureUnit);
        if (begun_ && std::find(boundUnits_.begin(), boundUnits_.end(), unit) == boundUnits_.end())
            boundUnits_.push_back(unit);
    });
}
