// The community's part of the editor model: the feed of shared strands with its pages, sorting and
// votes, shared strands opened by link, and sharing a strand.
#include "app/client/EditorCommunity.h"

#include <algorithm>
#include <iostream>
#include <unordered_set>

#include "app/client/BackgroundWork.h"
#include "app/client/EditorServices.h"
#include "app/client/EditorBrowsers.h"
#include "app/client/EditorCanvas.h"
#include "app/client/EditorPanels.h"
#include "app/client/VeloranEngine.h"
#include "platform/net/HttpsClient.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/MainQueue.h"

namespace {
// Fetches the shared strands' feed, votes and shares through the engine client, and keeps what
// comes back in Published fields. Engine replies pass through the core's whileActive or
// whileAlive, so that a late one does not touch a model that is gone. Replies can also overtake
// each other: feed requests and votes are numbered from feedRequest_ and lastVote_, and a reply is
// weighed against the newest number. Preview pictures take another road, fetched on background
// threads and handed back through the main queue. Opening a strand loads its document in a worker
// job, syncs the graph, then asks the canvas for a fit.
constexpr int64_t FeedPageSize = 20;
}  // namespace

// The enum's value is the index into the labels, so their order must follow the declaration of
// CommunitySortOrder: mostViewed is 2 and gives "Most Viewed".
std::string EditorCommunity::rawValue(CommunitySortOrder order) {
    static constexpr std::array<const char*, 4> Labels = {"Newest", "Popular", "Most Viewed", "Top Rated"};
    return Labels[static_cast<size_t>(order)];
}

// Reads a label back by comparing it with rawValue of each order, so the two cannot drift apart.
// The match is exact: "Newest" gives newest, "newest" gives none.
std::optional<EditorCommunity::CommunitySortOrder> EditorCommunity::sortOrderFromRawValue(
    const std::string& raw) {
    for (auto order : allCommunitySortOrders)
        if (rawValue(order) == raw) return order;
    return std::nullopt;
}

std::string EditorCommunity::voterId() {
    auto& defaults = ui::UserDefaults::standard();
    std::string id = defaults.stringForKey("veloran_voter_id", "");
    // An empty stored text counts as no id, so a new one is made in its place.
    if (!id.empty()) return id;
    id = makeRandomUuid();
    defaults.setString("veloran_voter_id", id);
    return id;
}

void EditorCommunity::loadCommunityPage(int64_t page) {
    communityLoading.set(true);
    // The number is taken before the request goes out and is captured by value. If page 2 goes out
    // as request 5 and a refresh as request 6, the reply to 5 is dropped even when it comes last.
    const uint64_t request = ++feedRequest_;
    core_.engine.fetchStrandFeed(page, FeedPageSize, voterId(),
                           core_.whileActive([this, page, request](std::vector<SharedStrandInfo> entries, int64_t totalPages) {
                               // Only the newest request's reply counts.
                               if (request != feedRequest_) return;
                               // Cleared after the check above, so that an outdated reply does not
                               // end the loading state of the newer request, and before the check
                               // below, so that a failed page ends it too.
                               communityLoading.set(false);
                               // A failed page reports no pages: the feed and its paging stay.
                               if (totalPages < 1) return;
                               // Entries compare by slug alone: the first page is stored whole,
                               // so that fresh counts show.
                               if (page == 1)
                                   communityStrands.modify([&](auto& list) { list = std::move(entries); });
                               else
                                   communityStrands.modify([&](auto& list) {
                                       // A strand shows once, however the pages shifted meanwhile.
                                       std::unordered_set<std::string> known;
                                       // Seeded with the slugs already shown, then grown with each
                                       // new entry, so a repeat within the page is dropped as
                                       // well. A list of a, b and a page of b, c give a, b, c,
                                       // with b keeping the counts it had.
                                       for (const auto& s : list) known.insert(s.slug);
                                       for (auto& s : entries)
                                           if (known.insert(s.slug).second) list.push_back(std::move(s));
                                   });
                               // Moved on only by a page that arrived: when page 2 fails this
                               // stays 1, and loadNextCommunityPage asks for 2 again.
                               communityPage.set(page);
                               communityTotalPages.set(totalPages);
                           }));
}

void EditorCommunity::loadNextCommunityPage() {
    if (communityLoading.get()) return;
    loadCommunityPage(communityPage.get() + 1);
}

std::optional<std::string> EditorCommunity::communityWebUrl() const { return core_.engine.getCommunityWebUrl(); }

std::optional<std::string> EditorCommunity::strandLink(const std::string& webUrl, const std::string& slug) {
    if (!net::isValidSlug(slug)) return std::nullopt;
    return webUrl + "/strands/" + slug;
}

namespace {
// Feed preview pictures are fetched by a few threads of their own, one request each at a time.
BackgroundWork& previewFetches() {
    static BackgroundWork work("Preview fetches", 3);
    return work;
}

// The picture's bytes; none when the fetch failed or was asked to stop.
std::optional<std::string> fetchPicture(const std::string& address, const ThreadGroup::Stop& stop) {
    const auto url = net::parseHttpsUrl(address);
    if (!url) return std::nullopt;
    net::Request request;
    request.userAgent = "Veloran";
    request.limits = {.connect = std::chrono::seconds(10), .read = std::chrono::seconds(30),
                      .total = std::chrono::seconds(30), .maxBodyBytes = EditorCommunity::MaxPreviewBytes};
    // An error's body is not read; the transfer ends as soon as the stop is asked.
    request.onHead = [&stop](const net::Response& head) { return head.status == 200 && !stop.requested(); };
    // Both callbacks hold the stop by reference, which is sound because the response is returned
    // by net::send before this function ends.
    request.onProgress = [&stop](uint64_t, uint64_t) { return !stop.requested(); };
    net::Response response = net::send(*url, std::move(request));
    // The stop is looked at once more, since it may have been asked after the last progress call.
    if (!response.received || response.status != 200 || stop.requested()) return std::nullopt;
    return std::move(response.body);
}
}  // namespace

bool EditorCommunity::isFetchablePreviewUrl(const std::string& url) { return net::parseHttpsUrl(url).has_value(); }

void EditorCommunity::fetchPreviewImage(const std::string& url, PreviewBytes done) {
    // The job captures the check and the completion but not this object, which may be gone by the
    // time a thread gets to it. The check itself is called on the main thread, inside the posted
    // answer.
    previewFetches().add([active = core_.activeCheck(), url, done = std::move(done)](const ThreadGroup::Stop& stop) {
        auto bytes = fetchPicture(url, stop);
        stop.unlessRequested([&] {
            ui::MainQueue::shared().post([active, done, bytes = std::move(bytes)]() mutable {
                if (!done) return;
                // Answered in any case: without the model, as a failure.
                done(active() ? std::move(bytes) : std::nullopt);
            });
        });
    });
}

// Sorts a copy, so the feed keeps the order in which its pages arrived and the appending of later
// pages is not disturbed.
std::vector<SharedStrandInfo> EditorCommunity::sortedCommunityStrands() const {
    std::vector<SharedStrandInfo> sorted = *communityStrands;
    const auto order = communitySortOrder.get();
    // The larger value comes first. The sort is stable, so ties keep the feed's order: scores 3,
    // 5, 3 become 5, 3, 3 with the two threes as they stood.
    std::stable_sort(sorted.begin(), sorted.end(), [order](const SharedStrandInfo& a, const SharedStrandInfo& b) {
        switch (order) {
            case CommunitySortOrder::newest: return a.createdAt > b.createdAt;
            case CommunitySortOrder::popular: return a.opens > b.opens;
            case CommunitySortOrder::mostViewed: return a.views > b.views;
            case CommunitySortOrder::topRated: return a.score > b.score;
        }
        return false;
    });
    return sorted;
}

namespace {
// The vote fields of a strand, taken and put back together so that the totals, the score and the
// user's own vote stay in step.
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
    // Only "up" and "down" are votes that can be taken back; an absent vote or another text counts
    // as none held.
    const std::string old = before.userVote && (*before.userVote == "up" || *before.userVote == "down")
                                ? *before.userVote
                                : std::string();
    VoteCounts after = before;
    // A down vote moves the score the other way: adding one lowers it by 1, removing one raises it
    // by 1.
    auto count = [&](const std::string& v, int64_t delta) {
        (v == "up" ? after.upvotes : after.downvotes) += delta;
        after.score += v == "up" ? delta : -delta;
    };
    // The old vote goes first, whichever button was pressed. With 5 up, 2 down, score 3 and "up"
    // held, this leaves 4, 2 and 2; pressing "down" then gives 4, 3 and 1, while pressing "up"
    // again stops at 4, 2 and 2 with no vote.
    if (!old.empty()) count(old, -1);
    if (old == vote) {
        after.userVote.reset();
    } else {
        count(vote, +1);
        after.userVote = vote;
    }
    return after;
}
}  // namespace

void EditorCommunity::voteOnStrand(const std::string& slug, const std::string& vote) {
    if (vote != "up" && vote != "down") return;
    auto entry = std::find_if(communityStrands->begin(), communityStrands->end(),
                              [&](const SharedStrandInfo& s) { return s.slug == slug; });
    if (entry == communityStrands->end()) return;
    const size_t index = size_t(entry - communityStrands->begin());
    const VoteCounts before = countsOf(*entry);
    const VoteCounts after = afterVote(before, vote);
    // Shown at once, ahead of the reply, which later confirms or undoes it.
    communityStrands.modify([&](auto& list) { setCounts(list[index], after); });

    // The counts last confirmed, kept while votes on the strand are under way.
    const uint64_t request = ++lastVote_;
    auto pending = voteRequest_.find(slug);
    // Only the first vote in flight records the counts shown before it. A second press finds the
    // entry and leaves it alone, because by then the counts shown include a change not yet
    // confirmed.
    if (pending == voteRequest_.end()) pending = voteRequest_.emplace(slug, PendingVote{0, before.upvotes,
                                                                                before.downvotes, before.score,
                                                                                before.userVote}).first;
    pending->second.latest = request;
    // What is sent is the state the vote ends in, not the button pressed: a withdrawn vote goes
    // out as "none".
    core_.engine.voteStrand(slug, voterId(), after.userVote.value_or("none"),
                      core_.whileActive([this, slug, request](bool ok, int64_t up, int64_t down, int64_t score,
                                                              std::optional<std::string> userVote) {
                          auto pending = voteRequest_.find(slug);
                          // The reply to the latest vote removes the entry, so an earlier vote's
                          // reply that comes after it may find nothing left to settle.
                          if (pending == voteRequest_.end()) return;
                          PendingVote& state = pending->second;
                          // A success becomes the new confirmed state, while the number of the
                          // latest vote is kept. A failure leaves the confirmed counts as they
                          // were.
                          if (ok) state = {state.latest, up, down, score, userVote};
                          const bool latest = state.latest == request;
                          // Copied out before the erase below, which would leave the reference to
                          // the entry dangling.
                          const VoteCounts confirmed{state.upvotes, state.downvotes, state.score, state.userVote};
                          if (latest) voteRequest_.erase(pending);
                          auto& list = *communityStrands;
                          // Looked up afresh, since the feed may have been reloaded while the vote
                          // was under way and the old index may name another strand.
                          auto it = std::find_if(list.begin(), list.end(),
                                                 [&](const SharedStrandInfo& s) { return s.slug == slug; });
                          if (it == list.end()) return;
                          const size_t at = size_t(it - list.begin());
                          // A success shows the service's counts. A failure of the last vote goes back
                          // to the counts the service last confirmed; a failure with a later vote
                          // under way leaves that vote's change.
                          if (ok || latest)
                              communityStrands.modify([&](auto& l) { setCounts(l[at], confirmed); });
                      }));
}

void EditorCommunity::shareStrand(const std::string& nodeId, const std::string& title,
                                      const std::string& description, const std::string& author,
                                      std::optional<std::vector<uint8_t>> previewPng) {
    shareInProgress.set(true);
    // An earlier share's outcome is cleared so that it does not stand as the result of this one.
    shareResult.set(std::nullopt);
    core_.engine.shareStrand(nodeId, title, description, author, std::move(previewPng),
                       core_.whileActive([this](VeloranEngine::TextResult result) {
                           shareInProgress.set(false);
                           if (auto* error = std::get_if<VeloranEngine::Error>(&result)) {
                               // On an error the share sheet is left as it is and the feed is not
                               // reloaded.
                               shareResult.set(ShareError{error->localizedDescription});
                               return;
                           }
                           shareResult.set(ShareSuccess{std::get<std::string>(result)});
                           // Page 1 replaces the whole list, so any further pages loaded before
                           // are dropped from it.
                           loadCommunityPage(1);
                           browsers_.sidebarActiveTab.set(EditorBrowsers::SidebarTab::strands);
                           strandViewMode.set(StrandViewMode::community);
                           showShareSheet.set(false);
                       }));
}

void EditorCommunity::openSharedStrand(const std::string& slug) {
    // The reply is let through even after a clean-up, as long as the model lives; a load it then
    // asks for is skipped by the core.
    core_.engine.fetchSharedStrand(slug, core_.whileAlive([this](VeloranEngine::TextResult result) {
        if (auto* json = std::get_if<std::string>(&result))
            sharedStrandArrived(true, *json);
        else
            sharedStrandArrived(false, std::get<VeloranEngine::Error>(result).localizedDescription);
    }));
}

void EditorCommunity::sharedStrandArrived(bool ok, const std::string& jsonOrError) {
    // A link handed over from the desktop that brings nothing is said in the window, not only in
    // the log: the user clicked it elsewhere and is looking here.
    if (!ok) {
        std::cout << "Failed to load shared strand: " << jsonOrError << std::endl;
        panels_.showToast("Could not open the shared strand: " + jsonOrError, SharedStrandToastSeconds);
        return;
    }
    // The list of ids is also empty when the job did not run, so that case ends in the toast too.
    core_.run<std::vector<std::string>>([jsonOrError](VeloranEngine& e) { return e.loadStrandFromJson(jsonOrError); },
                                  [this](std::vector<std::string> ids) {
                                      // Its nodes keep their stored places: the view is fitted to them.
                                      if (!ids.empty())
                                          core_.syncFromEngine([this, ids = std::move(ids)] {
                                              // Asked for only after the sync, because a fit to
                                              // nodes the graph does not hold yet would show every
                                              // node instead.
                                              canvas_.requestZoomToFit(ids);
                                          });
                                      else
                                          panels_.showToast("Could not open the shared strand: it holds no node Veloran "
                                                          "can load",
                                                          SharedStrandToastSeconds);
                                  });
}
