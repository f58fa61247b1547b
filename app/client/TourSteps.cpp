/*
 * Holds the tour's data: the table of steps, a checked conversion from a plain number to a step,
 * and the texts. The table is indexed by the steps' enum values, and helpStepFromRaw() relies on
 * that match to turn a number into a step. The texts are pointers to string literals, so they live
 * as long as the program and nobody frees them. The table and the texts are constants, so reading
 * them needs no set-up call and no order.
 */
#include "app/client/TourSteps.h"

// Each step stands at the index of its enum value: placeSource (0) first, completion (10) last. A
// step added to the enum goes in at the same place here, and the size 11 changes here and in the
// header. With fewer entries than the size, std::array fills the rest with value 0, which is
// placeSource, and the compiler does not complain.
const std::array<HelpStep, 11> allHelpSteps = {
    HelpStep::placeSource,     HelpStep::placeEffect,   HelpStep::connectSourceToEffect, HelpStep::placeSecondSource,
    HelpStep::blendViaOutputs, HelpStep::openInspector, HelpStep::editBlendMode,         HelpStep::editAlpha,
    HelpStep::actionButtonsTour, HelpStep::shareHelp,   HelpStep::completion,
};

std::optional<HelpStep> helpStepFromRaw(long long raw) {
    // The range is checked before the cast to size_t, which would turn -1 into a huge index. The
    // size is cast to a signed type so that a negative raw compares as negative. 10 gives
    // completion; 11 and -1 give none.
    if (raw < 0 || raw >= static_cast<long long>(allHelpSteps.size())) return std::nullopt;
    return allHelpSteps[size_t(raw)];
}

namespace HelpStrings {
// A const at namespace scope is private to its file by default; the extern declarations in the
// header make these names visible to other files.
const char* const welcomeTitle = "Welcome to Veloran!";
const char* const welcomeThanks =
    "Thank you so much for being here.\n\nTo skip this tutorial, click the ? icon in the bottom right.";
// Adjacent literals are joined with nothing between them, so the space before a closing quote is
// what keeps the words apart.
const char* const welcomeSources =
    "Everything in Veloran starts with a Source. A Source can be a live generated scene (\"effect\"), video file, "
    "webcam feed, and more.";
const char* const welcomeDragSource = "To start, click and drag a Source from the sidebar over to the canvas.";
const char* const addEffectTitle = "Add an Effect";
const char* const addEffectBody =
    "Grab any Effect you see in the sidebar and drag it to the canvas. If you're not sure, try Kaleidoscope or "
    "Pixelate.";
const char* const connectTitle = "Let's connect our Source to the Effect.";
// The line break stands in place of a space in mid-sentence, so removing it would run two words
// together.
const char* const connectBody =
    "Click and drag from the filled pin on the right side of the Source\nto the hollow pin on the left side of the "
    "Effect.";
const char* const completeConnectionTitle = "Complete the connection";
const char* const completeConnectionBody = "Drag to the hollow pin on your Effect.";
const char* const secondSourceTitle = "Adding another Source";
const char* const secondSourceBody = "Add a second Source to the canvas.";
const char* const secondSourceHint = "You can also use a Webcam or video from the Library.";
const char* const openSettingsTitle = "Open the Effect Settings";
const char* const openSettingsBody = "Click inside the Blend node or its preview to open its Settings pane.";
const char* const blendSettingsTitle = "Blend Settings";
// "First" here and "Now" in the next text follow the order of editBlendMode and editAlpha in the
// table.
const char* const blendModeBody = "First, select a different Mode to change how the images blend.";
const char* const blendStrengthBody = "Now, use the Main Input Strength slider to change the opacity of the blend.";
const char* const otherNodesHint = "You can click on other nodes to change their settings, too.";
const char* const createBlendTitle = "Create a Blend";
const char* const createBlendBody =
    "You can blend two nodes together by connecting their output pins.\n\nDrag from this output pin to the output "
    "pin on the other node.";
const char* const dropBlendTitle = "Drop it on this output pin to create a Blend.";
const char* const commonActionsTitle = "Common Actions";
const char* const actionUndo = "Undoes the last action";
const char* const actionRedo = "Redoes the last action";
const char* const actionRecenter = "Moves the camera so all the nodes are in view";
const char* const actionTutorial = "Turns this tutorial on/off";
const char* const actionClear = "Clears the canvas, deleting all nodes and connections";
const char* const actionFit = "Scales the canvas to fit the content";
const char* const shareTitle = "Share Your Creation";
const char* const shareBody = "You can share your node setup with others!";
const char* const shareStepButton = "Click the Share button (or right-click any node and select \"Share Strand...\")";
const char* const shareStepDetails = "Add a title and description for your creation";
const char* const shareStepPreview = "The preview image is captured automatically from your output";
const char* const shareStepUpload = "Click Share to upload and get a link you can share anywhere!";
const char* const shareFooter = "Others can open your strand directly in Veloran from the link.";
const char* const thanksTitle = "Thank you for being a part of Veloran!";
const char* const thanksIntro =
    "I really appreciate you taking the time to try out this app. The goal of Veloran is to make live video "
    "available for everyone, the best way for me to do that is to listen to you!";
const char* const thanksInvite =
    "I hope you can continue playing around and make something cool. Try using a Webcam, videos from the Library, "
    "or ones you've filmed yourself.";
const char* const thanksFeedback =
    "Once you're done, please tell me what you think: use the Send Feedback item of the Veloran menu, drop by the "
    "community's chat server or forum, or send me a direct message.\n\n"
    "What was cool? What was confusing? What broke? What's missing? Every answer helps.";
const char* const thanksSignOff = "With love and pixels -\nMira";
}  // namespace HelpStrings
