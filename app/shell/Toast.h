#pragma once
// The editor's short messages: a pill near the bottom of the editor carrying the editor's
// toastMessage while it holds one. It slides up and fades in, changes its text in place, and
// slides down and fades out. While it carries a message its pill takes the pointer from the views
// beneath (a click on it reaches neither the canvas nor a panel), and its button the clicks.
#include <memory>
#include <string>

#include "app/client/View.h"

class ToastView : public View {
public:
    ToastView();
    ~ToastView() override;
    // Draws over the area (the whole editor).
    void draw(ui::Rect area, ViewContext& context) override;

private:
    struct State;
    std::unique_ptr<State> state_;
};
