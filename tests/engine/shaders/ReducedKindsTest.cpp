// Which kinds draw the same picture at any frame size: every kind drawn at the output size and at
// a quarter and an eighth of it, at one time, with its default parameters and again with its
// switches on, and the same input (a test picture with transparent parts and hard edges for effects
// and mixers, a generator source's own black frame), as a node shown only
// on a small card draws it: the input scaled to the reduced frame, a mixer's second input at full
// size. Each reduced pixel is compared with the full picture read at its centre. Kinds that carry
// state from frame to frame or read the sound are left out (they never draw reduced). Every kind
// marked reducible in its record must pass; the others are reported, with those that pass but are
// not marked. A contact sheet of the pairs goes to the screens folder.
#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>

#include "engine/persistence/LayoutStateService.h"
#include "engine/shaders/ShaderKind.h"
#include "tests/engine/shaders/effects/EffectTestSupport.h"
#include "tests/support/ContactSheet.h"
#include "tests/support/Screens.h"

namespace {

using namespace fxtest;

// The output size: 16:9, divided evenly by the reductions, as the common output sizes are (a
// reduced frame of a size that does not divide evenly samples the picture off its full pixels).
constexpr int FullWidth = 384, FullHeight = 216;
// The drawing time of every pass: global time and the kit's clock.
constexpr float Time = 3.7f;
// The reductions the engine draws small cards at.
constexpr int Divisors[] = {4, 8};

// The measure of a reduced picture against the full one: the largest difference of any channel
// (colours premultiplied by alpha) per pixel, its mean and its 95th percentile, and the share of
// spikes: pixels that miss by far where the full picture is even around the place read, in a clump
// (another such pixel beside and one above or below). A feature measured in the frame's pixels (a
// star field's cells of three pixels, a stroke's weight) is as many pixels wide in the reduced
// frame, so it spikes in clumps where the full picture has none; detail of the picture's own finer
// than a reduced pixel misses in single pixels or thin lines, and an edge of the full picture
// between the pixels read is no spike.
struct Difference {
    double mean = 0;
    int high = 0;
    double spikes = 0;
};

// What a kind may differ by and still draw "the same picture": fine detail of its own that falls
// between the full pixels around a reduced pixel's centre (Isofractal's filigree is the most).
// Features of a pixel or a few (lines, dots, grains, offsets in pixels) miss by far more.
// Sparse features of a few pixels (a star field's cells) pass the mean and the percentile: they
// are counted by the spikes, a miss of more than a quarter of the range where the four full pixels
// around the place read differ by a sixteenth at most, in clumps.
constexpr double MeanTolerance = 8.0;
constexpr int HighTolerance = 32;
constexpr double SpikeDifference = 64, EvenSpread = 16;
constexpr double SpikeTolerance = 0.001;

std::string measures(const Difference& d) {
    std::ostringstream text;
    text << "mean " << std::fixed << std::setprecision(1) << d.mean << ", p95 " << d.high << ", spikes "
         << std::setprecision(2) << d.spikes * 100 << "%";
    return text.str();
}

bool passes(const Difference& d) {
    return d.mean <= MeanTolerance && d.high <= HighTolerance && d.spikes <= SpikeTolerance;
}

// Smooth colour over the frame with broad bands and edges on whole blocks of eight pixels, so the
// input drawn small is the input scaled down: red grows to the right, green downwards, white bands
// 24 pixels wide every 96 pixels, a transparent band, and a transparent window round an opaque
// square (edges of the picture's alpha with room around them, as a text or an icon has). `turned`
// swaps the gradients (the second input of a mixer), which is opaque all over.
ofPixels smoothPicture(int width, int height, bool turned) {
    ofPixels pixels;
    pixels.allocate(static_cast<size_t>(width), static_cast<size_t>(height), 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto across = static_cast<unsigned char>(x * 255 / (width - 1));
            const auto down = static_cast<unsigned char>(y * 255 / (height - 1));
            ofColor c = turned ? ofColor(down, 60, across, 255) : ofColor(across, down, 90, 255);
            if (x % 96 < 24 || y % 96 < 24) c = ofColor(255, 255, 255, 255);
            const bool window = x >= 232 && x < 360 && y >= 24 && y < 128;
            const bool square = x >= 280 && x < 312 && y >= 56 && y < 96;
            if (!turned && ((y >= 144 && y < 160) || (window && !square))) c = ofColor(0, 0, 0, 0);
            pixels.setColor(static_cast<size_t>(x), static_cast<size_t>(y), c);
        }
    return pixels;
}

// Whether the row reads the sound: an audio entry or a band level.
bool rowReadsSound(const TableKind& row) {
    if (!row.uniforms) return false;
    std::string_view list = row.uniforms;
    while (!list.empty()) {
        const size_t end = std::min(list.find(';'), list.size());
        std::string_view entry = list.substr(0, end);
        list.remove_prefix(std::min(end + 1, list.size()));
        if (const size_t equals = entry.find('='); equals != std::string_view::npos) entry.remove_prefix(equals + 1);
        while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
        entry = entry.substr(0, entry.find_first_of("|?! "));
        if (entry.starts_with("audio") || entry == "lows" || entry == "highs") return true;
    }
    return false;
}

bool readsSound(const ShaderKind& kind) {
    return rowReadsSound(kind.program) ||
           (kind.source.category && std::string_view(kind.source.category) == "Audio Reactive");
}

// The kind's switches (its listed bool parameters).
std::vector<std::string> switchesOf(const ShaderKind& kind) {
    std::vector<std::string> names;
    for (const KindParameter& p : kind.parameters)
        if (p.type == ParameterType::bool_ && p.listed) names.push_back(p.name);
    return names;
}

// One way a kind is used: as an effect or mixer node over the test picture, or as a generator
// source over its own frame; at its defaults or with every switch on.
struct Use {
    const ShaderKind* kind;
    bool generator;
    bool switchesOn = false;
    std::string label() const {
        return std::string(kind->name) + " (" + std::to_string(kind->id) + ")" + (generator ? " source" : "") +
               (switchesOn ? " switched on" : "");
    }
};

// The worst of a use's measures over the reductions, and its pictures.
struct Outcome {
    Use use;
    Difference worst;
    bool pass = true;
    std::vector<ofPixels> pictures;  // full, then each reduction
};

class ReducedKindsTest : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        auto* layout = LayoutStateService::getInstance();
        savedSize = {layout->outputWidth(), layout->outputHeight()};
        layout->setCustomResolution(FullWidth, FullHeight);
        input->allocate(FullWidth, FullHeight, GL_RGBA);
        fill(*input, smoothPicture(FullWidth, FullHeight, false));
        second = makeEffect(ShaderTypeHSB);
        second->output = std::make_shared<ofFbo>();
        second->output->allocate(FullWidth, FullHeight, GL_RGBA);
        fill(*second->output, smoothPicture(FullWidth, FullHeight, true));
        ofSetElapsedTimeForTesting(Time);
    }
    void TearDown() override {
        ofReleaseElapsedTimeForTesting();
        LayoutStateService::getInstance()->setCustomResolution(savedSize.first, savedSize.second);
        second.reset();
        EffectTest::TearDown();
    }

    // Every kind the factory makes as a node over an input, and as a source where it is one.
    static std::vector<Use> uses() {
        std::vector<Use> all;
        for (const ShaderKind* kind : shaderKinds()) {
            if (!kind->isMade() || kind->id == ShaderTypeNone) continue;
            for (const bool switchesOn : {false, true}) {
                if (switchesOn && switchesOf(*kind).empty()) continue;
                all.push_back({kind, false, switchesOn});
                if (kind->source.type >= 0) all.push_back({kind, true, switchesOn});
            }
        }
        return all;
    }

    // The node's pass at a size: its input drawn to that size as the engine scales it, into its
    // output at that size, cleared first.
    ofPixels draw(Shader& node, const Use& use, int width, int height) {
        auto frame = std::make_shared<ofFbo>();
        frame->allocate(width, height, GL_RGBA);
        if (use.generator) {
            fillColor(*frame, 0, 0, 0, 255);  // a generator source's frame before its first picture
        } else {
            ofPushStyle();
            ofDisableAlphaBlending();
            ofSetColor(255, 255, 255, 255);
            frame->begin();
            ofClear(0, 0, 0, 0);
            input->draw(0, 0, static_cast<float>(width), static_cast<float>(height));
            frame->end();
            ofPopStyle();
        }
        if (!node.output) node.output = std::make_shared<ofFbo>();
        node.allocateFbos(width, height);
        node.output->begin();
        ofClear(0, 0, 0, 0);
        node.output->end();
        ofSetColor(255, 255, 255, 255);
        time()->setValue(Time);
        ofSeedRandom(17);
        node.shade(frame, node.output);
        return read(*node.output);
    }

    // The full picture read at the reduced one's pixels, against it. A reduced frame draws
    // the picture at the centres of its pixels, as the full frame draws it at the centres of its
    // own: each reduced pixel is compared with the full picture read (bilinearly) at its centre, so
    // detail of the picture's own at any size is the same in both, and a pattern on the frame's
    // pixels (dots, lines, grains a pixel or a few wide) is not.
    static Difference compare(const ofPixels& full, const ofPixels& reduced) {
        const int fw = static_cast<int>(full.getWidth()), fh = static_cast<int>(full.getHeight());
        const int w = static_cast<int>(reduced.getWidth()), h = static_cast<int>(reduced.getHeight());
        const auto premultiplied = [](const ofPixels& pixels, int x, int y) {
            const auto c = pixels.getColor(static_cast<size_t>(x), static_cast<size_t>(y));
            return std::array<double, 4>{c.r * c.a / 255.0, c.g * c.a / 255.0, c.b * c.a / 255.0, double(c.a)};
        };
        std::vector<int> differences;
        std::vector<char> spiking(size_t(w) * size_t(h), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The centre in the full picture's pixel coordinates, between the four pixels around it.
                const double fx = (x + 0.5) * fw / w - 0.5, fy = (y + 0.5) * fh / h - 0.5;
                const int x0 = std::clamp(static_cast<int>(std::floor(fx)), 0, fw - 1), x1 = std::min(x0 + 1, fw - 1);
                const int y0 = std::clamp(static_cast<int>(std::floor(fy)), 0, fh - 1), y1 = std::min(y0 + 1, fh - 1);
                const double ax = std::clamp(fx - x0, 0.0, 1.0), ay = std::clamp(fy - y0, 0.0, 1.0);
                const auto p00 = premultiplied(full, x0, y0), p10 = premultiplied(full, x1, y0);
                const auto p01 = premultiplied(full, x0, y1), p11 = premultiplied(full, x1, y1);
                const auto got = premultiplied(reduced, x, y);
                double largest = 0, spread = 0;
                for (size_t i = 0; i < 4; ++i) {
                    const auto [low, high] = std::minmax({p00[i], p10[i], p01[i], p11[i]});
                    spread = std::max(spread, high - low);
                    const double expected =
                        (p00[i] * (1 - ax) + p10[i] * ax) * (1 - ay) + (p01[i] * (1 - ax) + p11[i] * ax) * ay;
                    largest = std::max(largest, std::abs(expected - got[i]));
                }
                differences.push_back(static_cast<int>(std::lround(largest)));
                spiking[size_t(y) * size_t(w) + size_t(x)] = largest > SpikeDifference && spread <= EvenSpread;
            }
        Difference d;
        for (int v : differences) d.mean += v;
        d.mean /= static_cast<double>(differences.size());
        std::sort(differences.begin(), differences.end());
        d.high = differences[differences.size() * 95 / 100];
        const auto spikeAt = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < w && y < h && spiking[size_t(y) * size_t(w) + size_t(x)];
        };
        int spikes = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                spikes += spikeAt(x, y) && (spikeAt(x - 1, y) || spikeAt(x + 1, y)) && (spikeAt(x, y - 1) || spikeAt(x, y + 1));
        d.spikes = double(spikes) / double(differences.size());
        return d;
    }

    // The use drawn at its defaults, at full size and reduced; nothing for a kind that is never
    // drawn reduced (it carries state from frame to frame or reads the sound).
    std::optional<Outcome> measure(const Use& use) {
        auto node = makeEffect(use.kind->id);
        if (!node || node->carriesState() || readsSound(*use.kind)) return std::nullopt;
        if (use.switchesOn)
            for (const std::string& name : switchesOf(*use.kind)) parameterOf(*node, name)->setBoolValue(true);
        Outcome outcome{use, {}, true, {}};
        if (node->inputCount() > 1) connectSecond(second, node);
        const ofPixels full = draw(*node, use, FullWidth, FullHeight);
        outcome.pictures.push_back(full);
        for (int divisor : Divisors) {
            const ofPixels reduced = draw(*node, use, FullWidth / divisor, FullHeight / divisor);
            outcome.pictures.push_back(reduced);
            const Difference d = compare(full, reduced);
            outcome.pass = outcome.pass && passes(d);
            outcome.worst.mean = std::max(outcome.worst.mean, d.mean);
            outcome.worst.high = std::max(outcome.worst.high, d.high);
            outcome.worst.spikes = std::max(outcome.worst.spikes, d.spikes);
        }
        return outcome;
    }

    std::shared_ptr<Shader> second;
    std::pair<float, float> savedSize;
};

TEST_F(ReducedKindsTest, EveryKindMarkedReducibleDrawsItsFullPictureScaledDown) {
    std::vector<Outcome> outcomes;
    for (const Use& use : uses())
        if (auto outcome = measure(use)) outcomes.push_back(std::move(*outcome));
    ASSERT_GT(outcomes.size(), 50u);

    // A kind that differs in one use (its switches on) is drawn at full size only.
    std::set<int> differing;
    for (const Outcome& o : outcomes)
        if (!o.pass) differing.insert(o.use.kind->id);
    std::ostringstream failing, candidates;
    for (const Outcome& o : outcomes) {
        if (o.use.kind->reducible)
            EXPECT_TRUE(o.pass) << o.use.label() << " is marked reducible but its reduced picture differs: "
                                << measures(o.worst);
        else if (o.pass && !differing.count(o.use.kind->id))
            candidates << "  " << o.use.label() << ": " << measures(o.worst) << "\n";
        else if (o.pass)
            continue;
        else
            failing << "  " << o.use.label() << ": " << measures(o.worst) << "\n";
    }
    std::cout << "Kinds drawn at full size only (their reduced picture differs):\n" << failing.str();
    if (!candidates.str().empty())
        std::cout << "Kinds that draw the same picture reduced but are not marked reducible:\n" << candidates.str();

    // The pairs to look at: each use's full picture beside its quarter and eighth.
    veloran::test::ContactSheet sheet(static_cast<int>(outcomes.size()), 3, 4, 128, 72);
    for (size_t i = 0; i < outcomes.size(); ++i) {
        const Outcome& o = outcomes[i];
        for (size_t tile = 0; tile < o.pictures.size(); ++tile) {
            ofTexture texture;
            texture.allocate(o.pictures[tile]);
            texture.loadData(o.pictures[tile]);
            sheet.place(static_cast<int>(i), static_cast<int>(tile), texture);
        }
        sheet.label(static_cast<int>(i), o.use.label() + (o.pass ? "  same " : "  differs ") + measures(o.worst));
    }
    sheet.save((veloran::test::screensFolder() / "reduced_kinds_contact_sheet.png").string());
}

}  // namespace
