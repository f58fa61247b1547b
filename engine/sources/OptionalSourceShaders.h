#pragma once
// The optional effects every video source carries: nine effect shaders of the graph's catalogue
// that belong to the source rather than to the graph and run over its output frame, in a fixed
// order, right after the source has drawn its frame. Each starts switched off.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class Shader;
class ofFbo;

// The effects of a source, by ShaderType, in the order they run: HSB, Transform, Rotate, Blur,
// Mirror, Color Mask, Luma Mask, Lighten, Darken.
inline constexpr std::array<int, 9> SourceOptionalShaderTypes = {1, 6, 75, 101, 5, 45, 41, 172, 173};

// Makes an effect of a type with an id and a settings document; empty when it cannot.
using OptionalShaderMaker =
    std::function<std::shared_ptr<Shader>(int shaderType, const std::string& id, const nlohmann::json& settings)>;

// Appends the chain to the list, made by the graph's shader factory as effects not set up until
// switched on (or by `maker`), each with a fresh id and default settings, marked optional and off; Color Mask draws its misses over opaque
// black with tolerance 0.1, Luma Mask draws its input. A kind the factory does not build yet is
// left out of the chain.
void createSourceOptionalShaders(std::vector<std::shared_ptr<Shader>>& list);
void createSourceOptionalShaders(std::vector<std::shared_ptr<Shader>>& list, const OptionalShaderMaker& maker);
// Runs every enabled effect in list order over the frame, each on the result of the one before,
// through a scratch frame.
void runSourceOptionalShaders(const std::vector<std::shared_ptr<Shader>>& list, const std::shared_ptr<ofFbo>& frame);
// The in-engine "Extra Settings" panel: an effect is enabled exactly while its header is open.
void drawSourceOptionalSettings(const std::vector<std::shared_ptr<Shader>>& list);
