#pragma once
// The community side of the Strands tab: the feed of shared strands, page by page, sorted here
// (Newest, Popular, Most Viewed, Top Rated), with the count, the sort menu, a refresh, "Load More"
// while pages remain (ignored while a page loads), a loading row and an empty state. Each strand
// is a CommunityStrandTileView: its preview picture (fetched over HTTPS and decoded off the main
// thread; a placeholder otherwise), title, author and votes. A click on the picture or the title
// opens the strand; dragging them offers "shared_strand:" and the slug; the context menu copies
// the strand's web link (disabled while no community web address is configured).
#include <optional>
#include <string>

#include "app/client/Mirrors.h"
#include "app/client/View.h"

class EditorCommunity;

namespace communitytile {
// The symbol and the colour role of a vote button for the user's vote.
struct VoteLook {
    const char* symbol;
    enum class Ink { green, red, secondary } ink;
};
VoteLook upLook(const std::optional<std::string>& userVote);
VoteLook downLook(const std::optional<std::string>& userVote);
std::string dragPayload(const SharedStrandInfo& strand);
// The preview's state: none (no fetchable address), loading, shown or failed.
enum class Preview { placeholder, loading, picture };
float heightFor(const SharedStrandInfo& strand);
// Draws the tile at the cursor, `width` wide.
void draw(ViewContext& context, const SharedStrandInfo& strand, float width);
}  // namespace communitytile

class CommunityStrandListView {
public:
    // What the body shows.
    enum class Body { emptyState, list };
    static Body body(const EditorCommunity& community);
    static bool showsLoadMore(const EditorCommunity& community);
    static std::string countText(const EditorCommunity& community);

    void draw(ui::Rect area, ViewContext& context);
    std::optional<float> scrollTo;

private:
    bool appeared_ = false;
};
