#pragma once
// The guided tour's vocabulary: its eleven steps in order of progress, the side of a node its
// tooltip stands on, and every text it shows.
#include <array>
#include <optional>

enum class HelpStep {
    placeSource = 0,
    placeEffect = 1,
    connectSourceToEffect = 2,
    placeSecondSource = 3,
    blendViaOutputs = 4,
    openInspector = 5,
    editBlendMode = 6,
    editAlpha = 7,
    actionButtonsTour = 8,
    shareHelp = 9,
    completion = 10,
};

// Where a node's tooltip stands: left of the node, right of it, under or over it.
enum class HelpTooltipSide { leading, trailing, below, above };

// Every step in order, placeSource first.
extern const std::array<HelpStep, 11> allHelpSteps;
// The step of a raw value 0..10; none for any other.
std::optional<HelpStep> helpStepFromRaw(long long raw);

namespace HelpStrings {
extern const char* const welcomeTitle;
extern const char* const welcomeThanks;
extern const char* const welcomeSources;
extern const char* const welcomeDragSource;
extern const char* const addEffectTitle;
extern const char* const addEffectBody;
extern const char* const connectTitle;
extern const char* const connectBody;
extern const char* const completeConnectionTitle;
extern const char* const completeConnectionBody;
extern const char* const secondSourceTitle;
extern const char* const secondSourceBody;
extern const char* const secondSourceHint;
extern const char* const openSettingsTitle;
extern const char* const openSettingsBody;
extern const char* const blendSettingsTitle;
extern const char* const blendModeBody;
extern const char* const blendStrengthBody;
extern const char* const otherNodesHint;
extern const char* const createBlendTitle;
extern const char* const createBlendBody;
extern const char* const dropBlendTitle;
extern const char* const commonActionsTitle;
extern const char* const actionUndo;
extern const char* const actionRedo;
extern const char* const actionRecenter;
extern const char* const actionTutorial;
extern const char* const actionClear;
extern const char* const actionFit;
extern const char* const shareTitle;
extern const char* const shareBody;
extern const char* const shareStepButton;
extern const char* const shareStepDetails;
extern const char* const shareStepPreview;
extern const char* const shareStepUpload;
extern const char* const shareFooter;
extern const char* const thanksTitle;
extern const char* const thanksIntro;
extern const char* const thanksInvite;
extern const char* const thanksFeedback;
extern const char* const thanksSignOff;
}  // namespace HelpStrings
