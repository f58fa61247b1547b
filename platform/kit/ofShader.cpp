/*
 * Compiles, links and runs GLSL programs, and lets several shader objects with the same source
 * paths use one program within a context. load() goes from text through setupShaderFromSource(),
 * bindDefaults() and linkProgram(), unless linkShared() finds a program already linked. Setters
 * pack their arguments into a UniformValue, and withUniform() makes the program current before
 * store() writes it. A shared program has one set of uniforms, so each holder remembers its own
 * and claim() writes them back before that holder draws. begin() and end() nest and must be closed
 * in reverse order, as begin() saves what end() restores.
 */
#include "platform/kit/ofShader.h"

#include <algorithm>
#include <mutex>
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
// The position in this table is also the index into an ofShader's stages_, so both need the same
// three entries, and stageIndex() loops to that count.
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
    // The reported length includes the terminating null, so the buffer is sized to it and trailing
    // nulls are trimmed afterwards. A length of 0 gives an empty string.
    GLint length = 0;
    getLength(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(length > 0 ? length : 0), '\0');
    if (length > 0) getLog(object, length, nullptr, log.data());
    while (!log.empty() && log.back() == '\0') log.pop_back();
    return log;
}

std::string shaderInfoLog(GLuint shader) { return infoLog(shader, glGetShaderiv, glGetShaderInfoLog); }
std::string programInfoLog(GLuint program) { return infoLog(program, glGetProgramiv, glGetProgramInfoLog); }

}  // namespace

// One linked program with the record that lets its holders take turns. Apart from the matrix that
// begin() writes directly, a location outside changed holds the link's value; one in changed may
// hold the owner's, or that of an owner since unloaded. It is held by shared_ptr and cannot be
// copied, so the program is deleted once, when the last reference goes.
struct ofShader::SharedProgram {
    GLuint program = 0;
    const ofShader* owner = nullptr;  // whose values the program holds (null: none, or one unloaded)
    // The value each location had after the link, noted when a holder first set it.
    std::unordered_map<GLint, UniformValue> defaults;
    std::vector<GLint> changed;  // the locations that may hold a value other than the link's

    explicit SharedProgram(GLuint program) : program(program) {}
    ~SharedProgram() { ofkit::deleteProgram(program); }
    SharedProgram(const SharedProgram&) = delete;
    SharedProgram& operator=(const SharedProgram&) = delete;
};

namespace {

// The programs shared by load(), by context and the paths of their vertex and fragment files: held
// while a shader holds them, and with ProgramSharing::kept held here too.
struct SharedPrograms {
    // Guards sharing and byText only. The uniform state of a shared program is not covered by it
    // and belongs to the thread its context is current on.
    std::mutex mutex;
    ofShader::ProgramSharing sharing = ofShader::ProgramSharing::off;
    struct Entry {
        std::weak_ptr<ofShader::SharedProgram> held;
        std::shared_ptr<ofShader::SharedProgram> kept;
    };
    std::unordered_map<std::string, Entry> byText;
};
SharedPrograms& sharedPrograms() {
    static auto* programs = new SharedPrograms();  // lives until the process ends
    return *programs;
}

}  // namespace

void ofShader::sharePrograms(ProgramSharing sharing) {
    auto& programs = sharedPrograms();
    // Declared before the lock and so destroyed after it: programs whose last reference sits here
    // are deleted with the mutex already released.
    std::vector<std::shared_ptr<SharedProgram>> letGo;  // deleted outside the lock
    std::lock_guard<std::mutex> lock(programs.mutex);
    programs.sharing = sharing;
    for (auto& [key, entry] : programs.byText)
        if (sharing != ProgramSharing::kept && entry.kept) letGo.push_back(std::move(entry.kept));
    // Shaders already holding a program keep it and go on taking turns; only later loads no longer
    // find it.
    if (sharing == ProgramSharing::off) programs.byText.clear();
}

// Takes the program shared for the same texts; false when there is none.
bool ofShader::linkShared(const std::string& key) {
    auto& programs = sharedPrograms();
    {
        std::lock_guard<std::mutex> lock(programs.mutex);
        auto found = programs.byText.find(key);
        if (found == programs.byText.end()) return false;
        // A weak_ptr whose program has gone yields null, which counts as not found. Otherwise this
        // reference keeps the program alive once the mutex is released.
        shared_ = found->second.held.lock();
    }
    if (!shared_) return false;
    program_ = shared_->program;
    loaded_ = true;
    mvpLocation_ = getUniformLocation("modelViewProjectionMatrix");
    return true;
}

ofShader::UniformValue ofShader::floatValue(int components, int count, const float* values) {
    UniformValue value;
    value.kind = components == 16 ? UniformValue::Kind::matrices : UniformValue::Kind::floats;
    value.components = components;
    value.count = count;
    value.floats.assign(values, values + static_cast<size_t>(components) * static_cast<size_t>(count));
    return value;
}

ofShader::UniformValue ofShader::intValue(int components, int count, const GLint* values) {
    UniformValue value;
    value.kind = UniformValue::Kind::ints;
    value.components = components;
    value.count = count;
    value.ints.assign(values, values + static_cast<size_t>(components) * static_cast<size_t>(count));
    return value;
}

// glUniform calls write to the program in use, so the caller must have made the right one current.
// For vectors components is 1 to 4 and picks the setter: 3 takes index 2, glUniform3fv.
void ofShader::applyUniform(GLint location, const UniformValue& value) {
    switch (value.kind) {
    case UniformValue::Kind::matrices:
        glUniformMatrix4fv(location, value.count, GL_FALSE, value.floats.data());
        return;
    case UniformValue::Kind::floats: {
        const PFNGLUNIFORM1FVPROC setters[] = {glUniform1fv, glUniform2fv, glUniform3fv, glUniform4fv};
        setters[value.components - 1](location, value.count, value.floats.data());
        return;
    }
    case UniformValue::Kind::ints: {
        const PFNGLUNIFORM1IVPROC setters[] = {glUniform1iv, glUniform2iv, glUniform3iv, glUniform4iv};
        setters[value.components - 1](location, value.count, value.ints.data());
        return;
    }
    }
}

// Must run with the shared program in use. Say another holder set location 5 and this one set 2:
// location 5 goes back to its noted default, 2 gets this shader's value, and changed ends up as
// just 2. When this shader is still the owner there is nothing to restore.
void ofShader::claim() const {
    if (!shared_ || shared_->owner == this) return;
    // What another holder set goes back to the link's value, unless this shader set it too.
    for (const GLint location : shared_->changed) {
        if (values_.count(location)) continue;
        if (auto found = shared_->defaults.find(location); found != shared_->defaults.end())
            applyUniform(location, found->second);
    }
    shared_->changed.clear();
    for (const auto& [location, value] : values_) {
        applyUniform(location, value);
        shared_->changed.push_back(location);
    }
    shared_->owner = this;
}

// For a shared program the value is also kept in values_, so that claim() can put it back after
// another holder's turn; an unshared program's values live in the program alone.
void ofShader::store(GLint location, const UniformValue& value) const {
    if (shared_) {
        claim();
        // A location this shader has not set holds the link's value now: note it before the first
        // holder changes it. Array elements follow one another from the location on.
        if (!values_.count(location) && !shared_->defaults.count(location)) {
            // Copying value gives buffers of the right kind and length, which the queries then
            // overwrite. With 3 components and count 2, element 1 is read from location + 1 into
            // offset 3.
            UniformValue linked = value;
            const int stride = value.components;
            for (int i = 0; i < value.count; ++i) {
                if (value.kind == UniformValue::Kind::ints)
                    glGetUniformiv(program_, location + i, linked.ints.data() + i * stride);
                else
                    glGetUniformfv(program_, location + i, linked.floats.data() + i * stride);
            }
            shared_->defaults.emplace(location, std::move(linked));
        }
    }
    applyUniform(location, value);
    // The second member is true only for a newly inserted location, so setting the same uniform
    // again does not list it twice in changed.
    if (shared_ && values_.insert_or_assign(location, value).second) shared_->changed.push_back(location);
}

ofShader::~ofShader() { unload(); }

ofShader::ofShader(ofShader&& other) noexcept { *this = std::move(other); }

ofShader& ofShader::operator=(ofShader&& other) noexcept {
    if (this == &other) return *this;
    unload();
    program_ = std::exchange(other.program_, 0);
    shared_ = std::move(other.shared_);
    values_ = std::move(other.values_);
    // A moved-from map is valid but its contents are unspecified, so it is emptied explicitly.
    other.values_.clear();
    // owner is an address, so it follows the move; otherwise claim() would not recognise this
    // shader as the one whose values the program holds.
    if (shared_ && shared_->owner == &other) shared_->owner = this;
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
    ProgramSharing sharing = ProgramSharing::off;
    {
        std::lock_guard<std::mutex> lock(sharedPrograms().mutex);
        sharing = sharedPrograms().sharing;
    }
    // Programs are shared within a context only: each context's holders take turns on the thread
    // it is current on.
    const std::string key = sharing == ProgramSharing::off ? std::string()
                                                           : std::to_string(reinterpret_cast<uintptr_t>(ofkit::state().context)) +
                                                                 '\0' + vertexPath + '\0' + fragmentPath;
    // Null characters separate the paths, so "a" with "bc" and "ab" with "c" give different keys.
    // On a hit neither file is read: the program is the one linked from the texts of the earlier
    // load.
    if (sharing != ProgramSharing::off && linkShared(key)) return true;
    std::string fragment;
    if (!ofkit::readTextFile(fragmentPath, fragment)) {
        ofLogError("ofShader") << "load(): couldn't read fragment program \"" << ofToDataPath(fragmentPath) << "\"";
        return false;
    }
    std::string vertex;
    if (!ofkit::readTextFile(vertexPath, vertex) || vertex.empty()) vertex = kStandardVertex;
    // If the second stage fails, the first is already attached to a program, so unload() removes
    // both.
    if (!setupShaderFromSource(GL_VERTEX_SHADER, vertex) || !setupShaderFromSource(GL_FRAGMENT_SHADER, fragment)) {
        unload();
        return false;
    }
    // Attribute positions take effect at the next link, so they have to be bound before
    // linkProgram(), which does its own clean-up when it fails.
    bindDefaults();
    if (!linkProgram()) return false;
    if (sharing != ProgramSharing::off) {
        // From here SharedProgram owns the program, and unload() drops the reference instead of
        // deleting program_ itself.
        shared_ = std::make_shared<SharedProgram>(program_);
        auto& programs = sharedPrograms();
        std::lock_guard<std::mutex> lock(programs.mutex);
        // Entries whose program went with its last holder are dropped as new ones come.
        for (auto it = programs.byText.begin(); it != programs.byText.end();)
            it = it->second.held.expired() ? programs.byText.erase(it) : std::next(it);
        // The mode is read again under this lock, because sharePrograms() may have run since the
        // copy above was taken.
        programs.byText[key] = {shared_, programs.sharing == ProgramSharing::kept ? shared_ : nullptr};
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
    // A linked program is not extended: setting a stage on a loaded shader drops the program and
    // starts a new one, so the other stages have to be given again.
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
    // Reached only after the new text has compiled, so a failed compile leaves the earlier shader
    // of this stage attached.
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
        // True when the program was linked already, so a second call changes nothing; false when
        // there is none to link.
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
    // The linked program keeps its executable, so the shader objects can be detached and deleted.
    releaseStages();
    uniformLocations_.clear();
    // Set before the lookup below, as getUniformLocation() returns -1 for a shader that is not
    // loaded.
    loaded_ = true;
    mvpLocation_ = getUniformLocation("modelViewProjectionMatrix");
    return true;
}

void ofShader::releaseStages() {
    // Without a current context the shader objects cannot be deleted through OpenGL, so their ids
    // are just forgotten.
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
    // The order matters: end() puts the surrounding shader back while this program still exists,
    // and releaseStages() needs program_ to detach from.
    if (begun_) end();
    releaseStages();
    if (shared_) {
        if (shared_->owner == this) shared_->owner = nullptr;  // its values stay until the next claim
        shared_.reset();  // the program goes with its last holder
    } else if (program_) {
        ofkit::deleteProgram(program_);
    }
    program_ = 0;
    loaded_ = false;
    values_.clear();
    uniformLocations_.clear();
    mvpLocation_ = -1;
}

void ofShader::begin() const {
    ofkit::RenderState& s = ofkit::state();
    // A second begin() before end() is ignored; it would save this shader as its own outer one.
    if (!loaded_ || !s.context || begun_) return;
    // Geometry collected so far belongs to the previous program, so it is drawn before the switch.
    s.flush();
    previousProgram_ = s.activeProgram;
    previousMvpLocation_ = s.activeMvpLocation;
    s.activeProgram = program_;
    s.activeMvpLocation = mvpLocation_;
    outerShader_ = s.activeShader;
    s.activeShader = this;
    glUseProgram(program_);
    claim();
    if (s.activeMvpLocation >= 0) {
        // Written directly rather than through store(), so this matrix is not added to the values
        // claim() puts back.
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
    // Draws what was collected while this program and its textures are still bound.
    s.flush();
    for (const GLuint unit : boundUnits_) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    boundUnits_.clear();
    s.activeProgram = previousProgram_;
    s.activeMvpLocation = previousMvpLocation_;
    s.activeShader = outerShader_;
    glUseProgram(previousProgram_);
    // A shader of the same program begun around this one draws with its own values again.
    if (outerShader_ && shared_ && outerShader_->shared_ == shared_) outerShader_->claim();
    outerShader_ = nullptr;
}

GLint ofShader::getUniformLocation(const std::string& name) const {
    if (!loaded_) return -1;
    auto it = uniformLocations_.find(name);
    if (it != uniformLocations_.end()) return it->second;
    const GLint location = glGetUniformLocation(program_, name.c_str());
    // A name the program lacks is cached as -1 too, so the driver is not asked for it again.
    // linkProgram() and unload() empty the cache, as locations belong to one link.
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
    // The program is made current just for this write, and the one in use before is put back at
    // the end.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    if (GLuint(current) != program_) glUseProgram(program_);
    set(location);
    // The shader begun now on the same program (another holder) draws with its own values.
    if (s.activeShader && s.activeShader != this && shared_ && s.activeShader->shared_ == shared_)
        s.activeShader->claim();
    if (GLuint(current) != program_) glUseProgram(GLuint(current));
}

void ofShader::setValue(const std::string& name, const UniformValue& value) const {
    withUniform(name, [&](GLint l) { store(l, value); });
}

void ofShader::setUniform1i(const std::string& name, int v) const {
    const GLint values[] = {v};
    setValue(name, intValue(1, 1, values));
}
void ofShader::setUniform2i(const std::string& name, int v1, int v2) const {
    const GLint values[] = {v1, v2};
    setValue(name, intValue(2, 1, values));
}
void ofShader::setUniform1f(const std::string& name, float v) const {
    const float values[] = {v};
    setValue(name, floatValue(1, 1, values));
}
void ofShader::setUniform2f(const std::string& name, float v1, float v2) const {
    const float values[] = {v1, v2};
    setValue(name, floatValue(2, 1, values));
}
void ofShader::setUniform3f(const std::string& name, float v1, float v2, float v3) const {
    const float values[] = {v1, v2, v3};
    setValue(name, floatValue(3, 1, values));
}
void ofShader::setUniform4f(const std::string& name, float v1, float v2, float v3, float v4) const {
    const float values[] = {v1, v2, v3, v4};
    setValue(name, floatValue(4, 1, values));
}
// count is in elements, not in numbers: setUniform3fv() with count 2 reads six floats. The check,
// repeated in the array setters below, also keeps a negative count from becoming a huge size_t in
// intValue() or floatValue().
void ofShader::setUniform1iv(const std::string& name, const int* v, int count) const {
    if (v && count > 0) setValue(name, intValue(1, count, v));
}
void ofShader::setUniform1fv(const std::string& name, const float* v, int count) const {
    if (v && count > 0) setValue(name, floatValue(1, count, v));
}
void ofShader::setUniform2fv(const std::string& name, const float* v, int count) const {
    if (v && count > 0) setValue(name, floatValue(2, count, v));
}
void ofShader::setUniform3fv(const std::string& name, const float* v, int count) const {
    if (v && count > 0) setValue(name, floatValue(3, count, v));
}
void ofShader::setUniform4fv(const std::string& name, const float* v, int count) const {
    if (v && count > 0) setValue(name, floatValue(4, count, v));
}
// m has to be the first of count matrices lying in a row, 16 floats each, with count at least 1.
// glm stores columns first, as OpenGL expects, so applyUniform() asks for no transposition.
void ofShader::setUniformMatrix4f(const std::string& name, const glm::mat4& m, int count) const {
    setValue(name, floatValue(16, count, glm::value_ptr(m)));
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
    // Binding inside withUniform() lets geometry collected so far be drawn with the old texture,
    // and binds nothing when the program lacks the uniform. The uniform gets the unit's number,
    // not the texture's id: unit 3 stores 3.
    withUniform(name, [&](GLint l) {
        glActiveTexture(GL_TEXTURE0 + GLenum(textureUnit));
        glBindTexture(target, textureId);
        glActiveTexture(GL_TEXTURE0);
        const GLint unit[] = {textureUnit};
        store(l, intValue(1, 1, unit));
        const auto bound = static_cast<GLuint>(textureUnit);
        // Noted only between begin() and end(), and once per unit, for end() to unbind; a texture
        // set outside that pair is not noted.
        if (begun_ && std::find(boundUnits_.begin(), boundUnits_.end(), bound) == boundUnits_.end())
            boundUnits_.push_back(bound);
    });
}
