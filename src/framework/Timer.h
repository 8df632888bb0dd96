#pragma once

#include <QPointer>

#include "framework/Control.h"

class QTimer;

// A timer of a window: Action runs every Period milliseconds on the event
// loop, between events, never re-entrantly. A repeating timer's ticks fall
// on round instants of the clock, shared with the program's other timers. It starts when created (it
// first fires once the window is built), ticks while the window is hidden,
// stops when the window is closed and never fires after.
// Mode: 0 off, 1 single (fires once, then off), 2 multiple (repeating).
class Timer : public Control {
public:
    enum { ModeOff = 0, ModeSingle = 1, ModeMultiple = 2 };

    Timer();
    ~Timer() override;

    void Create(::Window* window, const QString& name);

    int Period() const { return m_period; }
    void SetPeriod(int milliseconds);
    int Mode() const { return m_mode; }
    void SetMode(int mode);
    bool Enabled() const { return m_enabled; }
    // Starts the period again from now.
    // Stops for good (the window is closing).
    void Stop();

    // Runs Action as a tick would (tests).
    void Fire();

    std::function<void()> Action;

private:
    void restart();

    QPointer<QTimer> m_timer;
    int m_period = 1000;
    int m_mode = ModeMultiple;
    bool m_enabled = true;
    bool m_firing = false;
};
