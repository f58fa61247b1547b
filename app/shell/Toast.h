#pragma once
// The editor's short messages: a pill near the bottom of the editor carrying the view model's
// toastMessage while it holds one. It slides up and fades in, changes its text in place, and
// slides down and fades out; it never takes mouse input.
#include <memory>
#include <string>

#include "platform/ui/Geometry.h"

class NodeEditorViewModel;
class ThemeManager;

class ToastView {
public:
    explicit ToastView(std::shared_ptr<NodeEditorViewModel> viewModel);
    ~ToastView();
    ToastView(ToastView&&) noexcept;
    // Draws over the area (the whole editor).
    void draw(ui::Rect area, ThemeManager& theme);

private:
    std::shared_ptr<NodeEditorViewModel> viewModel_;
    struct State;
    std::unique_ptr<State> state_;
};
