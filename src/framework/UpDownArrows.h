#pragma once

#include "framework/Control.h"

// Up/down arrows: Up or Down fires on each click of its arrow (repeated
// while held). Takes no keyboard focus.
class UpDownArrows : public RectControl {
public:
    void Create(::Window* window, const QString& name, int left, int top, int width, int height);

    // Fires the events as a click on an arrow would.
    void ClickUp();
    void ClickDown();

    std::function<void()> Up;
    std::function<void()> Down;
};
