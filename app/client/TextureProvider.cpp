/*
 * Hands the engine's shared pictures to the views as GL textures and tells the engine which
 * pictures are looked at, and how large. While a window builds its frame, looks and watches gather
 * under its GL context and the reads stay open. Once the frame is rendered, the reads end and
 * frameRendered() merges the looks of the showing windows with the pending asks into one list for
 * the engine. A picture that drops out of that list leaves the cache, with a reduced still kept in
 * its place. Watches let picturesShared() wake only windows whose pictures changed.
 */
#include "app/client/TextureProvider.h"

#include "platform/kit/ofGLRenderer.h"  // GLEW

#include "platform/kit/GlTurn.h"

#include <imgui.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "app/client/VeloranEngine.h"
#include "platform/ui/Draw.h"
#include "platform/ui/FrameRequests.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"

// A read left open until the window's frame is rendered. It holds the surface, so the surface
// outlives its removal from cache_ until endRead() gets back the very frame that beginRead()
// filled.
struct TextureProvider::Read {
    std::shared_ptr<SharedSurface> surface;
    VLRSharedFrame frame{};
};

TextureProvider& TextureProvider::shared() {
    // Held by a plain pointer and so not destroyed at exit; the two handlers below capture that
    // pointer and rely on it.
    static TextureProvider* const provider = [] {
        auto* p = new TextureProvider(VeloranEngine::shared());
        ui::UiWindow::addRenderedHook([p] {
            // The frame's own reads end first, since frameRendered() may read the same surfaces
            // again to copy stills.
            p->endReads();
            p->frameRendered();
        });
        VeloranEngine::shared().setPicturesSharedHandler([p] { p->picturesShared(); });
        return p;
    }();
    return *provider;
}

TextureProvider::TextureProvider(VeloranEngine& engine) : engine_(engine) {}

TextureProvider::~TextureProvider() {
    endReads();
    clear();
    // clear() only queues the stills' names; deleting them is GL work and needs a current context.
    if (ui::currentGlContext()) deleteDoomedStills();
}

uint64_t TextureProvider::cachedGeneration(const std::string& id) const {
    auto it = cache_.find(id);
    return it == cache_.end() ? 0 : it->second->generation();
}

std::shared_ptr<SharedSurface> TextureProvider::surfaceFor(const std::string& id) {
    auto current = engine_.getSharedTextureSurface(id);
    if (!current) {
        cache_.erase(id);
        return nullptr;
    }
    auto cached = cache_.find(id);
    if (cached != cache_.end() && cached->second->generation() == current->generation()) return cached->second;
    // A surface without a size yet is neither handed out nor cached. An older entry stays in the
    // cache meanwhile, but its generation no longer matches, so it is not returned either.
    if (engine_.getSharedTextureWidth(id) < 1 || engine_.getSharedTextureHeight(id) < 1) return nullptr;
    cache_[id] = current;
    return current;
}

std::optional<TextureProvider::Texture> TextureProvider::texture(const std::string& id, float width, float height,
                                                                 bool mayWait, PictureNeed need) {
    // Noted before the surface is looked up, so that the engine also hears of a picture it does
    // not share yet.
    noteLook(id, width, height, mayWait, need);
    auto surface = surfaceFor(id);
    auto live = read(surface);
    // With nothing live the watch holds no surface, generation 0 and serial -1, and moved()
    // compares a picture that arrives later with these.
    watch({id, live ? surface : nullptr, live ? live->generation : 0, live ? live->frameSerial : -1});
    if (live) {
        dropStill(id);
        return live;
    }
    // Let go while nobody showed it: its last picture until the engine shares it again.
    auto still = stills_.find(id);
    if (still != stills_.end()) return still->second;
    return std::nullopt;
}

std::shared_ptr<SharedSurface> TextureProvider::surface(const std::string& id) {
    noteLook(id, 0, 0);
    return surfaceFor(id);
}

// Merges two looks at one picture into one that serves both: 200 by 100 and 100 by 300 make 200 by
// 300, and 0 by 0, which stands for full size, wins over any size. The result may wait only if
// both may, and takes the more urgent need, which is the lesser value of PictureNeed.
void TextureProvider::Look::widen(const Look& other) {
    const bool full = (width == 0 && height == 0) || (other.width == 0 && other.height == 0);
    width = full ? 0 : std::max(width, other.width);
    height = full ? 0 : std::max(height, other.height);
    waits = waits && other.waits;
    need = std::min(need, other.need);
}

void TextureProvider::noteLook(const std::string& id, float width, float height, bool mayWait, PictureNeed need) {
    const void* window = ui::currentGlContext();
    if (!window) return;  // outside a window's frame nothing is shown
    const float scale = ImGui::GetCurrentContext() ? ImGui::GetIO().DisplayFramebufferScale.x : 1.f;
    // Points become framebuffer pixels, rounded up: 100 points at a scale of 1.5 are 150 pixels. A
    // tiny size is kept at 1, because 0 would mean full size.
    const auto pixels = [scale](float points) { return points > 0 ? std::max(1, int(std::ceil(points * scale))) : 0; };
    Look look{pixels(width), pixels(height), mayWait, need};
    if (look.width == 0 || look.height == 0) look = {0, 0, mayWait, need};
    auto [it, fresh] = building_[window].try_emplace(id, look);
    if (!fresh) it->second.widen(look);
}

// Runs for the window whose context is current. The other windows keep the looks and watches of
// their own last frames, so the list for the engine covers them all and not just the window that
// drew.
void TextureProvider::frameRendered() {
    const void* window = ui::currentGlContext();
    if (!window) return;
    auto built = building_.find(window);
    if (built == building_.end()) {
        // A frame that looked at nothing leaves no entry in building_; the looks of the frame
        // before must go too.
        shown_.erase(window);
    } else {
        shown_[window] = std::move(built->second);
        building_.erase(built);
    }
    // The index makes an empty list when nothing was watched, which replaces the old watches.
    watches_[window] = std::move(watchesBuilt_[window]);
    watchesBuilt_.erase(window);
    // A window closed, hidden or minimised shows nothing any more.
    std::unordered_set<const void*> open{window};
    for (const auto& other : ui::UiApp::shared().windows())
        if (other->showing()) open.insert(other->glContext());
    std::erase_if(shown_, [&](const auto& entry) { return !open.count(entry.first); });
    std::erase_if(watches_, [&](const auto& entry) { return !open.count(entry.first); });

    Looks all;
    for (const auto& [owner, looks] : shown_)
        for (const auto& [id, look] : looks) {
            auto [it, fresh] = all.try_emplace(id, look);
            if (!fresh) it->second.widen(look);
        }
    // An answered ask keeps its look until its asker has looked again (it may come long after the
    // engine drew for it), or until its asker is taken as gone.
    const double now = ui::UiClock::now();
    for (auto& [id, asked] : asked_) {
        if (answered(asked)) {
            // The time runs from the first frame that finds the ask answered, not from the tick
            // that answered it.
            if (!asked.answeredAt) asked.answeredAt = now;
            if (asked.seen || now - *asked.answeredAt >= AnsweredKeptSeconds) continue;
        }
        auto [it, fresh] = all.try_emplace(id, asked.look);
        if (!fresh) it->second.widen(asked.look);
    }
    // Comes before the telling for two reasons: it needs told_ as the engine last heard it, to
    // know what was on show, and it copies the stills before the engine hears that their pictures
    // are no longer wanted.
    releaseUnshown(all);
    // By now the frame that may have drawn these textures is rendered, and a context is current.
    deleteDoomedStills();
    // The engine is told only of changes; the first time told_ is empty, so even an empty list is
    // sent.
    if (!told_ || *told_ != all) {
        std::vector<VeloranEngine::TextureLook> list;
        list.reserve(all.size());
        for (const auto& [id, look] : all) list.push_back({id, look.width, look.height, look.waits, look.need});
        engine_.setShownTextures(list);
        told_ = std::move(all);
    }
    // Counted from after the telling: a tick that ends meanwhile counts for nothing.
    const uint64_t toldAt = engine_.getSharedTexturePublishCount();
    // Only asks that are new, restarted or widened lack a count here. They cannot be answered
    // without one, so their looks were in the list above.
    for (auto& [id, asked] : asked_)
        if (!asked.toldAt) asked.toldAt = toldAt;
}

bool TextureProvider::answered(const Asked& asked) const {
    // An ask told at a count of 40 is answered once the count reaches 40 + AskTicks, and not at
    // all before the engine has been told of it.
    return asked.toldAt && engine_.getSharedTexturePublishCount() >= *asked.toldAt + AskTicks;
}

// Requests a picture without drawing it. Unlike noteLook() it needs no window's frame; the look
// joins the engine's list at the next frameRendered().
void TextureProvider::ask(const std::string& id, float width, float height, PictureNeed need) {
    const float scale = ImGui::GetCurrentContext() ? ImGui::GetIO().DisplayFramebufferScale.x : 1.f;
    const auto pixels = [scale](float points) { return points > 0 ? std::max(1, int(std::ceil(points * scale))) : 0; };
    Look look{pixels(width), pixels(height), false, need};
    if (look.width == 0 || look.height == 0) look = Look{0, 0, false, need};
    auto [it, fresh] = asked_.try_emplace(id, Asked{look});
    if (fresh) return;
    Asked& asked = it->second;
    // An answered ask starts over with the new look alone: its count, its answer time and its seen
    // mark are all dropped.
    if (answered(asked)) {
        asked = Asked{look};
        return;
    }
    // A look widened counts from when the engine is told of it.
    const Look before = asked.look;
    asked.look.widen(look);
    // An unchanged look keeps its count, so a caller that asks again and again does not put off
    // its own answer.
    if (!(asked.look == before)) asked.toldAt.reset();
}

TextureProvider::Ask TextureProvider::askState(const std::string& id) const {
    const auto it = asked_.find(id);
    if (it == asked_.end()) return Ask::none;
    if (!answered(it->second)) return Ask::waiting;
    // Seeing the answer lets frameRendered() drop the look. The entry itself stays until
    // snapshot(), evict() or clear() erases it or ask() restarts it.
    it->second.seen = true;
    return Ask::answered;
}

// Opens a read and leaves it open in openReads_, so the texture can be drawn until endReads() runs
// after the frame. The version noted for the renderer joins generation and serial: 3 and 9 give (3
// << 32) ^ 10, so a change in either counts as a new picture.
std::optional<TextureProvider::Texture> TextureProvider::read(const std::shared_ptr<SharedSurface>& surface) {
    if (!surface) return std::nullopt;
    auto read = std::make_unique<Read>();
    read->surface = surface;
    if (!surface->beginRead(read->frame)) return std::nullopt;
    const Texture texture{read->frame.texture, read->frame.width, read->frame.height, read->frame.generation,
                          read->frame.frameSerial};
    openReads_.push_back(std::move(read));
    // The window's frame draws it again only where its picture is a new one.
    ui::Renderer::noteFrameTexture(texture.name, (texture.generation << 32) ^ uint64_t(texture.frameSerial + 1));
    return texture;
}

// For a surface the caller already holds. No look is noted, so this does not tell the engine that
// the picture is wanted, and no still steps in when the read fails.
std::optional<TextureProvider::Texture> TextureProvider::texture(const std::shared_ptr<SharedSurface>& surface) {
    auto found = read(surface);
    if (surface) watch({{}, surface, surface->generation(), found ? found->frameSerial : -1});
    return found;
}

void TextureProvider::watch(Watch watch) {
    // Only a window's frame draws, and what lies under a cover waits for it to go.
    const void* window = ui::currentGlContext();
    if (!window || !ui::UiWindow::drawing() || ui::underCover()) return;
    // Gathered apart from watches_, which goes on describing the last rendered frame until
    // frameRendered() replaces it.
    watchesBuilt_[window].push_back(std::move(watch));
}

bool TextureProvider::moved(const Watch& watch) {
    std::shared_ptr<SharedSurface> now = watch.surface;
    // The engine may have replaced the surface behind an id, so it is looked up afresh. A watch
    // without an id always has a surface, as texture() adds none for null.
    if (!watch.id.empty()) {
        now = engine_.getSharedTextureSurface(watch.id);
        if (!now) return watch.surface != nullptr;  // gone: its still shows
    }
    // A watch on generation 4 and serial 12 has moved at serial 13, and also at generation 5
    // whatever the serial.
    return now->generation() != watch.generation || now->frontSerial() != watch.serial;
}

void TextureProvider::picturesShared() {
    for (const auto& [context, watches] : watches_) {
        ui::UiWindow* window = ui::UiWindow::forContext(context);
        // A window that is due a frame anyway will read the new pictures then.
        if (!window || window->needsFrame(ui::UiClock::now())) continue;
        for (const Watch& watch : watches)
            if (moved(watch)) {
                window->requestFrameAt(ui::UiClock::now());
                // One changed picture is enough, since the frame draws them all.
                break;
            }
    }
}

// Tells whether waiting makes sense: an ask ages only by the ticks the engine publishes, so it
// must be pending and the engine running.
bool TextureProvider::snapshotMayCome(const std::string& id) const {
    return engine_.isRunning() && askState(id) == Ask::waiting;
}

// Made to be called until a picture comes. Each call before the answer makes or renews the ask,
// and hands out the full picture as soon as there is one. After the answer, a missing surface ends
// the ask, and a further call would begin a new one.
std::optional<TextureProvider::Image> TextureProvider::snapshot(const std::string& id) {
    // Answered, the engine drew the full picture for this look, and it is there now or none comes.
    const bool last = askState(id) == Ask::answered;
    if (!last) ask(id);
    // A picture drawn reduced is never handed out: the reader waits for the full one.
    auto surface = engine_.getWholeSharedTextureSurface(id);
    if (!surface) {
        if (last) asked_.erase(id);
        return std::nullopt;
    }
    auto image = readBack(*surface);
    // A failed read keeps the ask, so the next call can try again.
    if (image) asked_.erase(id);
    return image;
}

// Takes the picture as it is shared at this moment, reduced or not, and asks the engine for
// nothing.
std::optional<TextureProvider::Image> TextureProvider::picture(const std::string& id) {
    const auto surface = engine_.getSharedTextureSurface(id);
    return surface ? readBack(*surface) : std::nullopt;
}

// Copies a surface into memory. glReadPixels reads from a framebuffer, not a texture, so the
// texture is attached to one made for the purpose, and the earlier binding is put back afterwards.
std::optional<TextureProvider::Image> TextureProvider::readBack(SharedSurface& surface) {
    ofkit::GlTurn turn;
    VLRSharedFrame frame{};
    if (!surface.beginRead(frame)) return std::nullopt;
    std::optional<Image> image;
    // A picture without a size skips the copy but still reaches endRead() below, as every read
    // that began must.
    if (frame.width >= 1 && frame.height >= 1) {
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frame.texture, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            // Widened to size_t before multiplying, so a large picture's byte count does not
            // overflow int. 1920 by 1080 takes 8,294,400 bytes.
            Image copy{frame.width, frame.height, std::vector<uint8_t>(size_t(frame.width) * frame.height * 4)};
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            // Row 0 of the surface is the picture's top row, and so the image's first.
            glReadPixels(0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, copy.rgba.data());
            image = std::move(copy);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
        glDeleteFramebuffers(1, &fbo);
    }
    surface.endRead(frame);
    return image;
}

void TextureProvider::releaseUnshown(const Looks& shown) {
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (shown.count(it->first)) {
            ++it;
            continue;
        }
        // Only a picture some window showed is kept (not one read for a screenshot).
        if (told_ && told_->count(it->first)) {
            // The old still goes first, because emplace() would not replace it and the new texture
            // would have no owner.
            dropStill(it->first);
            if (auto still = copyStill(*it->second)) stills_.emplace(it->first, *still);
        }
        it = cache_.erase(it);
    }
}

// Draws the surface into a small texture of its own, which the caller then owns by name. The
// picture is only ever shrunk: one of twice StillSide by 10 pixels becomes StillSide by 5, and a
// very thin one keeps at least 1 pixel on each side.
std::optional<TextureProvider::Texture> TextureProvider::copyStill(SharedSurface& surface) {
    ofkit::GlTurn turn;
    VLRSharedFrame frame{};
    if (!surface.beginRead(frame)) return std::nullopt;
    std::optional<Texture> still;
    // A negative serial counts as no picture, and nothing is copied.
    if (frame.frameSerial >= 0 && frame.width >= 1 && frame.height >= 1) {
        const double scale = std::min(1.0, double(StillSide) / double(std::max(frame.width, frame.height)));
        const int width = std::max(1, int(std::lround(frame.width * scale)));
        const int height = std::max(1, int(std::lround(frame.height * scale)));
        GLint texture = 0, read = 0, draw = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        GLuint name = 0, fbos[2] = {0, 0};
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Only reserves the storage; the blit fills it.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(2, fbos);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbos[0]);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frame.texture, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbos[1]);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        // A blit obeys the scissor test, and a box left by earlier drawing would cut the still. It
        // is switched on again below if it was on.
        glDisable(GL_SCISSOR_TEST);
        if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
            glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            // Row for row, so the still's first row is the picture's top one, as the surface's.
            glBlitFramebuffer(0, 0, frame.width, frame.height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
            still = Texture{name, width, height, 0};
            ui::Renderer::noteTexture(name, ui::Renderer::newTextureVersion());
        } else {
            // No still is returned to carry the name, so the texture is deleted here.
            glDeleteTextures(1, &name);
        }
        if (scissor) glEnable(GL_SCISSOR_TEST);
        // The earlier bindings return on either outcome, so the code that draws next finds GL as
        // it left it.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
        glDeleteFramebuffers(2, fbos);
        glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    }
    surface.endRead(frame);
    return still;
}

void TextureProvider::dropStill(const std::string& id) {
    auto it = stills_.find(id);
    if (it == stills_.end()) return;
    // Only queued: the frame being built may already have drawn this texture, and deleting it now
    // would take it from under that frame.
    doomedStills_.push_back(it->second.name);
    stills_.erase(it);
}

void TextureProvider::deleteDoomedStills() {
    if (doomedStills_.empty()) return;
    ofkit::GlTurn turn;
    // GL may give a deleted name to a new texture, so what the renderer noted for the old one must
    // go first.
    for (unsigned int name : doomedStills_) ui::Renderer::forgetTexture(name);
    glDeleteTextures(GLsizei(doomedStills_.size()), doomedStills_.data());
    doomedStills_.clear();
}

// The looks and watches stay: a view that still shows the picture fetches its surface again at its
// next frame.
void TextureProvider::evict(const std::string& id) {
    cache_.erase(id);
    asked_.erase(id);
    dropStill(id);
}

// Does no GL work itself, so it can run without a context; the queued stills are deleted after the
// next rendered frame. Reads still open keep their surfaces until endReads().
void TextureProvider::clear() {
    cache_.clear();
    asked_.clear();
    for (const auto& [id, still] : stills_) doomedStills_.push_back(still.name);
    stills_.clear();
}

void TextureProvider::endReads() {
    for (auto& read : openReads_) read->surface->endRead(read->frame);
    openReads_.clear();
}

// Both act on the one shared provider, which the call makes if nothing has used it yet.
void VeloranEngine::evictTexture(const std::string& id) { TextureProvider::shared().evict(id); }
void VeloranEngine::clearTextures() { TextureProvider::shared().clear(); }

void TextureDisplayView::draw(float width, float height) const {
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // The grey is drawn first and stays visible while there is neither a live picture nor a still.
    ImGui::GetWindowDrawList()->AddRectFilled(min, ImVec2(min.x + width, min.y + height),
                                              ImGui::GetColorU32(ImVec4(Grey, Grey, Grey, 1.f)));
    // Neither the image nor the empty room is an item that takes the mouse.
    if (auto texture = TextureProvider::shared().texture(connectableId))
        ui::draw::picture(ImGui::GetWindowDrawList(), reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture->name)),
                          min, ImVec2(min.x + width, min.y + height));
    // Drawing into the list does not move the layout cursor; this takes up the room so that later
    // items go below.
    ImGui::Dummy(ImVec2(width, height));
}

bool writePng(const std::string& path, const TextureProvider::Image& image) {
    if (image.width < 1 || image.height < 1) return false;
    // The pixels must be packed RGBA rows, top row first, as readBack() makes them: the stride is
    // exactly four bytes per pixel of width. False also when the file cannot be written.
    return stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4) != 0;
}
