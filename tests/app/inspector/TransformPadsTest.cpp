// The transform node's crop and placement pads in the harness over a real engine: their ids, texts
// and the list they take parameters from, drags read back through the engine client (with a
// refresh read across a drag's last step), the reset buttons, and the cropped picture the engine
// shares exactly while a placement pad shows it, across "Mode" changes and selection changes.
#include <gtest/gtest.h>

#include "app/inspector/TransformPads.h"
#include "tests/app/inspector/InspectorTestSupport.h"

using namespace inspectortest;

namespace {

struct Fed {
    std::string generator, transform;
};

Fed fedTransform(Inspector& inspector) {
    Fed fed{inspector.addSource(SourceTypeIsoFract), inspector.addShader(ShaderTypeTransform)};
    inspector.connect(fed.generator, fed.transform);
    return fed;
}

float engineValue(Inspector& inspector, const std::string& node, const std::string& name) {
    for (const auto& p : inspector.engine().await([node](VeloranEngine& e) { return e.getParameters(node); }))
        if (p.name == name) return p.value;
    ADD_FAILURE() << name;
    return NAN;
}

// The engine shares a picture under the id (it has a frame there).
bool shared(Inspector& inspector, const std::string& id) {
    return inspector.engine().await([id](VeloranEngine& e) { return e.getSharedTextureWidth(id); }) > 0;
}

}  // namespace

TEST(TransformPadsTest, CropAndPlaceDragsReachTheEngine) {
    Inspector inspector;
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    auto& harness = inspector.harness();
    const Fed fed = fedTransform(inspector);
    inspector.select(fed.transform);
    inspector.tick();
    ASSERT_TRUE(inspector.view->cropPad());
    ASSERT_TRUE(inspector.view->placePad());
    // The crop shows the picture feeding input 0; the pads take their parameters out of the list.
    EXPECT_EQ(control("transform-crop-pad")->text, fed.generator);
    EXPECT_EQ(control("transform-place-pad")->text, "transformCrop:" + fed.transform);
    for (const char* name : {"Min X", "Max X", "Min Y", "Max Y", "X", "Y", "Center", "Scale From Center"})
        EXPECT_FALSE(control("param-row-" + inspector.parameterNamed(name)->id)) << name;
    for (const char* name : {"Scale", "Mode"}) EXPECT_TRUE(control("param-row-" + inspector.parameterNamed(name)->id)) << name;
    EXPECT_EQ(control("transform-crop-x")->text, "X 0.00 \u2013 1.00");
    EXPECT_EQ(control("transform-place-offset")->text, "X 0.00  Y 0.00");
    EXPECT_EQ(control("transform-place-scale")->text, "Scale 1.00");
    // Top to bottom: the actions, the crop pad, the placement pad, the rows.
    EXPECT_LT(control("inspector-edit-shader-code")->rect.y, control("transform-crop-pad")->rect.y);
    EXPECT_LT(control("transform-crop-pad")->rect.maxY(), control("transform-place-pad")->rect.y);
    EXPECT_LT(control("transform-place-pad")->rect.maxY(), control("param-row-" + inspector.parameterNamed("Scale")->id)->rect.y);
    // 16:9 across the action stack's width.
    const ui::Rect pad = control("transform-crop-pad")->rect;
    EXPECT_NEAR(pad.h, pad.w * 9 / 16, 0.01);

    // The left edge dragged to a quarter, the bottom-right corner to three quarters.
    harness.drag(ImVec2(pad.x + 1, pad.y + pad.h / 2), ImVec2(pad.x + 1 + pad.w * 0.25f, pad.y + pad.h / 2));
    harness.drag(ImVec2(pad.maxX() - 3, pad.maxY() - 3), ImVec2(pad.x + pad.w * 0.75f - 3, pad.y + pad.h * 0.75f - 3));
    inspector.idle();
    EXPECT_NEAR(engineValue(inspector, fed.transform, "Min X"), 0.25f, 0.01f);
    EXPECT_NEAR(engineValue(inspector, fed.transform, "Max X"), 0.75f, 0.01f);
    EXPECT_NEAR(engineValue(inspector, fed.transform, "Max Y"), 0.75f, 0.01f);
    EXPECT_FLOAT_EQ(engineValue(inspector, fed.transform, "Min Y"), 0.f);
    EXPECT_TRUE(inspector.tickSendsNothing());
    EXPECT_EQ(control("transform-crop-x")->text, "X 0.25 \u2013 0.75");
    EXPECT_EQ(control("transform-crop-y")->text, "Y 0.00 \u2013 0.75");
    // The placement pad follows the crop: a rectangle half as wide.
    const ui::Rect place = control("transform-place-pad")->rect;
    EXPECT_NEAR(control("transform-place-rect")->rect.w, place.w * 0.5f, 1);
    EXPECT_NEAR(control("transform-place-rect")->rect.h, place.h * 0.75f, 1);

    // The crop's reset: the full frame again.
    ASSERT_TRUE(inspector.click("transform-crop-reset"));
    inspector.idle();
    EXPECT_FLOAT_EQ(engineValue(inspector, fed.transform, "Min X"), 0.f);
    EXPECT_FLOAT_EQ(engineValue(inspector, fed.transform, "Max Y"), 1.f);
    inspector.tick();

    // The placed rectangle's top-left corner dragged a quarter right and down: scale 0.75 about
    // the bottom-right corner. A refresh read is asked for just before the drag's last step and
    // applied after it: the pad keeps what it sent.
    const ImVec2 corner(place.x + 5, place.y + 5);
    harness.moveMouse(corner);
    harness.mouseDown(0);
    harness.moveMouse(ImVec2(corner.x + place.w * 0.125f, corner.y + place.h * 0.125f));
    ui::UiClock::advance(0.1);
    harness.moveMouse(ImVec2(corner.x + place.w * 0.25f, corner.y + place.h * 0.25f));
    harness.mouseUp(0);
    ASSERT_TRUE(inspector.engine().framesUntil([&] { return !inspector.view->readInFlight() && inspector.vm().isIdle(); }));
    harness.frames(2);
    const auto& v = inspector.view->placePad()->values;
    EXPECT_NEAR(v.scale, 0.75f, 0.01f);
    EXPECT_NEAR(v.x, 0.25f, 0.01f);
    EXPECT_NEAR(v.y, 0.25f, 0.01f);
    EXPECT_NEAR(engineValue(inspector, fed.transform, "Scale"), v.scale, 1e-6);
    EXPECT_NEAR(engineValue(inspector, fed.transform, "X"), v.x, 1e-6);
    EXPECT_NEAR(engineValue(inspector, fed.transform, "Y"), v.y, 1e-6);
    EXPECT_TRUE(inspector.tickSendsNothing());
    EXPECT_EQ(control("transform-place-offset")->text, "X 0.25  Y 0.25");
    EXPECT_EQ(control("transform-place-scale")->text, "Scale 0.75");
    // The body dragged away from the corners moves it without scaling.
    const float startX = v.x, startScale = v.scale;
    const ui::Rect placed = control("transform-place-rect")->rect;
    harness.drag(ImVec2(placed.center().x, placed.center().y),
                 ImVec2(placed.center().x - place.w * 0.1f, placed.center().y));
    inspector.idle();
    EXPECT_NEAR(engineValue(inspector, fed.transform, "X"), startX - 0.1f, 0.01f);
    EXPECT_FLOAT_EQ(engineValue(inspector, fed.transform, "Scale"), startScale);
    // A value moved in the engine moves the rectangle, and is not sent back.
    inspector.engine().await([&](VeloranEngine& e) { e.setParameterValue(inspector.parameterNamed("Y")->id, -0.5f); });
    EXPECT_TRUE(inspector.tickSendsNothing());
    EXPECT_FLOAT_EQ(inspector.view->placePad()->values.y, -0.5f);
    // The placement's reset.
    ASSERT_TRUE(inspector.click("transform-place-reset"));
    inspector.idle();
    EXPECT_FLOAT_EQ(engineValue(inspector, fed.transform, "X"), 0.f);
    EXPECT_FLOAT_EQ(engineValue(inspector, fed.transform, "Y"), 0.f);
    EXPECT_FLOAT_EQ(engineValue(inspector, fed.transform, "Scale"), 1.f);
}

TEST(TransformPadsTest, TheCroppedPictureIsSharedExactlyWhileAPlacementPadShowsIt) {
    Inspector inspector;
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    const Fed first = fedTransform(inspector);
    const Fed second = fedTransform(inspector);
    const std::string firstCrop = "transformCrop:" + first.transform, secondCrop = "transformCrop:" + second.transform;
    const auto sharedSoon = [&](const std::string& id) {
        return inspector.engine().framesUntil([&] { return shared(inspector, id); }, 20);
    };
    EXPECT_FALSE(shared(inspector, firstCrop));

    inspector.select(first.transform);
    inspector.tick();
    EXPECT_EQ(inspector.vm().graph.padPictureIds(), std::set<std::string>{firstCrop});
    EXPECT_TRUE(sharedSoon(firstCrop));
    EXPECT_FALSE(shared(inspector, secondCrop));

    // "Mode" away from 0: no placement pad, no picture; back to 0: both again.
    const std::string mode = inspector.parameterNamed("Mode")->id;
    inspector.engine().await([&](VeloranEngine& e) { e.setParameterIntValue(mode, 1); });
    inspector.tick();
    EXPECT_FALSE(inspector.view->placePad());
    EXPECT_TRUE(inspector.view->cropPad());
    inspector.idle();
    EXPECT_FALSE(shared(inspector, firstCrop));
    inspector.engine().await([&](VeloranEngine& e) { e.setParameterIntValue(mode, 0); });
    inspector.tick();
    EXPECT_TRUE(sharedSoon(firstCrop));

    // Another transform node selected with the inspector kept: its own pads and only its picture.
    inspector.vm().graph.selectNode(second.transform);
    inspector.idle();
    inspector.tick();
    ASSERT_TRUE(inspector.view->placePad());
    EXPECT_EQ(inspector.view->placePad()->nodeId(), second.transform);
    EXPECT_EQ(inspector.view->cropPad()->nodeId(), second.transform);
    EXPECT_EQ(inspector.vm().graph.padPictureIds(), std::set<std::string>{secondCrop});
    EXPECT_TRUE(sharedSoon(secondCrop));
    EXPECT_FALSE(shared(inspector, firstCrop));
    EXPECT_EQ(control("transform-place-pad")->text, secondCrop);

    // A node without the block: no pads, nothing shared; the inspector gone: nothing either.
    inspector.select(second.generator);
    inspector.tick();
    EXPECT_FALSE(inspector.view->cropPad());
    EXPECT_TRUE(inspector.vm().graph.padPictureIds().empty());
    inspector.idle();
    EXPECT_FALSE(shared(inspector, secondCrop));
    inspector.select(first.transform);
    inspector.tick();
    EXPECT_TRUE(sharedSoon(firstCrop));
    inspector.view.reset();
    inspector.idle();
    EXPECT_TRUE(inspector.vm().graph.padPictureIds().empty());
    EXPECT_FALSE(shared(inspector, firstCrop));
}
