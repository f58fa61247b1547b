#pragma once
// The preview pictures of the catalogues: one frame of a shader kind, made by the factory for the
// picture only and released again as a removed node is, so that no parameter or oscillator of a
// preview stays registered. Run where the engine's OpenGL context is current (start-up).
#include <memory>

class ofFbo;

inline constexpr int CataloguePreviewWidth = 426;
inline constexpr int CataloguePreviewHeight = 240;

// One frame of the kind of `shaderType` shaded from `input` into a new 426 x 240 RGBA canvas,
// darkened by black at half opacity when `darken` is set (the drawing style is left as it was).
// Empty when the factory makes no such kind, when no OpenGL context is current, or when the kind
// throws while it is made, set up or shaded (the error is logged; the caller goes on).
std::shared_ptr<ofFbo> renderCataloguePreview(int shaderType, const std::shared_ptr<ofFbo>& input, bool darken);

// A new, cleared 426 x 240 RGBA frame (transparent black); empty without an OpenGL context.
std::shared_ptr<ofFbo> makeCataloguePreviewFrame();
