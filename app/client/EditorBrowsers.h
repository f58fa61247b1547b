#pragma once
// The browsers' and the sidebar's side of the editor model: which browser shows and in which mode,
// the sidebar's tab and width, the saved and template strands, and the clip library with its
// downloads. Part of the editor model (EditorPart.h).
#include <optional>
#include <string>
#include <vector>

#include "app/client/EditorPart.h"
#include "app/client/Published.h"

class EditorBrowsers : public EditorPart<EditorBrowsers> {
public:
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

    Published<std::vector<StrandInfo>> strandsList;
    Published<std::vector<StrandInfo>> templateStrandsList;
    Published<std::vector<LibraryFileInfo>> libraryFiles;
    Published<bool> libraryLoading{false};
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

private:
    friend class NodeEditorViewModel;
    // Polls the graph while a library clip on it is still downloading.
    void updateDownloadWatch();
};
