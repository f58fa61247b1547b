/*
 * Tests the picture grid and the texture and icon pickers built around it. Pictures are given
 * made-up texture numbers, and the tests find a cell by looking up where its texture was drawn,
 * click inside it and check the index written to the parameter. That index refers to the caller's
 * list or the library, even where grouping by category shows the items in another order. The
 * pickers first show the current choice on a button, and pressing it opens a window with the grid
 * in the next frame.
 */
#include <gtest/gtest.h>

#include <imgui.h>

#include "engine/model/Parameter.h"
#include "engine/persistence/IconLibrary.h"
#include "engine/tilebrowser/Pickers.h"
#include "tests/support/ImGuiHarness.h"

namespace {

// ImTextureID is a pointer type here, so the number is first brought to the width of a pointer.
ImTextureID texture(std::uint64_t n) { return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(n)); }

// Each item gets its own texture number, counting up from 0x700, because the tests tell cells
// apart by texture.
std::vector<std::shared_ptr<ParameterTileItem>> pictures(int count, const std::string& category = "") {
    std::vector<std::shared_ptr<ParameterTileItem>> items;
    for (int i = 0; i < count; ++i)
        items.push_back(std::make_shared<ParameterTileItem>("item" + std::to_string(i), 0x700 + i, category));
    return items;
}

class PickerGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The grid is called before the || so that it is drawn on every frame, and a press
        // reported in any frame is remembered.
        harness.draw = [this] { result = CommonViews::PickerGrid(items, parameter, showLabels) || result; };
    }
    // Takes the index in items, not the place on screen. An item that was not drawn gives -1 on
    // all sides, and items sharing a texture would all find the first one.
    ImVec4 cell(size_t index) {
        const auto rects = harness.imageRects(texture(items[index]->texture));
        return rects.empty() ? ImVec4(-1, -1, -1, -1) : rects[0];
    }

    ImGuiHarness harness;  // content 400 wide from x = 8, spacing 8
    std::vector<std::shared_ptr<ParameterTileItem>> items;
    // Starts at 5, so a written index of 0 to 3 can be told from no write at all.
    std::shared_ptr<Parameter> parameter = std::make_shared<Parameter>("Texture", 5.0f, 0.0f, 20.0f);
    bool showLabels = false;
    bool result = false;
};

TEST_F(PickerGridTest, WrapsAfterTheCellsThatStartInsideTheWidth) {
    items = pictures(7);
    harness.frame();
    const float firstRow = cell(0).y;
    // Cells are 75 wide with 8 between them, a step of 83. The fifth starts at 340, inside the
    // right edge at 408, and may stick out to 415; a sixth would start at 423 and so wraps.
    const float lefts[] = {8, 91, 174, 257, 340};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(cell(i).x, lefts[i]) << i;
        EXPECT_FLOAT_EQ(cell(i).y, firstRow) << i;
        EXPECT_FLOAT_EQ(cell(i).z - cell(i).x, 75.0f);
    }
    EXPECT_FLOAT_EQ(cell(5).x, 8.0f);
    EXPECT_GT(cell(5).y, firstRow + 75);
    EXPECT_FLOAT_EQ(cell(6).x, 91.0f);
    EXPECT_FALSE(result);
}

TEST_F(PickerGridTest, APressWritesTheIndexInAllThreeViews) {
    items = pictures(4);
    harness.frame();
    const ImVec4 third = cell(2);
    harness.click(ImVec2(third.x + 30, third.y + 30));
    EXPECT_TRUE(result);
    EXPECT_FLOAT_EQ(parameter->value, 2.0f);
    EXPECT_EQ(parameter->intValue, 2);
    EXPECT_TRUE(parameter->boolValue);
    const ImVec4 first = cell(0);
    // Index 0 is a real choice although its boolean view is false, so boolValue cannot tell
    // whether something was picked.
    harness.click(ImVec2(first.x + 30, first.y + 30));
    EXPECT_FLOAT_EQ(parameter->value, 0.0f);
    EXPECT_EQ(parameter->intValue, 0);
    EXPECT_FALSE(parameter->boolValue);
}

TEST_F(PickerGridTest, GroupsByCategoryButWritesTheCallersIndex) {
    // The caller's list is not in category order: the grid shows Animals first.
    items = {std::make_shared<ParameterTileItem>("tower", 0x701, "Buildings"),
             std::make_shared<ParameterTileItem>("cat", 0x702, "Animals"),
             std::make_shared<ParameterTileItem>("bridge", 0x703, "Buildings"),
             std::make_shared<ParameterTileItem>("dog", 0x704, "Animals")};
    harness.frame();
    EXPECT_EQ(harness.renderedText(), "Animals\nBuildings");
    // "cat" is second in the list but its category comes first, so it lies above "tower".
    EXPECT_LT(cell(1).y, cell(0).y);
    EXPECT_FLOAT_EQ(cell(1).x, 8.0f);
    EXPECT_FLOAT_EQ(cell(3).x, 91.0f);
    // Each category begins a new row at the left edge, and its items keep the order they have in
    // the caller's list.
    EXPECT_FLOAT_EQ(cell(0).x, 8.0f);
    EXPECT_FLOAT_EQ(cell(2).x, 91.0f);

    const ImVec4 dog = cell(3);  // second on screen, fourth in the caller's list
    harness.click(ImVec2(dog.x + 30, dog.y + 30));
    EXPECT_EQ(parameter->intValue, 3);
    EXPECT_EQ(items[static_cast<size_t>(parameter->intValue)]->title, "dog");
}

TEST_F(PickerGridTest, ItemsOfOneTitleStayApart) {
    // Dear ImGui tells widgets apart by their id. If the id came from the title alone, these two
    // would clash and a press on the second could not be told from the first.
    items = {std::make_shared<ParameterTileItem>("star.png", 0x701, "Shapes"),
             std::make_shared<ParameterTileItem>("star.png", 0x702, "Space")};
    harness.frame();
    const ImVec4 second = cell(1);
    harness.click(ImVec2(second.x + 30, second.y + 30));
    EXPECT_EQ(parameter->intValue, 1);
}

TEST_F(PickerGridTest, ItemsWithoutAPictureShowTheirLabelAndStillTakeACell) {
    // Texture 0 means that there is no picture. "Wood" still starts at 91, one full step to the
    // right, so "Noise" holds its place.
    items = {std::make_shared<ParameterTileItem>("Noise", 0), std::make_shared<ParameterTileItem>("Wood", 0x702)};
    harness.frame();
    // The labels are off and the category is empty, so neither titles nor a heading appear.
    EXPECT_EQ(harness.renderedText(), "");
    EXPECT_FLOAT_EQ(cell(1).x, 91.0f);
    showLabels = true;
    harness.frame();
    EXPECT_EQ(harness.renderedText(), "Noise\nWood");
}

TEST_F(PickerGridTest, AnEmptyListDrawsNothing) {
    harness.frame();
    EXPECT_FALSE(result);
    EXPECT_EQ(harness.renderedText(), "");
    // With no items nothing can be pressed, and the index is left alone even though it fits no
    // item.
    EXPECT_FLOAT_EQ(parameter->value, 5.0f);
}

TEST(TexturePicker, OpensAWindowPerParameterAndPicksFromTheLibrary) {
    ImGuiHarness harness;
    harness.ui().inputs().shaderTextures = [] {
        return std::vector<PictureEntry>{{"Rust", 0x801}, {"Marble", 0x802}, {"Grass", 0x803}};
    };
    // Both parameters have the same name on purpose: the pickers must keep their windows apart by
    // more than the name.
    auto first = std::make_shared<Parameter>("Texture", 1.0f, 0.0f, 2.0f);
    auto second = std::make_shared<Parameter>("Texture", 7.0f, 0.0f, 2.0f);  // outside the library
    bool picked = false;
    harness.draw = [&] {
        picked = CommonViews::TexturePicker(first) || picked;
        CommonViews::TexturePicker(second);
    };
    harness.frame();
    // The second parameter's index lies outside the library: its button shows no name.
    EXPECT_EQ(harness.renderedText(), "Current Texture:\nMarble\nCurrent Texture:");

    // Only the first picker shows this name, so the press lands on its button.
    const ImVec2 marble = harness.linePosition("Marble");
    harness.click(ImVec2(marble.x + 5, marble.y + 5));
    harness.frame();
    const auto windows = harness.windowRects("##Texture_");
    ASSERT_EQ(windows.size(), 1u) << "only the pressed parameter's window opens";
    EXPECT_FLOAT_EQ(windows[0].z - windows[0].x, 400.0f);
    EXPECT_FLOAT_EQ(windows[0].w - windows[0].y, 300.0f);

    const auto grass = harness.imageRects(reinterpret_cast<ImTextureID>(0x803));
    ASSERT_EQ(grass.size(), 1u);
    harness.click(ImVec2(grass[0].x + 30, grass[0].y + 30));
    EXPECT_TRUE(picked);
    // "Grass" is the third library entry, hence 2; the second parameter keeps its 7.
    EXPECT_EQ(first->intValue, 2);
    EXPECT_EQ(second->intValue, 7);
    harness.frame();
    EXPECT_TRUE(harness.showsText("Current Texture:\nGrass"));
    EXPECT_EQ(harness.windowRects("##Texture_").size(), 1u) << "picking leaves the window open";
}

}  // namespace

namespace {

TEST(IconPicker, GroupsTheIconsByCategoryAndPicksTheLibraryIndex) {
    ImGuiHarness harness;
    auto* library = IconLibrary::getInstance();
    // The library is shared by the whole program, so its icons are kept aside and put back at the
    // end.
    const auto saved = library->icons;
    library->icons = {std::make_shared<Icon>("cat.png", "/i/Animals/cat.png", "/i/Animals/previews/cat.png", "Animals"),
                      std::make_shared<Icon>("dog.png", "/i/Animals/dog.png", "/i/Animals/previews/dog.png", "Animals"),
                      std::make_shared<Icon>("arch.png", "/i/Shapes/arch.png", "/i/Shapes/previews/arch.png", "Shapes")};
    harness.ui().inputs().pictureTexture = [](const std::string& path) -> std::uint64_t {
        // Matches on part of the path, so the full picture and its preview give the same texture.
        return path.find("arch") != std::string::npos ? 0x903 : path.find("dog") != std::string::npos ? 0x902 : 0x901;
    };
    auto icon = std::make_shared<Parameter>("Icon", 0.0f, 0.0f, 2.0f);
    harness.draw = [&] { CommonViews::IconPicker(icon); };
    harness.frame();
    // The button shows the name of the current icon, which is index 0.
    const ImVec2 current = harness.linePosition("cat.png");
    ASSERT_GE(current.x, 0);
    harness.click(ImVec2(current.x + 5, current.y + 5));
    harness.frame();
    EXPECT_TRUE(harness.showsText("Animals"));
    EXPECT_TRUE(harness.showsText("Shapes"));
    const auto arch = harness.imageRects(reinterpret_cast<ImTextureID>(0x903));
    // The current icon is the cat, so the arch can only come from the grid.
    ASSERT_EQ(arch.size(), 1u);
    harness.click(ImVec2(arch[0].x + 30, arch[0].y + 30));
    // The arch stands first in its category but third in the library, and the library index is
    // what gets stored.
    EXPECT_EQ(icon->intValue, 2);
    library->icons = saved;
}

}  // namespace
