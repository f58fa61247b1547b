// templateshot: renders the preview picture of each template strand through the engine: every
// strand file of a folder is loaded into an empty graph, run for three seconds of global time, and
// the picture of its last node is written beside it as "<name>.png" at 426 x 240.
//
//   templateshot <templates folder>        (run under xvfb-run where no display is open)
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/graph/ShaderChainerService.h"
#include "engine/model/GlobalTimeParameters.h"
#include "engine/shaders/Shader.h"
#include "engine/sources/VideoSourceService.h"
#include "engine/workspace/ConfigService.h"
#include "platform/kit/ofAppGLFWWindow.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofImage.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: templateshot <templates folder>\n");
        return 2;
    }
    ofGLFWWindowSettings settings;
    settings.setSize(64, 64);
    settings.setGLVersion(3, 2);
    settings.visible = false;
    auto window = std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(settings));
    if (!window) {
        std::fprintf(stderr, "templateshot: no OpenGL window could be made\n");
        return 1;
    }
    window->makeCurrent();

    int failures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        if (entry.path().extension() != ".json") continue;
        auto* graph = ShaderChainerService::getInstance();
        auto* sources = VideoSourceService::getInstance();
        graph->clear();
        sources->clear();
        const auto ids = ConfigService::getInstance()->loadStrandFile(entry.path().string());
        std::shared_ptr<Shader> last;
        for (const auto& id : ids)
            if (auto shader = graph->shaderForId(id)) last = shader;
        auto time = GlobalTimeParameters::getInstance()->time;
        for (int frame = 0; frame <= 180; ++frame) {
            time->setValue(10.0f + static_cast<float>(frame) / 60.0f);
            sources->update();
            graph->processFrame();
        }
        if (!last || !last->output || !last->output->isAllocated()) {
            std::fprintf(stderr, "templateshot: %s draws nothing\n", entry.path().c_str());
            ++failures;
            continue;
        }
        ofFbo preview;
        preview.allocate(426, 240, GL_RGBA);
        preview.begin();
        ofClear(0, 0, 0, 255);
        last->output->draw(0, 0, 426, 240);
        preview.end();
        ofPixels pixels;
        preview.readToPixels(pixels);
        const auto out = entry.path().parent_path() / (entry.path().stem().string() + ".png");
        if (!ofSaveImage(pixels, out.string())) ++failures;
        std::printf("%s\n", out.c_str());
    }
    return failures == 0 ? 0 : 1;
}
