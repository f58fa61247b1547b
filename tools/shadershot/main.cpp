// shadershot: renders one fragment program the way a generator's pass does and writes the
// pictures as PNG, for looking at a program while writing it.
//
//   shadershot <program.frag> <out.png> [--size WxH] [--times t1,t2,...] [--input gradient|black|grid]
//              [--audio] [name=value[,value...]] ...
//
// The program gets "tex" (unit 4: the input picture), "time", "dimensions", "audio" (256 floats of
// a synthetic spectrum with --audio) and every name=value given: one value sets a float, a value
// ending in 'i' an int, two to four values a vec2..vec4. With several times the pictures are put
// side by side in one PNG. Exits with 1 when the program does not compile or link.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kit/ofAppGLFWWindow.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofImage.h"
#include "platform/kit/ofShader.h"

namespace {

struct Assignment {
    std::string name;
    std::vector<float> values;
    bool isInt = false;
};

std::vector<float> splitFloats(const std::string& text) {
    std::vector<float> values;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) values.push_back(std::strtof(item.c_str(), nullptr));
    return values;
}

void fillInput(ofFbo& input, const std::string& kind) {
    int w = int(input.getWidth()), h = int(input.getHeight());
    ofPixels pixels;
    pixels.allocate(w, h, OF_PIXELS_RGBA);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = pixels.getData() + (size_t(y) * w + x) * 4;
            if (kind == "black") {
                p[0] = p[1] = p[2] = 0;
            } else if (kind == "grid") {
                bool on = ((x / 16) + (y / 16)) % 2 == 0;
                p[0] = p[1] = p[2] = on ? 230 : 30;
            } else {
                p[0] = (unsigned char)(255 * x / std::max(1, w - 1));
                p[1] = (unsigned char)(255 * y / std::max(1, h - 1));
                p[2] = 128;
            }
            p[3] = 255;
        }
    input.getTexture().loadData(pixels);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: shadershot <program.frag> <out.png> [--size WxH] [--times a,b] "
                             "[--input gradient|black|grid] [--audio] [name=v[,v..][i]]...\n");
        return 2;
    }
    std::string fragPath = argv[1], outPath = argv[2];
    int width = 320, height = 180;
    std::vector<float> times{1.f, 7.f};
    std::string inputKind = "gradient";
    bool audio = false;
    std::vector<Assignment> assignments;
    for (int i = 3; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--size" && i + 1 < argc) {
            std::sscanf(argv[++i], "%dx%d", &width, &height);
        } else if (arg == "--times" && i + 1 < argc) {
            times = splitFloats(argv[++i]);
        } else if (arg == "--input" && i + 1 < argc) {
            inputKind = argv[++i];
        } else if (arg == "--audio") {
            audio = true;
        } else if (auto eq = arg.find('='); eq != std::string::npos) {
            Assignment a{arg.substr(0, eq), {}, false};
            std::string value = arg.substr(eq + 1);
            if (!value.empty() && value.back() == 'i') {
                a.isInt = true;
                value.pop_back();
            }
            a.values = splitFloats(value);
            assignments.push_back(a);
        }
    }

    ofGLFWWindowSettings settings;
    settings.setSize(64, 64);
    settings.setGLVersion(3, 2);
    settings.visible = false;
    auto window = ofCreateWindow(settings);
    if (!window) {
        std::fprintf(stderr, "no OpenGL window: run under xvfb-run -a\n");
        return 2;
    }

    // No vertex file: the kit's standard vertex stage, as for the data folder's programs.
    ofShader shader;
    if (!shader.load(fragPath + ".no-vertex-stage", fragPath)) return 1;

    ofFbo input, canvas;
    input.allocate(width, height, GL_RGBA);
    canvas.allocate(width, height, GL_RGBA);
    fillInput(input, inputKind);

    std::vector<float> spectrum(256);
    for (int i = 0; i < 256; ++i) spectrum[size_t(i)] = 0.9f * std::exp(-float(i) / 40.f) * (0.6f + 0.4f * std::sin(float(i) * 0.7f));

    ofPixels sheet;
    sheet.allocate(width * int(times.size()), height, OF_PIXELS_RGBA);
    for (size_t n = 0; n < times.size(); ++n) {
        canvas.begin();
        ofClear(0, 0, 0, 255);
        shader.begin();
        shader.setUniformTexture("tex", input.getTexture(), 4);
        if (audio) shader.setUniform1fv("audio", spectrum.data(), 256);
        for (const auto& a : assignments) {
            if (a.isInt) shader.setUniform1i(a.name, int(a.values.empty() ? 0 : a.values[0]));
            else if (a.values.size() == 1) shader.setUniform1f(a.name, a.values[0]);
            else if (a.values.size() == 2) shader.setUniform2f(a.name, a.values[0], a.values[1]);
            else if (a.values.size() == 3) shader.setUniform3f(a.name, a.values[0], a.values[1], a.values[2]);
            else if (a.values.size() >= 4) shader.setUniform4f(a.name, a.values[0], a.values[1], a.values[2], a.values[3]);
        }
        shader.setUniform1f("time", times[n]);
        shader.setUniform1f("v_time", times[n]);
        shader.setUniform2f("dimensions", float(width), float(height));
        input.draw(0, 0);
        shader.end();
        canvas.end();
        ofPixels frame;
        canvas.readToPixels(frame);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 4; ++c)
                    sheet.getData()[(size_t(y) * width * times.size() + n * width + x) * 4 + c] =
                        frame.getData()[(size_t(y) * width + x) * 4 + c];
    }
    if (!ofSaveImage(sheet, outPath)) {
        std::fprintf(stderr, "cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}
