#pragma once
// The crop, placement, scale, flip and background parameters of one frame, shared by the
// Transform node's settings and the webcam source's settings. The block is not a settings object:
// its owner appends the block's parameters and oscillators to its own lists and then applies its
// document and registers as usual.
#include <memory>
#include <string>
#include <vector>

#include "engine/model/Oscillator.h"
#include "engine/model/Parameter.h"

class ofFbo;
class ofShader;
class ofTexture;

class TransformParameters {
public:
    // ownerId: the node's shaderId or the video source's id. Nothing is registered or applied.
    explicit TransformParameters(const std::string& ownerId);
    ~TransformParameters();
    TransformParameters(const TransformParameters&) = delete;
    TransformParameters& operator=(const TransformParameters&) = delete;

    // Appends the fourteen parameters, in the order the inspector shows them ("Min X", "Max X",
    // "Min Y", "Max Y", "Scale", "Scale From Center", "X", "Y", "Mode", "Center", "Vertical Flip",
    // "Horizontal Flip", "Background Enabled", "Background Color"), after what the list holds.
    void appendParameters(std::vector<std::shared_ptr<Parameter>>& list) const;
    // Appends the seven oscillators: those of "Min X", "Max X", "Min Y", "Max Y", "X", "Y", "Scale".
    void appendOscillators(std::vector<std::shared_ptr<Oscillator>>& list) const;

    std::shared_ptr<Parameter> minX;  // "Min X", crop start as a fraction of the input's width
    std::shared_ptr<Parameter> maxX;  // "Max X"
    std::shared_ptr<Parameter> minY;  // "Min Y", crop start as a fraction of the input's height
    std::shared_ptr<Parameter> maxY;  // "Max Y"
    std::shared_ptr<Parameter> x;     // "X", -1..1 offset relative to the output ("Standard" mode)
    std::shared_ptr<Parameter> y;     // "Y"
    std::shared_ptr<Parameter> scale;  // "Scale", 0..5
    std::shared_ptr<Parameter> scaleFromCenter;    // "Scale From Center", bool
    std::shared_ptr<Parameter> mode;               // "Mode", int: "Standard", "Fill", "Fit", "Fill + Aspect"
    std::shared_ptr<Parameter> center;             // "Center", bool
    std::shared_ptr<Parameter> verticalFlip;       // "Vertical Flip", bool
    std::shared_ptr<Parameter> horizontalFlip;     // "Horizontal Flip", bool
    std::shared_ptr<Parameter> backgroundEnabled;  // "Background Enabled", bool
    std::shared_ptr<Parameter> backgroundColor;    // "Background Color", colour 0, 0, 0, 1
    std::shared_ptr<WaveformOscillator> minXOscillator;
    std::shared_ptr<WaveformOscillator> maxXOscillator;
    std::shared_ptr<WaveformOscillator> minYOscillator;
    std::shared_ptr<WaveformOscillator> maxYOscillator;
    std::shared_ptr<WaveformOscillator> xOscillator;
    std::shared_ptr<WaveformOscillator> yOscillator;
    std::shared_ptr<WaveformOscillator> scaleOscillator;
    // Draws the input into the canvas: cropped to "Min X".."Max X" by "Min Y".."Max Y", placed by
    // "Mode" (with "Scale", "X", "Y", "Center" and "Scale From Center"), mirrored, over the
    // background colour or transparent black. Nothing when the canvas is not allocated. The crop
    // goes through a buffer of the canvas's size (cropFbo); an input of the canvas's size that
    // nothing crops is placed directly, with the same picture, unless the front end's crop pad
    // shows that buffer.
    void apply(const ofTexture& input, const std::shared_ptr<ofFbo>& canvas);
    // Gives back the crop buffer and the placement programs (made again when next needed).
    void releaseResources();

    // Made by the transform drawing when a crop needs it, of the canvas's size, kept between frames
    // while the crop goes through it.
    std::shared_ptr<ofFbo> cropFbo;
    // Place an uncropped input as its crop buffer would show it, texel for texel
    // (shaders/TransformPlacement) or filtered (shaders/TransformPlacementFiltered).
    std::unique_ptr<ofShader> placement;
    std::unique_ptr<ofShader> filteredPlacement;
    std::string ownerId;
};
