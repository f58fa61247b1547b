/*
 * Builds one font atlas for the whole process and gives each UiContext a Dear ImGui context of its
 * own that draws from it. A mutex-guarded list pairs Dear ImGui contexts with their owners: the
 * constructor adds a pair, the destructor removes it. The lookups of fonts and inputs ask that
 * list who owns the current context and fall back to an empty set when nobody does. The host must
 * therefore make a context current, normally through Scope, before widgets ask for either.
 */
#include "engine/tilebrowser/UiContext.h"

#include "engine/audio/AudioSourceService.h"
#include "engine/tilebrowser/UiImageLibrary.h"

#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/kit/ofLog.h"

namespace {

constexpr const char* TextFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* BoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* IconFontPath =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

// The icon font's glyphs sit in the Unicode private-use area.
const ImWchar IconGlyphRanges[] = {0xE000, 0xF8FF, 0};

// The pointer to member lets one loop fill the fields of UiFonts from a table.
struct FontRole {
    ImFont* UiFonts::*slot;
    const char* path;
    float size;
};

const FontRole TextRoles[] = {
    {&UiFonts::title, BoldFontPath, 18.0f},  {&UiFonts::subtitle, BoldFontPath, 15.0f},
    {&UiFonts::caption, TextFontPath, 13.0f}, {&UiFonts::small, TextFontPath, 11.0f},
    {&UiFonts::tile, BoldFontPath, 13.0f},
};

bool fileExists(const char* path) {
    // The overload with an error code does not throw; a path that cannot be examined counts as no
    // file.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The file is checked first because Dear ImGui asserts on a font file it cannot open; null stands
// for the missing font instead.
ImFont* addFont(ImFontAtlas* atlas, const char* path, float size) {
    return fileExists(path) ? atlas->AddFontFromFileTTF(path, size) : nullptr;
}

// One atlas, built once, serves every UiContext: the fonts never change after the build.
struct SharedFonts {
    ImFontAtlas* atlas = nullptr;
    UiFonts fonts;
};

const SharedFonts& sharedFonts() {
    // A static's initialiser runs once even when threads race here, so the atlas is complete
    // before any caller sees it.
    static const SharedFonts shared = [] {
        SharedFonts built;
        built.atlas = new ImFontAtlas();  // lives until the process ends
        ImFontAtlas* atlas = built.atlas;
        // The body font comes first, as the contexts' default font; it carries the icon glyphs too.
        if (addFont(atlas, TextFontPath, 14.0f)) {
            if (fileExists(IconFontPath)) {
                ImFontConfig merge;
                // Merging adds the glyphs to the font added just before, so this must directly
                // follow the body font. The built-in fallback font gets no icons.
                merge.MergeMode = true;
                merge.PixelSnapH = true;
                merge.GlyphOffset = ImVec2(0, 3);
                // The atlas keeps the pointer to the ranges rather than a copy, so the array must
                // have static storage.
                atlas->AddFontFromFileTTF(IconFontPath, 14.0f, &merge, IconGlyphRanges);
            }
        } else {
            ofLogWarning("UiContext") << "Text font not found, using Dear ImGui's built-in font: " << TextFontPath;
            atlas->AddFontDefault();
        }
        for (const FontRole& role : TextRoles) built.fonts.*role.slot = addFont(atlas, role.path, role.size);
        if (fileExists(IconFontPath)) {
            ImFontConfig config;
            config.PixelSnapH = true;
            // An icon narrower than 16 pixels still advances by 16, which keeps labels after icons
            // aligned.
            config.GlyphMinAdvanceX = 16.0f;
            built.fonts.icon = atlas->AddFontFromFileTTF(IconFontPath, 16.0f, &config, IconGlyphRanges);
        } else {
            ofLogWarning("UiContext") << "Icon font not found: " << IconFontPath;
        }
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        // Asking for the pixels is what builds the atlas; the values themselves are dropped here,
        // and fontAtlasPixels asks again.
        atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
        return built;
    }();
    return shared;
}

// Which UiContext owns which Dear ImGui context, so widgets find the fonts of the current one.
std::mutex registryMutex;
// Callers hold registryMutex for as long as they use the returned list.
std::vector<std::pair<ImGuiContext*, UiContext*>>& registry() {
    static std::vector<std::pair<ImGuiContext*, UiContext*>> entries;
    return entries;
}

}  // namespace

UiContext* UiContext::current() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context) return nullptr;
    std::lock_guard<std::mutex> lock(registryMutex);
    for (const auto& [owner, ui] : registry()) {
        // The lock ends with the search, so the pointer is good only while that UiContext lives.
        if (owner == context) return ui;
    }
    return nullptr;
}

const UiInputs& UiContext::currentInputs() {
    // Static, because the function returns a reference that must outlive the call.
    static const UiInputs none;
    UiContext* ui = current();
    return ui ? ui->inputs_ : none;
}

const UiFonts& UiFonts::current() {
    static const UiFonts none;
    UiContext* ui = UiContext::current();
    return ui ? ui->fonts() : none;
}

UiContext::UiContext() {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    const SharedFonts& shared = sharedFonts();
    fonts_ = shared.fonts;
    context_ = ImGui::CreateContext(shared.atlas);
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    // Needed even when previous is null: CreateContext leaves the new context current if there was
    // none before.
    ImGui::SetCurrentContext(previous);
    inputs_.imageNamed = &UiImageLibrary::textureNamed;
    inputs_.audioDrivers = [] { return AudioSourceService::getInstance()->driverParameters(); };
    std::lock_guard<std::mutex> lock(registryMutex);
    registry().emplace_back(context_, this);
}

UiContext::~UiContext() {
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        auto& entries = registry();
        // The pair goes before the context is destroyed, so a later context at the same address
        // cannot be matched to this object.
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [this](const auto& entry) { return entry.first == context_; }),
                      entries.end());
    }
    // The atlas was passed in at creation, so Dear ImGui leaves it alive for the other contexts.
    ImGui::DestroyContext(context_);
}

void UiContext::fontAtlasPixels(unsigned char** pixels, int* width, int* height) const {
    sharedFonts().atlas->GetTexDataAsRGBA32(pixels, width, height);
}

void UiContext::setFontTexture(void* textureId) { sharedFonts().atlas->SetTexID(static_cast<ImTextureID>(textureId)); }

UiContext::Scope::Scope(const UiContext& ui) : previous_(ImGui::GetCurrentContext()) {
    ImGui::SetCurrentContext(ui.context());
}

// Nested scopes must end in reverse order, or an outer context is not restored correctly.
UiContext::Scope::~Scope() { ImGui::SetCurrentContext(previous_); }
