/*
 * Decides which parameters a stage strip shows, turns a dropped strip into a reordering of the
 * chain, draws the square solo and bypass buttons, and keeps a small square GL copy of each node's
 * picture. A drop runs from the payload text through draggedId and move to EditorStage::moveStrip.
 * The stills follow a cycle of asking and copying: refresh asks the texture provider for pictures,
 * take blits what has come into textures held here, and still hands out their names. take depends
 * on refresh, which prepares the two frame buffers and restores the caller's bindings afterwards.
 */
#include "app/stage/ChannelStrip.h"

#include <GL/glew.h>

#include <algorithm>
#include <unordered_set>

#include "app/client/EditorStage.h"
#include "app/client/TextureProvider.h"
#include "app/design/DSSupport.h"
#include "app/stage/StageStyle.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/UiGlTurn.h"
#include "platform/ui/Draw.h"
#include "platform/ui/FrameRequests.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Window.h"

// ---------------------------------------------------------------------------------------------
// Queries

std::vector<ParameterInfo> ChannelStripView::visibleParams(const ChainStrip& strip, bool showAll) {
    std::vector<ParameterInfo> shown;
    // The hidden parameters are dropped from both lists, so a favourite that is hidden from the
    // node stays out too.
    for (const auto& p : showAll ? strip.allParams : strip.favoriteParams)
        if (!p.hiddenFromNode) shown.push_back(p);
    return shown;
}

const char* ChannelStripView::kindText(const NodeModel& node) { return node.isSource() ? "Source" : "Effect"; }

bool ChannelStripView::showsNoFavorites(const ChainStrip& strip, bool showAll) {
    // With showAll on, a strip without parameters gives false, so the message is tied to the
    // favourites view.
    return !showAll && visibleParams(strip, showAll).empty();
}

std::optional<std::string> StripDropDelegate::draggedId(const std::string& text) {
    static const std::string prefix = "strip:";
    // A text shorter than the prefix compares unequal as well and ends here. "strip:n7" gives
    // "n7"; "strip:" alone gives an empty id, which must then match a strip in move.
    if (text.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    return text.substr(prefix.size());
}

std::optional<std::pair<size_t, size_t>> StripDropDelegate::move(const std::vector<ChainStrip>& strips,
                                                                 const std::string& id, size_t target) {
    const auto found = std::find_if(strips.begin(), strips.end(), [&](const ChainStrip& s) { return s.id() == id; });
    if (found == strips.end()) return std::nullopt;
    const size_t from = size_t(found - strips.begin());
    // The second number counts places before the strip is taken out. In A B C D, dropping A (0)
    // onto C (2) gives (0, 3) and so B C A D; dropping D (3) onto B (1) gives (3, 1) and so A D B
    // C.
    if (from == target) return std::nullopt;
    // Onto a row below, the strip lands just after it.
    return std::make_pair(from, from < target ? target + 1 : target);
}

bool StripDropDelegate::performDrop(EditorStage& stage, const std::string& text, size_t targetIndex) {
    const auto id = draggedId(text);
    if (!id) return false;
    // The source is looked up by id at the time of the drop, so a strip whose row changed during
    // the drag is still found.
    const auto step = move(*stage.orderedChainStrips, *id, targetIndex);
    if (!step) return false;
    stage.moveStrip({step->first}, step->second);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The solo and bypass buttons

bool stageButton(const ThemeManager& theme, const std::string& id, const char* title, bool active,
                 const Color& activeColor, const std::string& help) {
    constexpr float Side = 28;
    const ColorTokens& colors = theme.colors();
    const ImVec2 min = ImGui::GetCursorScreenPos(), max(min.x + Side, min.y + Side);
    bool hovered = false, held = false;
    // The hit test comes before the drawing because `held` sets the opacity of this same frame.
    const bool clicked = ds::hitArea(id.c_str(), min, max, true, &hovered, &held);
    ImDrawList* list = ImGui::GetWindowDrawList();
    // Everything drawn until group.end fades as one, to 0.7 while the button is held.
    ui::draw::Group group(list);
    ui::draw::fillRoundedRect(list, min, max, 6, ds::u32(active ? activeColor : colors.surface));
    ui::draw::strokeRoundedRectInside(list, min, max, 6, ds::u32(active ? activeColor : colors.border), 1);
    ImFont* font = ds::font(Font::mono(12, FontWeight::bold));
    const ImVec2 size = ds::textSize(font, title);
    ds::drawText(list, font, ImVec2(min.x + (Side - size.x) / 2, min.y + (Side - size.y) / 2),
                 ds::u32(active ? Color::black() : colors.textPrimary), title);
    group.end(held ? 0.7f : 1.f, 1.f, min);
    ui::draw::tooltip(help);
    ui::setNextControlId(id);
    ds::recordControl(min, max, title, true, active);
    // Puts the cursor back and claims the full square, so the layout goes on from a 28 x 28 item
    // wherever the drawing left the cursor.
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(ImVec2(Side, Side));
    return clicked;
}

// ---------------------------------------------------------------------------------------------
// Stills

StripStills::StripStills() = default;

StripStills::~StripStills() {
    // GL objects of another (or no) current context are left to it.
    if (!context_ || ui::currentGlContext() != context_) return;
    ui::GlTurn turn;
    for (auto& [id, still] : stills_)
        if (still.texture) glDeleteTextures(1, &still.texture);
    if (readFbo_) glDeleteFramebuffers(1, &readFbo_);
    if (drawFbo_) glDeleteFramebuffers(1, &drawFbo_);
}

bool StripStills::take(const std::string& id, Still& still, TextureProvider& textures) {
    // The width follows the last picture's proportions, so the height alone covers the square: at
    // 16:9 this asks for about 227.6 x 128.
    const auto picture = textures.texture(id, float(Side) * still.aspect, float(Side), false, PictureNeed::inTurn);
    if (!picture || picture->width < 1 || picture->height < 1) return false;
    // The storage is made with the first picture and reused later, so the texture name handed out
    // by still() stays the same from one take to the next.
    if (!still.texture) {
        glGenTextures(1, &still.texture);
        glBindTexture(GL_TEXTURE_2D, still.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Side, Side, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The texture has no mipmaps, and GL's default minifying filter needs them: without this
        // line it would be incomplete and could not be sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    // The middle square of the picture (filling the still, keeping the proportions).
    const int w = picture->width, h = picture->height, side = std::min(w, h);
    // For a 1920 x 1080 picture the side is 1080, x0 is 420 and y0 is 0: the left and right edges
    // are cut equally.
    const int x0 = (w - side) / 2, y0 = (h - side) / 2;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture->name, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, still.texture, 0);
    glBlitFramebuffer(x0, y0, x0 + side, y0 + side, 0, 0, Side, Side, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // Detached again so that the frame buffers keep no hold on textures that are deleted later.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    still.filled = true;
    // Kept for the next request, which derives its width from it.
    still.aspect = float(w) / float(h);
    ++taken_;
    return true;
}

std::optional<unsigned int> StripStills::still(const std::string& nodeId) const {
    auto it = stills_.find(nodeId);
    // refresh makes an entry before there is a picture, so finding the id is not enough: `filled`
    // tells whether pixels were copied.
    if (it == stills_.end() || !it->second.filled) return std::nullopt;
    return it->second.texture;
}

void StripStills::refresh(const std::vector<ChainStrip>& strips, uint64_t revision, TextureProvider& textures) {
    // Asked again with each new revision and at least every AskSeconds: the strips' rebuilds wait
    // for reads of every node's parameters, which a busy engine slows.
    const double now = ui::UiClock::now();
    const bool moved = revision_ != revision || !askedAt_ || now - *askedAt_ >= AskSeconds;
    // Between asks, the work goes on as long as some still is pending.
    if (!moved && pending_ == 0) return;
    revision_ = revision;
    if (moved) askedAt_ = now;
    // Counted afresh in the loop below.
    pending_ = 0;
    const void* context = ui::currentGlContext();
    if (!context) return;
    if (context_ != context) {
        // Frame buffers belong to one context; new ones for this one.
        readFbo_ = drawFbo_ = 0;
        context_ = context;
    }
    if (!readFbo_) glGenFramebuffers(1, &readFbo_);
    if (!drawFbo_) glGenFramebuffers(1, &drawFbo_);
    std::unordered_set<std::string> present;
    // take binds its own frame buffers; the caller's are saved here and bound again after the
    // loop, so that its drawing goes on where it was going.
    GLint previousRead = 0, previousDraw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    for (const ChainStrip& strip : strips) {
        const std::string& id = strip.id();
        present.insert(id);
        Still& still = stills_[id];
        // Drawn tall enough for the still's square.
        if (moved) {
            textures.ask(id, float(Side) * still.aspect, float(Side), PictureNeed::inTurn);
            still.pending = true;
        }
        if (!still.pending) continue;
        const bool waiting = textures.askState(id) == TextureProvider::Ask::waiting;
        // While the engine has yet to draw, a filled still keeps its old picture and an empty one
        // takes whatever there is. Once the wait is over, both take the new picture.
        if (!(waiting && still.filled)) take(id, still, textures);
        // A take that found no picture leaves an empty still pending, so the next refresh tries
        // again.
        still.pending = waiting || !still.filled;
        pending_ += still.pending;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previousDraw));
    // A window with nothing else to draw looks again for the pictures asked for, and asks anew.
    if (!strips.empty())
        ui::requestFrameAfter(pending_ ? TextureProvider::MissingRetrySeconds : AskSeconds - (now - *askedAt_));
    // Drops the stills of nodes that have no strip now. erase returns the next entry, which is why
    // the loop header does not advance.
    for (auto it = stills_.begin(); it != stills_.end();) {
        if (present.count(it->first)) {
            ++it;
            continue;
        }
        if (it->second.texture) glDeleteTextures(1, &it->second.texture);
        it = stills_.erase(it);
    }
}
