// What the windows' contexts share goes with the last window: a window made afterwards (in a share
// group of its own, as the next test of a program makes one) draws its text from an atlas texture
// of its own, never through the name of one that went with the group before.
#include <gtest/gtest.h>

#include "platform/kit/ofGLRenderer.h"  // GLEW before GLFW

#include <imgui.h>

#include <vector>

#include "platform/kit/GlTurn.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Window.h"

TEST(ShareGroupTest, AWindowAfterTheLastOneWentUploadsTheAtlasAgain) {
    {
        auto first = ui::UiWindow::create({"first", "First", 200, 100});
        if (!first) GTEST_SKIP() << "no display: run under xvfb-run";
        first->draw = [] { ImGui::TextUnformatted("first"); };
        first->frame();
        first->present(true);
    }
    auto second = ui::UiWindow::create({"second", "Second", 200, 100});
    ASSERT_TRUE(second);
    // Textures of the new group's own take the names its first textures get.
    std::vector<GLuint> others(8);
    {
        ofkit::GlTurn turn;
        second->makeCurrent();
        glGenTextures(GLsizei(others.size()), others.data());
        const unsigned char texel[4] = {255, 0, 0, 255};
        for (GLuint texture : others) {
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        }
    }
    second->draw = [] { ImGui::TextUnformatted("second"); };
    second->frame();
    second->present(true);
    ofkit::GlTurn turn;
    second->makeCurrent();
    ImFontAtlas* atlas = ui::FontAtlas::shared().atlas();
    const GLuint texture = GLuint(reinterpret_cast<intptr_t>(atlas->TexID));
    ASSERT_TRUE(glIsTexture(texture));
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, atlas->TexWidth) << "the text is drawn from another texture";
    glDeleteTextures(GLsizei(others.size()), others.data());
}
