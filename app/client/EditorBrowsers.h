#pragma once
// The browsers' and the sidebar's side of the editor model: which browser shows and in which mode,
// the sidebar's tab and width, the catalogues of effects and sources with their favourites, the
// running oscillators, the browser previews, the saved and template strands, and the clip library
// with its downloads. Part of the editor model (EditorCore.h).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/client/EditorCore.h"
#include "app/client/Published.h"

class VeloranEngine;
class EditorGraph;
class EditorPanels;

class EditorBrowsers {
public:
    // The graph's nodes tell whether a library clip is still downloading; a strand that cannot
    // be renamed is told in the panels' toast.
    EditorBrowsers(EditorCore& core, EditorGraph& graph, EditorPanels& panels)
        : core_(core), graph_(graph), panels_(panels) {}

    enum class BrowserMode { add, swap };
    enum class SidebarTab { shaders, sources, oscillators, library, strands };

    Published<bool> showShaderBrowser{false};
    Published<bool> showSourceBrowser{false};
    Published<BrowserMode> browserMode{BrowserMode::add};
    Published<std::optional<std::string>> swapTargetNodeId;
    Published<EditorPoint> browserPosition;
    Published<bool> showSidebar{true};
    Published<SidebarTab> sidebarActiveTab{SidebarTab::sources};
    Published<double> sidebarWidth{240};
    Published<std::optional<bool>> savedSidebarState;

    // Closes the add/swap browser, whichever way it closes (a tile picked, Cancel, Escape): every
    // browser preview is destroyed, then showShaderBrowser and showSourceBrowser become false, the
    // mode add and the swap target none.
    void closeBrowsers();

    // ---- Catalogues, in the engine's order; empty until the first read has come back (setup()
    // asks for it) and when the engine has none. Views read them every frame: they are the model's
    // copies, read on the worker, so no frame waits for the engine.
    struct Catalogues {
        bool read = false;  // false: not read yet, or the read did not run (the engine stopped)
        std::map<int64_t, std::vector<AvailableShaderInfo>> shaders;  // by category code
        std::vector<AvailableShaderInfo> shaderSources;
        std::vector<AvailableNonShaderSourceInfo> nonShaderSources;
    };
    // Records compare by identity alone, so every read stored is heard of (a favourite changed).
    Published<Catalogues, Notify::always> catalogues;
    // Effects of a category code (VLR_SHADER_CATEGORY_*; a code outside them gives none).
    const std::vector<AvailableShaderInfo>& availableShaders(int64_t categoryCode) const;
    const std::vector<AvailableShaderInfo>& availableShaderSources() const { return catalogues->shaderSources; }
    const std::vector<AvailableNonShaderSourceInfo>& availableNonShaderSources() const {
        return catalogues->nonShaderSources;
    }
    // Reads the catalogues again on the worker.
    void refreshCatalogues();
    // Favourites: effects by shader type, sources by key (a generator's type; 1000 + the source
    // type for the other kinds). The catalogues are read again in the same job; the completion
    // runs once they show the change.
    void toggleFavoriteShaderType(int64_t shaderType, EditorDone done = {});
    void toggleFavoriteSourceType(int64_t sourceKey, EditorDone done = {});
    // The oscillators running now, in the engine's order, as last read; refreshActiveOscillators
    // asks for a new read (one at a time) whose result replaces the list.
    Published<std::optional<std::vector<ActiveOscillatorInfo>>, Notify::always> activeOscillatorList;
    const std::vector<ActiveOscillatorInfo>& activeOscillators() const;
    void refreshActiveOscillators();

    // ---- Browser previews: engine nodes of one kind rendered outside the graph, made and
    // destroyed by background jobs of the worker in the order asked (edits pass them).
    // previewGeneration counts the times every
    // preview was destroyed: an id made before the last count belongs to a preview that is gone
    // (and its number may name a newer one).
    Published<uint64_t> previewGeneration{0};
    // The new preview's id, or none when the engine made none or the previews were all destroyed
    // after the request (the engine destroyed it then).
    using PreviewMade = std::function<void(std::optional<std::string>)>;
    void createPreview(int64_t type, bool isSource, PreviewMade done);
    void destroyPreview(const std::string& previewId);
    void destroyAllPreviews();
    // The source whose picture the effect previews show (none: the engine chooses).
    void setPreviewSourceId(const std::optional<std::string>& sourceId);
    // This part, for work that runs later and must not outlive the model.
    std::weak_ptr<EditorBrowsers> weakBrowsers();

    Published<std::vector<StrandInfo>> strandsList;
    Published<std::vector<StrandInfo>> templateStrandsList;
    Published<std::vector<LibraryFileInfo>> libraryFiles;
    Published<bool> libraryLoading{false};
    // False when no clip library is configured: the tab says so rather than showing none.
    Published<bool> libraryConfigured{true};
    Published<EditorTimer> downloadPollTimer;
    Published<EditorTimer> nodeDownloadPollTimer;

    void refreshStrands();
    void refreshTemplateStrands();
    void deleteStrand(const std::string& strandId);
    void renameStrand(const std::string& strandId, const std::string& newName);
    // Asks the library for its index again; the library-updated event reloads the files.
    void refreshLibrary();
    void reloadLibraryFiles();
    void startDownloadPolling();
    void stopDownloadPolling();

    // Polls the graph while a library clip on it is still downloading (the sync asks after each
    // read).
    void updateDownloadWatch();

private:
    // Stores a job's read of the catalogues (nothing when the job did not run), then completes.
    void updateCatalogues(std::function<void(VeloranEngine&)> step, EditorDone done);
    EditorCore& core_;
    EditorGraph& graph_;
    EditorPanels& panels_;
    bool oscillatorReadPending_ = false;
};
