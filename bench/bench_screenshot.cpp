// One screenshot capture without the read-back: a picture of the output's size encoded (PNG, or
// JPEG at quality 90) and written into the screenshot folder, at 720p and 1080p.
//
//   BM_CapturePng/<height>    encode as PNG and write a new file
//   BM_CaptureJpeg/<height>   the same as JPEG
//
// The picture is a gradient with some noise, so the encoders work as on a real frame.
#include <cstdlib>
#include <filesystem>
#include <random>

#include "app/shell/ScreenshotService.h"
#include "bench/BenchMain.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/MainQueue.h"

namespace {

namespace fs = std::filesystem;

ScreenshotImage frame(int width, int height) {
    ScreenshotImage image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &image.rgba[(size_t(y) * width + x) * 4];
            const int noise = int(random() % 16);
            p[0] = uint8_t((x * 255 / width + noise) & 255);
            p[1] = uint8_t((y * 255 / height + noise) & 255);
            p[2] = uint8_t(((x + y) * 127 / (width + height) + noise) & 255);
            p[3] = 255;
        }
    return image;
}

void capture(benchmark::State& state, ScreenshotFormat format) {
    const int height = int(state.range(0)), width = height * 16 / 9;
    const ScreenshotImage picture = frame(width, height);
    const fs::path folder = fs::temp_directory_path() / "screenshots";
    fs::create_directories(folder);
    ui::UserDefaults::standard().setString(ShellScreenshotService::FolderKey, folder.string());
    ShellScreenshotService service([&](const std::string&) { return std::optional<ScreenshotImage>(picture); });
    service.setFormat(format);
    for (auto _ : state) {
        const auto result = service.captureScreenshot("node", ScreenshotMode::quickSave);
        if (!std::holds_alternative<ScreenshotResult::Saved>(result.value)) state.SkipWithError("not saved");
        state.PauseTiming();
        fs::remove_all(folder);
        fs::create_directories(folder);
        ui::MainQueue::shared().runDue();
        state.ResumeTiming();
    }
}

void BM_CapturePng(benchmark::State& state) { capture(state, ScreenshotFormat::png); }
void BM_CaptureJpeg(benchmark::State& state) { capture(state, ScreenshotFormat::jpeg); }

}  // namespace

BENCHMARK(BM_CapturePng)->Arg(720)->Arg(1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureJpeg)->Arg(720)->Arg(1080)->Unit(benchmark::kMillisecond);

VELORAN_BENCHMARK_MAIN()
