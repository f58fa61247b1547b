#pragma once
// The registry of the graph's source nodes, by id. It builds sources of every kind (one factory per
// kind), registers them (feedback ring, restored settings, setup, optional effects, resolution
// subscription) and unregisters them, steps every active source once per engine tick, writes and
// reads the "sources" section of the configuration, workspace and strand documents, and holds the
// catalogue of sources that can be added.
//
// Threads: sources are built, registered, stepped and removed on the engine thread. The bridge's
// direct readers (videoSourceForId, allVideoSources, readVideoSource) may run on another thread: the map is changed
// and copied under a lock.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/model/ConfigurableService.h"
#include "platform/observable/observable.h"

class AvailableVideoSource;
class AvailableVideoSourceShader;
class LibraryFile;
class VideoSource;
class VideoSourceSettings;
class ofFbo;

// A node's place on the editor canvas.
struct CanvasPosition {
    float x = 0.0f;
    float y = 0.0f;
};

// Where a document being loaded came from. A fetched document (a strand shared through the
// community service) is outside input: its sources never open a local file it names.
enum class DocumentOrigin {
    local,
    fetched,
};

class VideoSourceService : public ConfigurableService {
public:
    // Made on first use, then set up (the catalogue is built).
    static VideoSourceService* getInstance();
    void setup();

    // Per tick, for each active source in id order: its update, its optional effects, its frame
    // into its feedback ring, and one more on its frame count.
    void update();

    std::vector<std::shared_ptr<VideoSource>> allVideoSources() const;
    std::shared_ptr<VideoSource> videoSourceForId(const std::string& id) const;
    // Runs the reader on the source of the id, if any, under the registry's lock: for readers on
    // other threads that take no engine-state lock, so that they never keep a removed source alive
    // past its removal (its last owner releases its GL objects). The reader only copies what may be
    // read beside the engine thread.
    void readVideoSource(const std::string& id, const std::function<void(const VideoSource&)>& reader) const;

    // Registers the source under the id (replacing what was there) with a feedback ring of its own;
    // restores it from `settings` when that is a JSON object; runs its setup; makes its optional
    // effects; subscribes it to changes of the output size.
    void addVideoSource(std::shared_ptr<VideoSource> source, const std::string& id, const nlohmann::json& settings);
    // Unsubscribes, tears down, releases the parameters (its own, its optional effects', its
    // generator's), the ring and the cables of the source under the id, unregisters it, then saves
    // the configuration (also for an unknown id).
    void removeVideoSource(const std::string& id);
    // A generator source of another type under the same id and position, taking over the cables;
    // its parameters start from their defaults.
    std::shared_ptr<VideoSource> replaceShaderSource(const std::shared_ptr<VideoSource>& old, int shaderSourceType);
    // Tears down and forgets every source with its ring and parameters; cables and the configuration
    // file are left to the caller.
    void clear();

    // The factories only build: the caller registers the result with addVideoSource (source, its id,
    // the JSON number 0). `settings` restores the source when it is a JSON object.
    std::shared_ptr<VideoSource> makeWebcamSource(const std::string& name, int deviceIndex, const std::string& id,
                                                  const nlohmann::json& settings, CanvasPosition position);
    // A file source named after the file (up to its last dot); an empty path makes one named "Empty"
    // that is not restored. Empty when access to the path cannot be had.
    std::shared_ptr<VideoSource> makeFileSource(const std::string& name, const std::string& path, const std::string& id,
                                                const nlohmann::json& settings, CanvasPosition position);
    // Empty when access to the path cannot be had.
    std::shared_ptr<VideoSource> makeImageSource(const std::string& name, const std::string& path,
                                                 const std::string& id, const nlohmann::json& settings,
                                                 CanvasPosition position);
    // Always named "Icon".
    std::shared_ptr<VideoSource> makeIconSource(const std::string& name, const std::string& id,
                                                const nlohmann::json& settings, CanvasPosition position);
    // Restores the generator's settings from the "shader" member of `settings`, and sets the
    // source's "Selector" to its type's index among the catalogue's generator entries (-1 when it
    // has none).
    std::shared_ptr<VideoSource> makeShaderSource(int shaderSourceType, const std::string& id,
                                                  const nlohmann::json& settings, CanvasPosition position);
    std::shared_ptr<VideoSource> makeTextSource(const std::string& name, const std::string& id,
                                                const nlohmann::json& settings, CanvasPosition position);
    std::shared_ptr<VideoSource> makeTypewriterTextSource(const std::string& name, const std::string& id,
                                                          const nlohmann::json& settings, CanvasPosition position);
    std::shared_ptr<VideoSource> makeScrollingTextSource(const std::string& name, const std::string& id,
                                                         const nlohmann::json& settings, CanvasPosition position);
    // A library source for the clip; empty without a clip.
    std::shared_ptr<VideoSource> makeLibrarySource(const std::shared_ptr<LibraryFile>& libraryFile,
                                                   const std::string& id, const nlohmann::json& settings,
                                                   CanvasPosition position);

    // A new, unregistered source of the original's kind with a fresh id, for pasting: its plain
    // settings and its node settings (a generator's, a camera's, a text's) take the original's
    // values, a text its text and font, and it takes the original's position. Empty for the kinds
    // that are not copied (typewriter and scrolling text) and when the factory makes nothing.
    std::shared_ptr<VideoSource> makeCopy(const std::shared_ptr<VideoSource>& original);

    // Access to a file the user chose earlier, through its stored bookmark; false, with a line on
    // the standard output, when it cannot be had. Access is never stopped.
    bool startAccessingPath(const std::string& path);
    // Fresh default source settings (720 x 480, start 0, end 1), not kept by the service.

    // The "sources" section: each source's entry under its id (generator placeholders are not
    // written); JSON null when nothing is written.
    nlohmann::json config() override;
    void loadConfig(const nlohmann::json& section) override;
    // Loads every entry of the section, in key order, and returns their ids in that order. An entry
    // that fails is reported and skipped; the others still load. With `freshIds`, an entry whose id
    // is already registered gets a fresh id, recorded in the graph's renamed-node map so that the
    // document's cables find it. A section that is not an object raises the JSON library's type
    // error.
    std::vector<std::string> loadVideoSources(const nlohmann::json& section, DocumentOrigin origin = DocumentOrigin::local,
                                              bool freshIds = false);
    // Builds and registers the source one entry describes; true when a source was registered. An
    // entry that is not of the expected form, and a file or image entry of a fetched document,
    // raise an error.
    bool loadVideoSource(const nlohmann::json& entry, DocumentOrigin origin = DocumentOrigin::local);

    // The catalogue of addable sources (see SourceCatalogue.h), built once by setup.
    void buildCatalogue();
    std::map<std::string, std::shared_ptr<AvailableVideoSource>> catalogue;
    observable::subject<void()> catalogueChanged;
    std::vector<std::shared_ptr<AvailableVideoSourceShader>> generatorEntries;

    // Engine-thread state; other threads use the two readers above.
    std::map<std::string, std::shared_ptr<VideoSource>> sources;

private:
    VideoSourceService() = default;
    void attachFeedbackSource(const std::shared_ptr<VideoSource>& source);
    // Releases the parameters and oscillators of the source, its optional effects and its generator.
    static void releaseParameters(const std::shared_ptr<VideoSource>& source);

    mutable std::mutex sourcesMutex;  // guards changes to `sources` and reads from other threads
};
