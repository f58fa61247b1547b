/*
 * Draws the pane where a node's icon is picked, and turns icon files into small textures for it. A
 * frame runs from draw() through the chips and the search field to drawGrid(), so a filter changed
 * near the top already applies to the tiles below. A tile calls load() on the shared cache, a
 * background job decodes and scales the file, arrived() stores the pixels, and texture() turns
 * them into a texture at a later draw. The cache's maps have no lock, so its methods and the job's
 * completion belong on one thread.
 */
#include "app/inspector/IconSourceControls.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/widgets/Pictures.h"
#include "app/client/EditorEdits.h"
#include "app/design/DSSupport.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/FrameRequests.h"

namespace inspector {

namespace {

constexpr float TileSize = 48, TileRadius = 6, Gap = 4, GridHeight = 200;
constexpr float ColumnMin = 52, ColumnMax = 60;

std::string lowered(std::string text) {
    // The cast matters: std::tolower has no defined result for a negative char, which a byte above
    // 127 can be. Letters are lowered byte by byte, so a multi-byte character is not folded as a
    // unit.
    for (char& ch : text) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Chips and search

std::string categoryTitle(const std::string& category) {
    std::string title = category;
    // Stays true across a run of spaces and drops at the first other byte. Only whitespace starts
    // a word: "e-mail LIST" becomes "E-mail List".
    bool wordStart = true;
    for (char& ch : title) {
        const auto byte = static_cast<unsigned char>(ch);
        if (std::isspace(byte)) {
            wordStart = true;
            continue;
        }
        ch = char(wordStart ? std::toupper(byte) : std::tolower(byte));
        wordStart = false;
    }
    return title;
}

std::vector<IconChip> iconChips(const std::vector<IconInfo>& icons, const std::optional<std::string>& selected) {
    // "All" carries no category, so picking it clears the filter. A selected category that no icon
    // has any more leaves every chip unselected, "All" included.
    std::vector<IconChip> chips{{std::nullopt, "All", !selected}};
    std::set<std::string> categories;
    for (const auto& icon : icons) categories.insert(icon.category);
    for (const auto& category : categories) chips.push_back({category, categoryTitle(category), selected == category});
    return chips;
}

// Both tests must pass. The category is compared exactly, as stored rather than as titled; only
// the name search ignores case.
bool iconShown(const IconInfo& icon, const std::optional<std::string>& category, const std::string& search) {
    if (category && icon.category != *category) return false;
    return search.empty() || lowered(icon.name).find(lowered(search)) != std::string::npos;
}

std::vector<const IconInfo*> shownIcons(const std::vector<IconInfo>& icons, const std::optional<std::string>& category,
                                        const std::string& search) {
    // The pointers lead into the caller's vector, in its order. They hold only while that vector
    // is neither changed nor destroyed.
    std::vector<const IconInfo*> shown;
    for (const auto& icon : icons)
        if (iconShown(icon, category, search)) shown.push_back(&icon);
    return shown;
}

IconColumns iconColumns(float width) {
    IconColumns columns;
    // n columns need n widths but only n - 1 gaps, so one gap is added to the width before
    // dividing. With 300 points, 304 / 56 gives 5 columns, and (300 - 16) / 5 makes each 56.8
    // wide. The lower bound of 1 keeps later divisions by the count valid in a very narrow pane.
    columns.count = std::max(1, int(std::floor((width + Gap) / (ColumnMin + Gap))));
    columns.width = std::clamp((width - Gap * float(columns.count - 1)) / float(columns.count), ColumnMin, ColumnMax);
    return columns;
}

// ---------------------------------------------------------------------------------------------
// Thumbnails

ThumbnailPlacement thumbnailPlacement(int sourceWidth, int sourceHeight, float edge) {
    if (sourceWidth <= 0 || sourceHeight <= 0) return {};
    // The smaller ratio makes the whole picture fit without distortion. A 96 × 48 source and an
    // edge of 48 give min(0.5, 1) = 0.5, so it is drawn 48 × 24 with 12 free above and below.
    const float s = std::min(edge / float(sourceWidth), edge / float(sourceHeight));
    const float w = float(sourceWidth) * s, h = float(sourceHeight) * s;
    return {(edge - w) * 0.5f, (edge - h) * 0.5f, w, h};
}

TextureProvider::Image makeThumbnail(const TextureProvider::Image& source, int edge) {
    TextureProvider::Image out;
    out.width = out.height = edge;
    // Starts fully transparent, so pixels the picture doesn't reach need no writing, and an
    // unusable source still yields a square of the asked size.
    out.rgba.assign(size_t(edge) * size_t(edge) * 4, 0);
    const ThumbnailPlacement at = thumbnailPlacement(source.width, source.height, float(edge));
    // Covers an empty placement and a buffer shorter than its stated dimensions, which texel()
    // would read past.
    if (at.width <= 0 || at.height <= 0 || source.rgba.size() < size_t(source.width) * source.height * 4) return out;
    // Source pixels per thumbnail pixel; a reduction averages that many samples each way.
    const float step = float(source.width) / at.width;
    // Enlarging has a step below 1 and takes one sample. The cap bounds the work at 8 × 8 samples
    // a pixel: a source 512 wide at edge 48 has a step of about 10.7 and still uses 8.
    const int samples = std::clamp(int(std::ceil(step)), 1, 8);
    const auto texel = [&](int x, int y, int channel) {
        // Clamping repeats the border texels. The bilinear lookup needs it, since a sample in the
        // outer half of a border texel also asks for the neighbour at -1 or at the width.
        x = std::clamp(x, 0, source.width - 1);
        y = std::clamp(y, 0, source.height - 1);
        return float(source.rgba[(size_t(y) * source.width + x) * 4 + channel]);
    };
    for (int y = 0; y < edge; ++y)
        for (int x = 0; x < edge; ++x) {
            float sum[4] = {0, 0, 0, 0};
            int count = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    // The sample's place in the thumbnail, then in the source (pixel centres).
                    const float px = float(x) + (float(sx) + 0.5f) / float(samples);
                    const float py = float(y) + (float(sy) + 0.5f) / float(samples);
                    // Samples in the transparent margin are left out of the sums and the count, so
                    // they lower the coverage but don't darken the colour.
                    if (px < at.x || px >= at.x + at.width || py < at.y || py >= at.y + at.height) continue;
                    // Taking off 0.5 makes whole numbers fall on texel centres. For a source 96
                    // wide, step and samples are both 2: the samples at 0.25 and 0.75 give u = 0
                    // and u = 1, so each texel is met once.
                    const float u = (px - at.x) * step - 0.5f, v = (py - at.y) * step - 0.5f;
                    const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
                    const float fx = u - float(x0), fy = v - float(y0);
                    float texelSum[4];
                    for (int ch = 0; ch < 4; ++ch) texelSum[ch] = 0;
                    // Bilinear, with the colour weighted by its opacity.
                    const int xs[2] = {x0, x0 + 1}, ys[2] = {y0, y0 + 1};
                    const float wx[2] = {1 - fx, fx}, wy[2] = {1 - fy, fy};
                    for (int j = 0; j < 2; ++j)
                        for (int i = 0; i < 2; ++i) {
                            // Weighting by opacity keeps the hidden colour of transparent texels
                            // from bleeding into the edges of the icon.
                            const float w = wx[i] * wy[j], a = texel(xs[i], ys[j], 3) / 255.f;
                            for (int ch = 0; ch < 3; ++ch) texelSum[ch] += w * a * texel(xs[i], ys[j], ch);
                            texelSum[3] += w * a;
                        }
                    for (int ch = 0; ch < 4; ++ch) sum[ch] += texelSum[ch];
                    ++count;
                }
            if (count == 0) continue;
            // The share of the pixel inside the picture softens its rim. With 8 of 16 samples
            // inside an opaque picture, alpha is 1 and coverage 0.5, so 128 is stored.
            const float coverage = float(count) / float(samples * samples);
            const float alpha = sum[3] / float(count);
            uint8_t* px = &out.rgba[(size_t(y) * edge + x) * 4];
            // Dividing by the summed opacity undoes the weighting: the result is straight, not
            // premultiplied, colour. A fully transparent pixel has nothing to divide by and stays
            // black.
            for (int ch = 0; ch < 3; ++ch)
                px[ch] = uint8_t(std::lround(std::clamp(alpha > 0 ? sum[ch] / sum[3] : 0.f, 0.f, 255.f)));
            px[3] = uint8_t(std::lround(std::clamp(alpha * coverage * 255.f, 0.f, 255.f)));
        }
    return out;
}

IconThumbnailCache& IconThumbnailCache::shared() {
    static IconThumbnailCache cache;
    return cache;
}

// self_ is a shared handle holding the cache's address, not its owner. Completions keep a weak
// reference to it, which expires with the cache.
IconThumbnailCache::IconThumbnailCache()
    : self_(std::make_shared<IconThumbnailCache*>(this)), maker_(StillTexture::glMaker()) {}

// Textures of a context gone at exit are gone with it; none is released here. A decode still on
// its way finds the cache gone.
IconThumbnailCache::~IconThumbnailCache() = default;

void IconThumbnailCache::load(const std::string& path) {
    // Tiles may ask again as they scroll in and out; a path that is finished or under way starts
    // no second job.
    if (has(path) || loading_.count(path)) return;
    // Entered before the job starts, so that arrived() finds the path to remove even if the
    // completion were to come at once.
    loading_.insert(path);
    std::weak_ptr<IconThumbnailCache*> weak = self_;
    decodeInBackground(
        [path]() -> DecodedPicture {
            auto image = decodePictureFile(path);
            if (!image) return std::nullopt;
            return makeThumbnail(*image, ThumbnailSize);
        },
        [weak, path, generation = generation_](DecodedPicture thumbnail) {
            // Drops a result asked for before a clear(). A job started at generation 0 no longer
            // matches once clear() has made it 1, even when the same path has been asked for anew.
            if (auto cache = weak.lock(); cache && (*cache)->generation_ == generation)
                (*cache)->arrived(path, std::move(thumbnail));
        });
}

void IconThumbnailCache::arrived(const std::string& path, std::optional<TextureProvider::Image> image) {
    // Counts failed decodes too, since a file that can't be read also ends up here, with no image.
    ++decodes_;
    if (auto it = textures_.find(path); it != textures_.end()) {
        if (maker_.release) maker_.release(it->second);
        textures_.erase(it);
    }
    arrived_.erase(path);
    // A failure stores nothing, so has() stays false and a later load() tries the file again.
    if (image) arrived_.emplace(path, std::move(*image));
    loading_.erase(path);
}

void* IconThumbnailCache::texture(const std::string& path) {
    if (auto it = textures_.find(path); it != textures_.end()) return it->second;
    auto it = arrived_.find(path);
    if (it == arrived_.end() || !maker_.make) return nullptr;
    // Each set of pixels goes to the maker once and is then dropped. A null result is not stored,
    // so the path then counts as not loaded.
    void* made = maker_.make(it->second);
    arrived_.erase(it);
    if (made) textures_.emplace(path, made);
    return made;
}

void IconThumbnailCache::clear() {
    // The textures are released before the map is emptied, because the map holds the only record
    // of them.
    for (const auto& [path, texture] : textures_)
        if (maker_.release) maker_.release(texture);
    textures_.clear();
    arrived_.clear();
    // Decodes on their way belong to what was forgotten: they are asked for again.
    loading_.clear();
    ++generation_;
    decodes_ = 0;
}

void IconThumbnailCache::setTextureMaker(StillTexture::Maker maker) {
    // Must come before the new maker is set: textures have to be released by the maker that made
    // them.
    clear();
    maker_ = std::move(maker);
}

// ---------------------------------------------------------------------------------------------
// The pane

void IconSourceControlsView::draw(const IconSourceState& state, InspectorContext& c) {
    const ColorTokens& colors = c.colors();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // The margins take 16 on each side; the floor of 33 leaves a width of at least 1 in a pane
    // with no room.
    const float room = std::max(33.f, ImGui::GetContentRegionAvail().x), width = room - 32;
    ImGui::SetCursorScreenPos(ImVec2(start.x + 16, start.y + 8));
    ImGui::BeginGroup();
    WidthScope scope(width);

    // The chips, in a row that scrolls sideways without a bar.
    const Font chipFont = systemTextFont(SystemTextStyle::caption2);
    const float chipHeight = textSize("Ag", chipFont).y + 8;
    ImGui::BeginChild("##icon-chips", ImVec2(width, chipHeight), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_HorizontalScrollbar);
    ImDrawList* chips = ImGui::GetWindowDrawList();
    bool firstChip = true;
    // The chips are built once, before the loop. A click therefore changes the filter for the grid
    // in this frame, while the highlight moves in the next.
    for (const IconChip& chip : iconChips(state.icons, selectedCategory)) {
        if (!firstChip) ImGui::SameLine(0, 4);
        firstChip = false;
        const ui::Vec2 label = textSize(chip.title, chipFont);
        const ImVec2 min = ImGui::GetCursorScreenPos(), max(min.x + label.x + 16, min.y + chipHeight);
        const std::string id = "icon-chip-" + chip.category.value_or("all");
        bool hovered = false, held = false;
        if (ds::hitArea(id.c_str(), min, max, true, &hovered, &held)) selectedCategory = chip.category;
        ui::draw::fillRoundedRect(chips, min, max, chipHeight / 2, ds::u32(chip.selected ? colors.accent : colors.surface));
        ds::drawText(chips, ds::font(chipFont), ImVec2(min.x + 8, min.y + 4),
                     chip.selected ? IM_COL32_WHITE : ds::u32(colors.textPrimary), chip.title);
        ui::setNextControlId(id);
        ds::recordControl(min, max, chip.title, true, chip.selected);
        // The chip is painted straight into the draw list, so this Dummy gives the row its item:
        // SameLine and the sideways scroll range go by it.
        ImGui::SetCursorScreenPos(min);
        ImGui::Dummy(ImVec2(max.x - min.x, chipHeight));
    }
    ImGui::EndChild();
    ImGui::Dummy(ImVec2(1, 8));

    // The search field.
    {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::PushFont(ds::font(systemTextFont(SystemTextStyle::caption)));
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6, 6));
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 6);
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
        ImGui::PushStyleColor(ImGuiCol_FrameBg, ds::u32(colors.surface));
        ImGui::PushStyleColor(ImGuiCol_Text, ds::u32(colors.textPrimary));
        ImGui::PushStyleColor(ImGuiCol_TextDisabled, ds::u32(colors.textTertiary));
        ImGui::SetNextItemWidth(width);
        // The return value isn't needed, as drawGrid() filters by searchText anew in each frame.
        inputString("##icon-search", "Search icons\u2026", searchText, 0);
        ImGui::PopStyleColor(3);
        ImGui::PopStyleVar(3);
        ImGui::PopFont();
        ui::setNextControlId("icon-search");
        ds::recordControl(at, ImGui::GetItemRectMax(), searchText, true, ImGui::IsItemActive());
    }
    ImGui::Dummy(ImVec2(1, 8));
    drawGrid(state, c, width);
    ImGui::EndGroup();
    // The item rectangle here is the whole group's. The cursor then goes back to the start so that
    // one Dummy claims the pane with its margins.
    const float bottom = ImGui::GetItemRectMax().y + 8;
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(room, bottom - start.y));
}

void IconSourceControlsView::drawGrid(const IconSourceState& state, InspectorContext& c, float width) {
    const ColorTokens& colors = c.colors();
    const std::vector<const IconInfo*> icons = shownIcons(state.icons, selectedCategory, searchText);
    // Rows that overflow the grid's height give it a scroll bar, which takes its own width.
    const float rowStep = TileSize + Gap;
    IconColumns columns = iconColumns(width);
    // Rounds up: 11 icons in 5 columns make (11 + 4) / 5 = 3 rows, and no icons make none.
    int rows = (int(icons.size()) + columns.count - 1) / columns.count;
    // The last row has no gap after it. Three rows take 3 × 52 - 4 = 152 and fit, four take 204
    // and scroll; the columns are then worked out again in the narrower space, which can add rows.
    if (float(rows) * rowStep - Gap > GridHeight) {
        columns = iconColumns(width - ImGui::GetStyle().ScrollbarSize);
        rows = (int(icons.size()) + columns.count - 1) / columns.count;
    }
    const float height = std::min(GridHeight, std::max(0.f, float(rows) * rowStep - Gap));
    IconThumbnailCache& cache = IconThumbnailCache::shared();
    const int frame = ImGui::GetFrameCount();
    const ImVec2 gridAt = ImGui::GetCursorScreenPos();
    // A child size of 0 means "all the room left" to ImGui, so an empty grid asks for 1 instead.
    ImGui::BeginChild("##icon-grid", ImVec2(width, std::max(1.f, height)), false, ImGuiWindowFlags_NoBackground);
    ImDrawList* list = ImGui::GetWindowDrawList();
    std::optional<int64_t> picked;
    // Only the rows in view are made.
    ImGuiListClipper clipper;
    clipper.Begin(rows, rowStep);
    while (clipper.Step())
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            // Rows are placed by number, so their spacing matches the step given to the clipper
            // whatever the style's item spacing is.
            ImGui::SetCursorPosY(float(row) * rowStep);
            const ImVec2 rowAt = ImGui::GetCursorScreenPos();
            for (int col = 0; col < columns.count; ++col) {
                const size_t index = size_t(row) * size_t(columns.count) + size_t(col);
                if (index >= icons.size()) break;
                const IconInfo& icon = *icons[index];
                const float x = rowAt.x + float(col) * (columns.width + Gap) + (columns.width - TileSize) * 0.5f;
                const ImVec2 min(x, rowAt.y), max(x + TileSize, rowAt.y + TileSize);
                // A tile coming on screen asks for its thumbnail.
                auto seen = seen_.find(icon.id);
                // A tile drawn in the last frame has already asked. One that is new, or was out of
                // view for a frame or more, asks again, which also retries a file that failed.
                if (seen == seen_.end() || seen->second != frame - 1) cache.load(icon.path);
                seen_[icon.id] = frame;
                const std::string id = "icon-tile-" + std::to_string(icon.id);
                bool hovered = false, held = false;
                if (ds::hitArea(id.c_str(), min, max, true, &hovered, &held)) picked = icon.id;
                if (hovered) ui::draw::tooltip(icon.name);
                const bool selected = icon.id == state.selectedIndex;
                ui::draw::fillRoundedRect(list, min, max, TileRadius, ds::u32(colors.surface));
                if (void* texture = cache.texture(icon.path)) {
                    list->AddImageRounded(reinterpret_cast<ImTextureID>(texture), ImVec2(min.x + 4, min.y + 4),
                                          ImVec2(max.x - 4, max.y - 4), ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE, 0);
                } else {
                    // A spinner at half size while the thumbnail is made.
                    const ImVec2 centre((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
                    // One full turn a second. The fraction is taken while the time is still a
                    // double, so a large clock value doesn't make the motion jerky.
                    const float turn = float(std::fmod(c.now, 1.0)) * 6.2831853f;
                    list->PathArcTo(centre, 6, turn, turn + 4.4f, 16);
                    list->PathStroke(ds::u32(colors.textSecondary), 0, 1.5f);
                    ui::requestAnimationFrame();  // it turns until the thumbnail is there
                }
                // Drawn after the picture so that the ring lies on top of it.
                if (selected) ui::draw::strokeRoundedRectInside(list, min, max, TileRadius, ds::u32(colors.accent), 2.f);
                ui::setNextControlId(id);
                ds::recordControl(min, max, icon.name, true, selected);
            }
            ImGui::SetCursorScreenPos(rowAt);
            ImGui::Dummy(ImVec2(width, TileSize));
        }
    clipper.End();
    ImGui::EndChild();
    ui::setNextControlId("icon-grid");
    ds::recordControl(gridAt, ImVec2(gridAt.x + width, gridAt.y + height), std::to_string(icons.size()), true);
    // The pick waits until the tiles are drawn, so no pointer into state.icons is in use when the
    // edit goes out.
    if (picked) c.edits.edit(&VeloranEngine::setIconSourceIcon, nodeId_, *picked);
}

}  // namespace inspector
