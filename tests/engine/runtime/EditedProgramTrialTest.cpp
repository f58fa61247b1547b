// An edited program whose trial cannot run (the helper is missing) is applied untried, with a
// warning in the log, not refused.
#include <mutex>
#include <string>
#include <vector>

#include "engine/shaders/ShaderKind.h"
#include "platform/kit/ProgramTrial.h"
#include "platform/kit/ofLog.h"
#include "tests/engine/runtime/RuntimeTestSupport.h"

namespace {

using runtimetest::EngineTest;

// Swaps the kit's log channel for one that gathers text in memory and points the trial at a helper
// path that does not exist, then sets an edited fragment source on a live shader node. The result,
// the node's custom-source flag and the gathered text are checked once the earlier helper and
// channel are back in place.
class Lines : public ofBaseLoggerChannel {
public:
    void log(ofLogLevel, const std::string& module, const std::string& message) override {
        // Guards the text against a message logged from another thread; the test takes the same
        // lock to read it.
        std::lock_guard<std::mutex> lock(mutex);
        text += module + ": " + message + "\n";
    }
    std::mutex mutex;
    std::string text;
};

class EditedProgramTrialTest : public EngineTest {};

TEST_F(EditedProgramTrialTest, WithoutTheHelperAnEditIsAppliedUntriedWithAWarning) {
    const std::string id = addShaderOfType(ShaderTypeIsoFract);
    ASSERT_FALSE(id.empty());
    const std::string edited =
        "#version 150\nin vec2 coord;\nout vec4 outputColor;\nvoid main() { outputColor = vec4(coord, 0.5, 1.0); }\n";
    const auto helper = ofkit::programTrialHelper();
    // Only the file name changes, and it is distinctive so that the warning can be searched for it
    // below.
    ofkit::setProgramTrialHelper(helper.parent_path() / "missing-trial-helper");
    auto lines = std::make_shared<Lines>();
    const auto previous = ofGetLoggerChannel();
    ofSetLoggerChannel(lines);
    VLRShaderCompileResult result = vlr_set_shader_fragment_source(id.c_str(), edited.c_str());
    ofSetLoggerChannel(previous);
    ofkit::setProgramTrialHelper(helper);
    EXPECT_TRUE(result.ok) << (result.errorLog ? result.errorLog : "");
    EXPECT_FALSE(result.refused);
    // Comes after the checks above because they still read errorLog.
    vlr_free_compile_result(result);
    EXPECT_TRUE(vlr_shader_has_custom_source(id.c_str()));
    std::lock_guard<std::mutex> lock(lines->mutex);
    EXPECT_NE(lines->text.find("the edited program runs untried"), std::string::npos) << lines->text;
    EXPECT_NE(lines->text.find("missing-trial-helper"), std::string::npos) << lines->text;
}

}  // namespace
