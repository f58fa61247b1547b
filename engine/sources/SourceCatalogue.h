#pragma once
// The catalogue of sources that can be added: every camera, every generator offered as a source
// (with a preview picture rendered from the generator), the three text kinds and a playlist entry.
// VideoSourceService builds it once and keeps it (catalogue, generatorEntries).
#include <memory>
#include <string>

#include "engine/shaders/CataloguePreviewStill.h"

class ofFbo;

class AvailableVideoSource {
public:
    AvailableVideoSource(std::string name, std::string category, int sourceType);
    virtual ~AvailableVideoSource();

    // Renders or loads the entry's preview picture; most kinds have none.
    virtual void preparePreview() {}
    // The VideoSourceType of the source the entry makes (11 for the playlist).
    virtual int getSourceType() const { return sourceType; }

    const std::string id;  // a fresh UUID
    const std::string name;
    const std::string category;
    int sourceType;
    CataloguePreviewStill preview;
    bool previewReady = false;  // preview has a picture
};

class AvailableVideoSourceWebcam : public AvailableVideoSource {
public:
    AvailableVideoSourceWebcam(std::string name, int deviceId);
    const int deviceId;
};

class AvailableVideoSourceFile : public AvailableVideoSource {
public:
    AvailableVideoSourceFile(std::string name, std::string path);
    const std::string path;
};

class AvailableVideoSourcePlaylist : public AvailableVideoSourceFile {
public:
    AvailableVideoSourcePlaylist(std::string name, std::string path);
};

class AvailableVideoSourceShader : public AvailableVideoSource {
public:
    AvailableVideoSourceShader(std::string name, std::string category, int shaderSourceType);
    // One frame of the generator on a 426 x 240 canvas, darkened by half; nothing when the
    // generator's kind is not built or no GL context is current.
    void preparePreview() override;
    const int shaderSourceType;
};

class AvailableVideoSourceText : public AvailableVideoSource {
public:
    explicit AvailableVideoSourceText(std::string name);
};

class AvailableVideoSourceTypewriter : public AvailableVideoSource {
public:
    explicit AvailableVideoSourceTypewriter(std::string name);
};

class AvailableVideoSourceScrollingText : public AvailableVideoSource {
public:
    explicit AvailableVideoSourceScrollingText(std::string name);
};

// One frame of the Octahedron generator on a 426 x 240 canvas, as the generator previews are made
// but not darkened: the tile browser's stand-in picture. A blank canvas when Octahedron is not
// built.
std::shared_ptr<ofFbo> makePlaceholderPreview();
