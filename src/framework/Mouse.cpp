#include "framework/Mouse.h"

#include <QAbstractEventDispatcher>
#include <QCursor>
#include <QThread>

#include "framework/Seam.h"

namespace {

// Asking the display server where the pointer is costs a round trip, which
// wakes the program's display reader and its main thread. The reads made
// while one pass of the event loop handles its events (a handler reading
// the pointer's x and then its y) share one answer; the next pass asks
// again.
class RealMouseSource : public MouseSource {
public:
    QPoint GlobalPosition() override
    {
        if (m_fresh)
            return m_position;
        m_position = QCursor::pos();
        m_fresh = watchPasses();
        return m_position;
    }

private:
    // Forgets the answer whenever the main thread's event loop begins a new
    // pass; false when there is no such loop to watch (then nothing is kept).
    bool watchPasses()
    {
        auto* dispatcher = QAbstractEventDispatcher::instance();
        if (!dispatcher || dispatcher->thread() != QThread::currentThread())
            return false;
        if (dispatcher != m_watched) {
            m_watched = dispatcher;
            auto forget = [this] { m_fresh = false; };
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, forget);
            QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, forget);
            QObject::connect(dispatcher, &QObject::destroyed, [this] {
                m_watched = nullptr;
                m_fresh = false;
            });
        }
        return true;
    }

    QPoint m_position;
    bool m_fresh = false;
    QAbstractEventDispatcher* m_watched = nullptr;
};

}

template <>
MouseSource& Seam<MouseSource>::real()
{
    static RealMouseSource source;
    return source;
}

QPoint MousePosition() { return Seam<MouseSource>::get().GlobalPosition(); }
