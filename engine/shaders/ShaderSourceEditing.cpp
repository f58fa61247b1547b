// Live editing of a node's fragment source: compile the user's text into a separate program,
// install it only when it compiles and links (and, for the user's edits, once its trial drew it),
// and report the compiler's messages and the line of the first error.
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "engine/persistence/LayoutStateService.h"
#include "engine/shaders/Shader.h"
#include "platform/files/Files.h"
#include "platform/kit/ProgramTrial.h"
#include "platform/kit/ofLog.h"
#include "platform/kit/ofUtils.h"

namespace {

// The engine's vertex stage for nodes without a ".vert" file.
const char* const EngineVertexSource =
    "#version 150\n\nuniform mat4 modelViewProjectionMatrix;\n\nin vec4 position;\nin vec2 texcoord;\n\n"
    "out vec2 coord;\n\nvoid main()\n{\n  coord = vec2(texcoord.x, texcoord.y);\n"
    "  gl_Position = modelViewProjectionMatrix * position;\n}\n";

// Captures the kit's "ofShader" messages of one compiling thread. A single hub channel stands in
// front of the channel that was installed: it passes every message on unchanged, so other threads
// lose nothing while a compile runs, and it copies the "ofShader" messages of each capturing
// thread into that thread's own buffer. The hub is put in place by the first capture and taken
// out by the last one (unless someone installed another channel meanwhile).
class ShaderLogHub : public ofBaseLoggerChannel {
public:
    static const std::shared_ptr<ShaderLogHub>& instance() {
        static auto* hub = new std::shared_ptr<ShaderLogHub>(std::make_shared<ShaderLogHub>());
        return *hub;
    }

    void log(ofLogLevel level, const std::string& module, const std::string& message) override {
        std::shared_ptr<ofBaseLoggerChannel> next;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            next = previous_;
            auto it = buffers_.find(std::this_thread::get_id());
            if (it != buffers_.end() && module.find("ofShader") != std::string::npos) {
                std::string& buffer = *it->second;
                buffer += message;
                if (!buffer.empty() && buffer.back() != '\n') buffer += '\n';
            }
        }
        if (next && next.get() != this) next->log(level, module, message);
    }

    void begin(std::string* buffer) {
        std::lock_guard<std::mutex> lock(mutex_);
        buffers_[std::this_thread::get_id()] = buffer;
        if (active_++ == 0) {
            auto current = ofGetLoggerChannel();
            if (current.get() != this) previous_ = std::move(current);
            ofSetLoggerChannel(instance());
        }
    }

    void end() {
        std::lock_guard<std::mutex> lock(mutex_);
        buffers_.erase(std::this_thread::get_id());
        if (--active_ == 0 && ofGetLoggerChannel().get() == this) ofSetLoggerChannel(previous_);
    }

private:
    std::mutex mutex_;
    std::shared_ptr<ofBaseLoggerChannel> previous_;
    std::map<std::thread::id, std::string*> buffers_;
    int active_ = 0;
};

// While it exists, this thread's "ofShader" messages are also collected into `text`.
class ScopedShaderLogCapture {
public:
    ScopedShaderLogCapture() { ShaderLogHub::instance()->begin(&text_); }
    ~ScopedShaderLogCapture() { ShaderLogHub::instance()->end(); }
    ScopedShaderLogCapture(const ScopedShaderLogCapture&) = delete;
    ScopedShaderLogCapture& operator=(const ScopedShaderLogCapture&) = delete;

    std::string text() const { return text_; }

private:
    std::string text_;
};

std::string readDataFile(const std::string& path) {
    std::string text;
    return platformfiles::readRegularFile(ofToDataPath(path), text) ? text : "";
}

// The node's vertex stage: its ".vert" file, else the engine's.
std::string vertexSource(Shader& shader) {
    std::string vertex = readDataFile(shader.shaderPath() + ".vert");
    return vertex.empty() ? EngineVertexSource : vertex;
}

int errorLineIn(const std::string& log) {
    static const std::regex pattern(R"((?:0:|ERROR:\s*\d+:)\s*(\d+))", std::regex::ECMAScript);
    std::smatch match;
    if (!std::regex_search(log, match, pattern) || !match[1].matched) return 0;
    try {
        return std::stoi(match[1].str(), nullptr, 10);
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

std::string Shader::fragmentSource() {
    if (!customFragmentSource.empty()) return customFragmentSource;
    return readDataFile(shaderPath() + ".frag");
}

bool Shader::setFragmentSource(const std::string& fragment) { return compileEdited(fragment) && installEdited(fragment); }

bool Shader::compileEdited(const std::string& fragment) {
    compileErrorLog.clear();
    compileErrorLine = 0;
    dropEdited();
    if (drawsWithoutProgram()) {
        compileErrorLog = "This node draws without a program.";
        return false;
    }
    auto program = std::make_unique<ofShader>();
    bool ok = false;
    std::string log;
    {
        ScopedShaderLogCapture capture;
        ok = program->setupShaderFromSource(GL_VERTEX_SHADER, vertexSource(*this), "") &&
             program->setupShaderFromSource(GL_FRAGMENT_SHADER, fragment, "");
        if (ok) {
            program->bindDefaults();
            ok = program->linkProgram();
        }
        log = capture.text();
    }
    if (ok) {
        edited_ = std::move(program);
        editedSource_ = fragment;
        return true;
    }
    compileErrorLog = log.empty() ? "Shader compile failed (no detail)." : log;
    compileErrorLine = errorLineIn(log);
    return false;
}

void Shader::editedTrialRequest(ofkit::ProgramTrialRequest& request) {
    request.vertex = vertexSource(*this);
    request.fragment = editedSource_;
    const auto [width, height] = LayoutStateService::getInstance()->outputSize();
    request.width = std::max(1, int(width));
    request.height = std::max(1, int(height));
    request.uniforms = ofkit::programUniforms(shader.getProgram());
}

bool Shader::installEdited(const std::string& fragment) {
    if ((!edited_ || editedSource_ != fragment) && !compileEdited(fragment)) return false;
    shader = std::move(*edited_);
    dropEdited();
    customFragmentSource = fragment;
    return true;
}

void Shader::dropEdited() {
    edited_.reset();
    editedSource_.clear();
}

void Shader::revertSource() {
    customFragmentSource.clear();
    compileErrorLog.clear();
    compileErrorLine = 0;
    if (drawsWithoutProgram()) return;
    shader.unload();
    shader.load(shaderPath());
}
