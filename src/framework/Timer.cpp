#include "framework/Timer.h"

#include <QTimer>

#include "framework/Application.h"
#include "framework/Window.h"

Timer::Timer() = default;

Timer::~Timer()
{
    delete m_timer.data();
}

void Timer::Create(::Window* window, const QString& name)
{
    registerWith(window, name);
    m_timer = new QTimer(window);
    // Coarse timers keep their period but settle on round instants of the
    // clock, so the program's timers of 100, 250 and 500 ms wake it together
    // (12 times a second) instead of each at its own moment.
    m_timer->setTimerType(Qt::CoarseTimer);
    QObject::connect(m_timer.data(), &QTimer::timeout, m_timer.data(), [this] {
        // Never before the window's opening has run, never while it closes.
        if (ParentWindow() && (ParentWindow()->Closing() || !ParentWindow()->IsOpened()))
            return;
        Fire();
    });
    restart();
}

void Timer::restart()
{
    if (!m_timer)
        return;
    if (m_mode == ModeOff || !m_enabled || (ParentWindow() && ParentWindow()->Closing())) {
        m_timer->stop();
        return;
    }
    m_timer->setSingleShot(m_mode == ModeSingle);
    m_timer->setInterval(std::max(1, m_period));
    m_timer->start();
}

void Timer::SetPeriod(int milliseconds)
{
    m_period = milliseconds;
    restart();
}

void Timer::SetMode(int mode)
{
    m_mode = mode;
    restart();
}

void Timer::Stop()
{
    m_enabled = false;
    if (m_timer)
        m_timer->stop();
}

void Timer::Fire()
{
    // A tick arriving while Action still runs (a modal dialog's loop) is
    // dropped: Action never runs re-entrantly.
    if (m_firing)
        return;
    if (m_mode == ModeSingle)
        m_mode = ModeOff;
    m_firing = true;
    if (Action)
        Application::Guard(std::function<void()>(Action));
    m_firing = false;
}
