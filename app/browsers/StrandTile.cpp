#include "app/browsers/StrandTile.h"

#include <GL/glew.h>

#include <FreeImage.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "app/client/EditorCanvas.h"
#include "app/design/Controls.h"
#include "app/design/DSSupport.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Symbols.h"

namespace {
constexpr float Padding = 6.f, Spacing = 4.f, CardRadius = 8.f, ThumbRadius = 6.f, NameSize = 10.f;
const Color Orange = Color::hex(0xFF9500);

// RGBA rows, top row first, from a FreeImage bitmap of any type.
std::optional<TextureProvider::Image> toImage(FIBITMAP* loaded) {
    if (!loaded) return std::nullopt;
    FIBITMAP* rgba = FreeImage_ConvertTo32Bits(loaded);
    FreeImage_Unload(loaded);
    if (!rgba) return std::nullopt;
    TextureProvider::Image image;
    image.width = int(FreeImage_GetWidth(rgba));
    image.height = int(FreeImage_GetHeight(rgba));
    image.rgba.resize(size_t(image.width) * image.height * 4);
    for (int y = 0; y < image.height; ++y) {
        const BYTE* from = FreeImage_GetScanLine(rgba, image.height - 1 - y);
        uint8_t* to = &image.rgba[size_t(y) * image.width * 4];
        for (int x = 0; x < image.width; ++x, from += 4, to += 4) {
            to[0] = from[FI_RGBA_RED];
            to[1] = from[FI_RGBA_GREEN];
            to[2] = from[FI_RGBA_BLUE];
            to[3] = from[FI_RGBA_ALPHA];
        }
    }
    FreeImage_Unload(rgba);
    if (image.width <= 0 || image.height <= 0) return std::nullopt;
    return image;
}

void* uploadTexture(const TextureProvider::Image& image) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    return reinterpret_cast<void*>(static_cast<intptr_t>(name));
}
void releaseTexture(void* texture) {
    const GLuint name = GLuint(reinterpret_cast<intptr_t>(texture));
    glDeleteTextures(1, &name);
}
}  // namespace

std::optional<TextureProvider::Image> decodeStrandThumbnail(const std::string& path) {
    // Only regular files: a FIFO or a device at the path would block the decoder.
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return std::nullopt;
    // PNG first; then whatever the file turns out to be.
    if (auto png = toImage(FreeImage_Load(FIF_PNG, path.c_str(), PNG_DEFAULT))) return png;
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
    if (format == FIF_UNKNOWN || format == FIF_PNG || !FreeImage_FIFSupportsReading(format)) return std::nullopt;
    return toImage(FreeImage_Load(format, path.c_str(), 0));
}

StrandTileView::TextureMaker StrandTileView::glTextures() { return {uploadTexture, releaseTexture}; }

StrandTileView::StrandTileView(StrandInfo strand, TextureMaker maker)
    : strand_(std::move(strand)), maker_(std::move(maker)), self_(std::make_shared<StrandTileView*>(this)) {
    if (!maker_.make) maker_ = glTextures();
}

StrandTileView::~StrandTileView() {
    if (texture_ && maker_.release) maker_.release(texture_);
}

void StrandTileView::appear() {
    if (!strand_.imagePath || strand_.imagePath->empty()) return;
    std::weak_ptr<StrandTileView*> weak = self_;
    std::thread([weak, path = *strand_.imagePath] {
        auto image = decodeStrandThumbnail(path);
        if (!image) return;
        ui::MainQueue::shared().post([weak, image = std::move(*image)]() mutable {
            if (auto tile = weak.lock()) (*tile)->thumbnailArrived(std::move(image));
        });
    }).detach();
}

void StrandTileView::thumbnailArrived(TextureProvider::Image image) { pending_ = std::move(image); }

// The texture is made while drawing, with the drawing window's context current.
void StrandTileView::takePending() {
    if (!pending_) return;
    const TextureProvider::Image image = std::move(*pending_);
    pending_.reset();
    void* texture = maker_.make(image);
    if (!texture) return;
    if (texture_ && maker_.release) maker_.release(texture_);
    texture_ = texture;
    imageAspect_ = float(image.width) / float(image.height);
}

float StrandTileView::heightFor(float width) {
    const float inner = std::max(0.f, width - 2 * Padding);
    return Padding + inner * 9.f / 16.f + Spacing + NameSize * 1.25f + Padding;
}

bool StrandTileView::draw(EditorCanvas& canvas, float width) {
    // Coming on screen (not drawn in the previous frame) starts a fresh decode.
    const int frame = ImGui::GetFrameCount();
    if (lastFrame_ != frame - 1) appear();
    lastFrame_ = frame;
    takePending();

    const ColorTokens& colors = DSEnvironment::theme().colors();
    const float inner = std::max(0.f, width - 2 * Padding);
    const float thumbHeight = inner * 9.f / 16.f;
    const ui::Vec2 labelSize{width - 8.f, heightFor(width) - 8.f};  // the hit area adds 4 on each side
    ImGui::PushID(strand_.id.c_str());
    const bool clicked = DSPlainHitAreaButton("strandTile", labelSize, [&](ui::Vec2 origin) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        const ImVec2 min(origin.x - 4.f, origin.y - 4.f), max(min.x + width, min.y + heightFor(width));
        list->AddRectFilled(min, max, ds::u32(colors.surface), CardRadius);
        list->AddRect(ImVec2(min.x + 0.25f, min.y + 0.25f), ImVec2(max.x - 0.25f, max.y - 0.25f), ds::u32(colors.border),
                      CardRadius, 0, 0.5f);
        const ImVec2 thumbMin(min.x + Padding, min.y + Padding), thumbMax(thumbMin.x + inner, thumbMin.y + thumbHeight);
        list->AddRectFilled(thumbMin, thumbMax, ds::u32(Orange.withOpacity(0.15)), ThumbRadius);
        if (texture_) {
            // Fitted into the 16:9 frame, keeping its own proportions.
            float w = inner, h = inner / imageAspect_;
            if (h > thumbHeight) h = thumbHeight, w = thumbHeight * imageAspect_;
            const ImVec2 a(thumbMin.x + (inner - w) / 2, thumbMin.y + (thumbHeight - h) / 2);
            list->AddImageRounded(reinterpret_cast<ImTextureID>(texture_), a, ImVec2(a.x + w, a.y + h), ImVec2(0, 0),
                                  ImVec2(1, 1), IM_COL32_WHITE, ThumbRadius);
        } else {
            ImFont* symbols = ds::symbols(12.0);
            const std::string symbol = ui::symbolText(PlaceholderSymbol);
            const ImVec2 size = ds::textSize(symbols, symbol);
            ds::drawText(list, symbols,
                         ImVec2((thumbMin.x + thumbMax.x - size.x) / 2, (thumbMin.y + thumbMax.y - size.y) / 2),
                         ds::u32(Orange), symbol);
        }
        // The name on one line, cut to the card.
        ImFont* font = ds::font(Font::system(NameSize, FontWeight::regular));
        const float nameTop = thumbMax.y + Spacing;
        const ImVec2 nameSize = ds::textSize(font, strand_.name);
        const float nameLeft = std::max(thumbMin.x, min.x + (width - nameSize.x) / 2);
        list->PushClipRect(ImVec2(thumbMin.x, nameTop), ImVec2(thumbMax.x, max.y), true);
        ds::drawText(list, font, ImVec2(nameLeft, nameTop), ds::u32(colors.textPrimary), strand_.name);
        list->PopClipRect();
    });
    if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceAllowNullID)) {
        const std::string payload = dragPayload();
        ImGui::SetDragDropPayload(DragPayloadType, payload.data(), payload.size());
        ImGui::TextUnformatted(strand_.name.c_str());
        ImGui::EndDragDropSource();
    }
    ImGui::PopID();
    if (clicked) canvas.loadStrand(strand_.id, EditorPoint{0, 0}, true);
    return clicked;
}
