#pragma once
// The sheet in which the user publishes a strand: shown over the editor, modal, while the model's
// showShareSheet is set, and made anew at each showing. It takes a still of the node's full
// picture as the preview (one not there yet, or drawn reduced, is looked for again while the
// sheet shows, a tenth of a second apart), fills the title with the node's name and the author
// with the last author used ("veloran_share_author"), and sends title, description, author and the
// preview as a PNG through the model; it shows the upload, the error, or the success with the
// strand's web link and "Copy Link" (no link and no copy while no community web address is
// configured). Cancel (Escape) and Done (Return) close it; Share (Return) is enabled while the
// title is not empty and no upload is under way.
#include <optional>
#include <string>
#include <vector>

#include "app/client/TextureProvider.h"
#include "app/client/View.h"
#include "app/client/StillTexture.h"

class EditorCommunity;

class ShareStrandSheet : public View {
public:
    static constexpr const char* AuthorKey = "veloran_share_author";

    enum class State { editing, uploading, failed, shared };
    static State state(const EditorCommunity& community);
    bool canShare(const EditorCommunity& community) const;
    // What appearing does: the still, the title, the last author, no result.
    void appear(ViewContext& context);
    void share(ViewContext& context);
    void close(ViewContext& context);
    // The PNG sent with the strand (none without a still).
    std::optional<std::vector<uint8_t>> previewPng() const;
    std::optional<std::string> link(const EditorCommunity& community) const;

    void draw(ui::Rect area, ViewContext& context) override;

    std::string title, description, author;
    std::optional<TextureProvider::Image> previewImage;

private:
    // Takes the node's picture as the preview; none yet asks for another frame.
    void takePreview(ViewContext& context);

    bool appeared_ = false;
    std::optional<StillTexture> still_;
};
