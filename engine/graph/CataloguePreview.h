#pragma once
// The preview pictures of the catalogues: one frame of a shader kind, made by the factory for the
// picture only and released again as a removed node is, so that no parameter or oscillator of a
// preview stays registered. Run where the engine's OpenGL context is current (start-up).
#include <chrono>
#include <functional>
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

// Catalogue previews wait in a queue until the engine renders them (once its services are made, or
// a caller that needs them now), so that building a catalogue allocates no frame buffers and
// compiles no programs. Engine thread only. A queued job should hold its entry weakly: a catalogue
// built again drops the old one.
void queueCataloguePreview(std::function<void()> render);
// Renders queued previews until `budget` has passed (at least one when any waits); true while some
// still wait.
bool renderQueuedCataloguePreviews(std::chrono::steady_clock::duration budget);
// Renders every queued preview now.
void renderAllQueuedCataloguePreviews();
