#pragma once
// Layout helpers: stacks with token spacing, padding, fixed and flexible frames, so that views
// place their pieces without computing positions by hand.
//
//   DSStack row(DSAxis::horizontal, theme.spacing().sm);
//   row.item([&] { DSButton(...); });
//   row.item([&] { DSText(...); });
#include <functional>

#include "platform/ui/Geometry.h"

enum class DSAxis { horizontal, vertical };

class DSStack {
public:
    DSStack(DSAxis axis, double spacing);
    ~DSStack();
    DSStack(const DSStack&) = delete;
    DSStack& operator=(const DSStack&) = delete;
    void item(const std::function<void()>& content);
    // A flexible gap: the rest of the row's width (horizontal stacks) given by the caller.
    void spacer(float length);

private:
    DSAxis axis_;
    float spacing_;
    bool first_ = true;
};

// The content inset on every side (top, leading, bottom, trailing).
void DSPadding(float top, float leading, float bottom, float trailing, const std::function<void()>& content);
inline void DSPadding(float all, const std::function<void()>& content) { DSPadding(all, all, all, all, content); }
// The content in a frame of a fixed size (a size of 0 takes what the container offers); the
// content's width for items is the frame's.
void DSFrame(float width, float height, const std::function<void()>& content);
// The space the container still offers.
ui::Vec2 DSAvailable();

// While it lives, the current window's items end at `right` (screen points): controls that take
// the width they are offered (sliders, pickers, wrapped text) fit a column.
class DSRightEdgeScope {
public:
    explicit DSRightEdgeScope(float right);
    ~DSRightEdgeScope();
    DSRightEdgeScope(const DSRightEdgeScope&) = delete;
    DSRightEdgeScope& operator=(const DSRightEdgeScope&) = delete;

private:
    float contentRight_, workRight_;
};
