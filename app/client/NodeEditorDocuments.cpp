// Workspaces and the screenshot; strands, the clip library and the community feed; the welcome
// screen, preview windows and the clean-up at quit.
#include <algorithm>
#include <filesystem>

#include "app/client/EditorServices.h"
#include "app/client/NodeEditorViewModel.h"
#include "app/client/TextureProvider.h"
#include "app/client/VeloranEngine.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/MainQueue.h"

namespace {
// Interval given to scheduleTimer for re-reading the library files while download polling is on.
constexpr double PollInterval = 0.5;
// Sent with each feed request and the same for each, because loadCommunityPage joins pages end to
// end: pages cut to different sizes would overlap or leave gaps.
constexpr int64_t FeedPageSize = 20;

// Drops the folder and the last extension only, so "/shows/night.v2.json" becomes "night.v2".
std::string workspaceName(const std::string& path) { return std::filesystem::path(path).stem().string(); }
}  // namespace

// ---------------------------------------------------------------------------------------------
// Workspaces

void NodeEditorViewModel::newWorkspace(Done done) {
    // The engine step is handed nothing but the engine, so the ids are collected here and captured
    // by value.
    std::vector<std::string> ids;
    for (const auto& node : *nodes) ids.push_back(node.id);
    run(
        [ids](VeloranEngine& e) {
            // Unregisters the id of every node the model lists, shared or not, while the graph
            // those ids belong to still exists.
            for (const auto& id : ids) e.unregisterSharedTexture(id);
            e.clearGraph();
        },
        [done](NodeEditorViewModel& model) {
            model.showWelcomeScreen.set(false);
            model.sharingTextureIds.set({});
            TextureProvider::shared().clear();
            // With path and name gone, saveWorkspace reports false until saveWorkspaceAs or a load
            // supplies a file again.
            model.currentWorkspacePath.set(std::nullopt);
            model.currentWorkspaceName.set(std::nullopt);
            model.selectedNodeIds.set({});
            model.inspectorParameters.set({});
            model.syncFromEngine();
            if (done) done(true);
        });
}

// Replaces the graph with the one stored at path. The shared ids are copied first, since the
// engine step cannot read the model; its bool result then decides whether the model's own state is
// reset.
void NodeEditorViewModel::loadWorkspace(const std::string& path, Done done) {
    std::vector<std::string> shared(sharingTextureIds->begin(), sharingTextureIds->end());
    run<bool>(
        [path, shared](VeloranEngine& e) {
            const bool ok = e.loadWorkspace(path);
            // The old graph's shares go only once the new graph is in.
            if (ok)
                for (const auto& id : shared) e.unregisterSharedTexture(id);
            return ok;
        },
        [path, done](NodeEditorViewModel& model, bool ok) {
            if (!ok) {
                // The workspace, the recent list and the shares stay; show what the engine holds.
                model.syncFromEngine();
                if (done) done(false);
                return;
            }
            // Reached only after a successful load, when the engine step has already withdrawn
            // these shares; the set and the cached textures have to follow.
            model.sharingTextureIds.set({});
            TextureProvider::shared().clear();
            model.currentWorkspacePath.set(path);
            model.currentWorkspaceName.set(workspaceName(path));
            model.selectedNodeIds.set({});
            model.inspectorParameters.set({});
            model.syncFromEngine();
            model.needsInitialZoomToFit.set(true);
            RecentWorkspacesService::shared().addRecentWorkspace(path);
            if (done) done(true);
        });
}

void NodeEditorViewModel::saveWorkspace(Done done) {
    // The first star reads the property and gives an optional, the second below reads the string
    // in it. Both path and name must be set, otherwise nothing is written and done gets false.
    if (!*currentWorkspacePath || !*currentWorkspaceName) {
        if (done) done(false);
        return;
    }
    const std::string path = **currentWorkspacePath, name = **currentWorkspaceName;
    run<bool>([path, name](VeloranEngine& e) { return e.saveWorkspaceToPath(path, name); },
              [done](NodeEditorViewModel&, bool ok) {
                  if (done) done(ok);
              });
}

// The name is derived from the new path, and the model adopts both only once the engine reports
// success. After a failed save, saveWorkspace still writes to the former file.
void NodeEditorViewModel::saveWorkspaceAs(const std::string& path, Done done) {
    const std::string name = workspaceName(path);
    run<bool>([path, name](VeloranEngine& e) { return e.saveWorkspaceToPath(path, name); },
              [path, name, done](NodeEditorViewModel& model, bool ok) {
                  if (ok) {
                      model.currentWorkspacePath.set(path);
                      model.currentWorkspaceName.set(name);
                      RecentWorkspacesService::shared().addRecentWorkspace(path);
                  }
                  if (done) done(ok);
              });
}

void NodeEditorViewModel::takeScreenshot() {
    // Picks the node to capture: the selected one, else the last node in the list that is not a
    // source, else the last node of all. With source A, shader B and source C and nothing
    // selected, B is captured. An empty list gives no id and no capture.
    std::optional<std::string> id = selectedNodeId();
    if (!id) {
        auto shader = std::find_if(nodes->rbegin(), nodes->rend(), [](const NodeModel& n) { return !n.isSource(); });
        if (shader != nodes->rend())
            id = shader->id;
        else if (!nodes->empty())
            id = nodes->back().id;
    }
    if (id) ScreenshotService::shared().captureScreenshot(*id, ScreenshotMode::quickSave, screenshotFeedback());
}

std::function<void(const ScreenshotResult&)> NodeEditorViewModel::screenshotFeedback() {
    // Holds the model weakly, as the result may come after the model is gone. Only a failed write
    // is reported to the user; other results pass silently.
    return [self = weak()](const ScreenshotResult& r) {
        auto vm = self.lock();
        if (auto* failed = std::get_if<ScreenshotResult::WriteFailed>(&r.value); failed && vm)
            vm->showToast("Screenshot not saved: " + failed->message);
    };
}

void NodeEditorViewModel::showToast(const std::string& message, double seconds) {
    toastMessage.set(message);
    // Clears the message after the delay only if it is still the one on show. If "A" is replaced
    // by "B" before its time is up, the timer of "A" finds "B" and leaves it for its own timer.
    ui::MainQueue::shared().postAfter(seconds, [self = weak(), message] {
        if (auto vm = self.lock(); vm && *vm->toastMessage == message) vm->toastMessage.set(std::nullopt);
    });
}

// ---------------------------------------------------------------------------------------------
// Strands and the clip library

void NodeEditorViewModel::refreshStrands() { strandsList.set(engine.getStrands()); }

void NodeEditorViewModel::deleteStrand(const std::string& strandId) {
    // The list is read again in the completion, after the engine step, so it already reflects the
    // deletion. renameStrand works the same way.
    run([strandId](VeloranEngine& e) { e.deleteStrand(strandId); },
        [](NodeEditorViewModel& model) { model.refreshStrands(); });
}

void NodeEditorViewModel::renameStrand(const std::string& strandId, const std::string& newName) {
    run([strandId, newName](VeloranEngine& e) { e.renameStrand(strandId, newName); },
        [](NodeEditorViewModel& model) { model.refreshStrands(); });
}

// Only switches the loading flag on and starts the engine's refresh. The flag goes off in
// reloadLibraryFiles, which has to be called for the new files to appear.
void NodeEditorViewModel::refreshLibrary() {
    libraryLoading.set(true);
    engine.refreshLibrary();
}

void NodeEditorViewModel::reloadLibraryFiles() {
    libraryFiles.set(engine.getLibraryFiles());
    libraryLoading.set(false);
}

void NodeEditorViewModel::startDownloadPolling() {
    // Keeps a single timer. A second one would replace the stored handle, and stopDownloadPolling
    // could then no longer cancel the first.
    if (downloadPollTimer.get()) return;
    downloadPollTimer.set(scheduleTimer(PollInterval, [](NodeEditorViewModel& m) { m.reloadLibraryFiles(); }));
}

void NodeEditorViewModel::stopDownloadPolling() { cancelTimer(downloadPollTimer); }

// ---------------------------------------------------------------------------------------------
// Community

std::string NodeEditorViewModel::voterId() {
    auto& defaults = ui::UserDefaults::standard();
    // A stored id is reused. Without one, a random id is made and stored, so feed requests and
    // votes keep going out under the same id.
    std::string id = defaults.stringForKey("veloran_voter_id", "");
    if (!id.empty()) return id;
    id = makeRandomUuid();
    defaults.setString("veloran_voter_id", id);
    return id;
}

void NodeEditorViewModel::loadCommunityPage(int64_t page) {
    communityLoading.set(true);
    // Numbers the request so that late replies can be told apart. If page 1 goes out as request 4
    // and page 2 as request 5, the reply to 4 is dropped whenever it comes, and the loading flag
    // stays on until the reply to 5.
    const uint64_t request = ++feedRequest_;
    std::weak_ptr<NodeEditorViewModel> self = weak();
    engine.fetchStrandFeed(page, FeedPageSize, voterId(),
                           [self, page, request](std::vector<SharedStrandInfo> entries, int64_t totalPages) {
                               auto model = self.lock();
                               // Only the newest request's reply counts.
                               if (!model || model->cleanedUp_ || request != model->feedRequest_) return;
                               model->communityLoading.set(false);
                               // A failed page reports no pages: the feed and its paging stay.
                               if (totalPages < 1) return;
                               // Page 1 starts the feed over; a later page goes behind the entries
                               // already there, so pages have to be requested in ascending order.
                               if (page == 1)
                                   model->communityStrands.set(std::move(entries));
                               else
                                   model->communityStrands.modify([&](auto& list) {
                                       list.insert(list.end(), entries.begin(), entries.end());
                                   });
                               // Recorded only for a page that arrived, so after a failure the
                               // same page can be requested again.
                               model->communityPage.set(page);
                               model->communityTotalPages.set(totalPages);
                           });
}

// Sorts a copy and leaves communityStrands in feed order, which the appending of pages relies on.
// The sort is stable: strands with equal keys keep their feed order.
std::vector<SharedStrandInfo> NodeEditorViewModel::sortedCommunityStrands() const {
    std::vector<SharedStrandInfo> sorted = *communityStrands;
    const auto order = communitySortOrder.get();
    std::stable_sort(sorted.begin(), sorted.end(), [order](const SharedStrandInfo& a, const SharedStrandInfo& b) {
        switch (order) {
            // Each comparison uses greater-than, so the largest value comes first.
            case CommunitySortOrder::newest: return a.createdAt > b.createdAt;
            case CommunitySortOrder::popular: return a.opens > b.opens;
            case CommunitySortOrder::mostViewed: return a.views > b.views;
            case CommunitySortOrder::topRated: return a.score > b.score;
        }
        // For an order outside the cases above, all entries count as equal and the feed order
        // stays.
        return false;
    });
    return sorted;
}

namespace {
// The four fields that a vote changes, taken out of a strand so that they can be computed, kept
// and put back together.
struct VoteCounts {
    int64_t upvotes, downvotes, score;
    std::optional<std::string> userVote;
};
VoteCounts countsOf(const SharedStrandInfo& s) { return {s.upvotes, s.downvotes, s.score, s.userVote}; }
void setCounts(SharedStrandInfo& s, const VoteCounts& c) {
    s.upvotes = c.upvotes;
    s.downvotes = c.downvotes;
    s.score = c.score;
    s.userVote = c.userVote;
}
// The local change of a vote: pressing the vote one holds withdraws it.
VoteCounts afterVote(const VoteCounts& before, const std::string& vote) {
    // Any stored vote other than "up" or "down" counts as no vote, so there is nothing to take
    // back. Example: 5 up, 2 down, score 3 with "up" held; pressing "down" first takes the old
    // vote back (4, 2, score 2), then adds the new one (4, 3, score 1).
    const std::string old = before.userVote && (*before.userVote == "up" || *before.userVote == "down")
                                ? *before.userVote
                                : std::string();
    VoteCounts after = before;
    // Moves one counter and the score together. An up vote moves the score the same way, a down
    // vote the opposite way, so taking back a down vote raises the score by one.
    auto count = [&](const std::string& v, int64_t delta) {
        (v == "up" ? after.upvotes : after.downvotes) += delta;
        after.score += v == "up" ? delta : -delta;
    };
    if (!old.empty()) count(old, -1);
    // The old vote has been subtracted above, so a withdrawal only has to clear the holder's mark:
    // 5 up, 2 down, score 3 with "up" pressed again ends at 4, 2 and 2.
    if (old == vote) {
        after.userVote.reset();
    } else {
        count(vote, +1);
        after.userVote = vote;
    }
    return after;
}
}  // namespace

// Shows the expected counts at once and sends the vote afterwards; the reply then settles which
// counts stay. Words other than "up" and "down" and slugs not in the feed are ignored.
void NodeEditorViewModel::voteOnStrand(const std::string& slug, const std::string& vote) {
    if (vote != "up" && vote != "down") return;
    auto entry = std::find_if(communityStrands->begin(), communityStrands->end(),
                              [&](const SharedStrandInfo& s) { return s.slug == slug; });
    if (entry == communityStrands->end()) return;
    const size_t index = size_t(entry - communityStrands->begin());
    const VoteCounts before = countsOf(*entry);
    const VoteCounts after = afterVote(before, vote);
    communityStrands.modify([&](auto& list) { setCounts(list[index], after); });

    // The counts last confirmed, kept while votes on the strand are under way.
    const uint64_t request = ++lastVote_;
    auto pending = voteRequest_.find(slug);
    // An entry is made only when no vote on this strand is under way, because only then are the
    // counts in before confirmed ones. During a second quick vote they already include the first
    // vote's unconfirmed change and must not become the fallback.
    if (pending == voteRequest_.end()) pending = voteRequest_.emplace(slug, PendingVote{0, before.upvotes,
                                                                                before.downvotes, before.score,
                                                                                before.userVote}).first;
    pending->second.latest = request;
    std::weak_ptr<NodeEditorViewModel> self = weak();
    // Sends the vote that should hold afterwards, with "none" for a withdrawal, rather than the
    // button pressed.
    engine.voteStrand(slug, voterId(), after.userVote.value_or("none"),
                      [self, slug, request](bool ok, int64_t up, int64_t down, int64_t score,
                                            std::optional<std::string> userVote) {
                          auto model = self.lock();
                          if (!model || model->cleanedUp_) return;
                          auto pending = model->voteRequest_.find(slug);
                          // The reply to the latest vote erases the entry, so an older reply that
                          // comes in after it ends here.
                          if (pending == model->voteRequest_.end()) return;
                          PendingVote& state = pending->second;
                          // Each success becomes the new fallback, also when a later vote is under
                          // way; the number of the latest vote is carried over unchanged.
                          if (ok) state = {state.latest, up, down, score, userVote};
                          const bool latest = state.latest == request;
                          // Copied out before the erase below, since state refers into the entry
                          // that is erased.
                          const VoteCounts confirmed{state.upvotes, state.downvotes, state.score, state.userVote};
                          if (latest) model->voteRequest_.erase(pending);
                          auto& list = *model->communityStrands;
                          // Looked up again by slug: a page load may have replaced the list since
                          // the vote, so the earlier index may no longer fit.
                          auto it = std::find_if(list.begin(), list.end(),
                                                 [&](const SharedStrandInfo& s) { return s.slug == slug; });
                          if (it == list.end()) return;
                          const size_t at = size_t(it - list.begin());
                          // A success shows the service's counts. A failure of the last vote goes back
                          // to the counts the service last confirmed; a failure with a later vote
                          // under way leaves that vote's change.
                          if (ok || latest)
                              model->communityStrands.modify([&](auto& l) { setCounts(l[at], confirmed); });
                      });
}

void NodeEditorViewModel::shareStrand(const std::string& nodeId, const std::string& title,
                                      const std::string& description, const std::string& author,
                                      std::optional<std::vector<uint8_t>> previewPng) {
    shareInProgress.set(true);
    // Clears the previous outcome so that it does not stand beside the new attempt.
    shareResult.set(std::nullopt);
    std::weak_ptr<NodeEditorViewModel> self = weak();
    engine.shareStrand(nodeId, title, description, author, std::move(previewPng),
                       [self](VeloranEngine::TextResult result) {
                           auto model = self.lock();
                           if (!model || model->cleanedUp_) return;
                           // Goes off for success and failure alike, before the outcome is told
                           // apart.
                           model->shareInProgress.set(false);
                           if (auto* error = std::get_if<VeloranEngine::Error>(&result)) {
                               model->shareResult.set(ShareError{error->localizedDescription});
                               // Leaves the share sheet open and the sidebar unchanged after an
                               // error.
                               return;
                           }
                           model->shareResult.set(ShareSuccess{std::get<std::string>(result)});
                           // Requests page 1, which replaces the feed when it arrives, so the list
                           // is fetched anew after the share.
                           model->loadCommunityPage(1);
                           model->sidebarActiveTab.set(SidebarTab::strands);
                           model->strandViewMode.set(StrandViewMode::community);
                           model->showShareSheet.set(false);
                       });
}

// ---------------------------------------------------------------------------------------------
// Welcome screen, preview windows and clean-up

void NodeEditorViewModel::dismissWelcomeScreen() { showWelcomeScreen.set(false); }

void NodeEditorViewModel::openPreviewWindow(const std::string& nodeId) {
    const NodeModel* node = findNode(nodeId);
    // The window opens even if the model does not know the id; only its title falls back to
    // "Preview".
    PreviewWindowManager::shared().openPreviewWindow(nodeId, node ? node->name : "Preview");
    refreshOpenPreviewWindowIds();
}

void NodeEditorViewModel::closePreviewWindow(const std::string& nodeId) {
    PreviewWindowManager::shared().closePreviewWindow(nodeId);
    refreshOpenPreviewWindowIds();
}

void NodeEditorViewModel::cleanupOnQuit() {
    // Calls the engine directly instead of through run, because the flag set further down makes
    // waiting jobs skip their engine steps.
    for (const auto& id : *sharingTextureIds) engine.unregisterSharedTexture(id);
    sharingTextureIds.set({});
    TextureProvider::shared().clear();
    cancelTimer(nodeDownloadPollTimer);
    cancelTimer(stageRefreshTimer);
    cancelTimer(downloadPollTimer);
    // Removals still waiting for a fade to end are dropped, so none of these timers fires during
    // the shutdown.
    for (const auto& timer : deferredRemovals_) timer->cancel();
    deferredRemovals_.clear();
    // Jobs still waiting skip their engine steps; no completion changes the state any more.
    *cancelled_ = true;
    // Replies for the feed, votes and sharing, and the deferred removal timers, test this flag and
    // return before they touch the model.
    cleanedUp_ = true;
}
