#include "framework/Screen.h"

#include <QGuiApplication>
#include <QScreen>

#include "framework/Seam.h"

namespace {

class RealScreenSource : public ScreenSource {
public:
    int Count() override { return int(screens().size()); }
    QRect Geometry(int index) override
    {
        QScreen* s = screenAt(index);
        return s ? s->geometry() : QRect();
    }
    QRect AvailableGeometry(int index) override
    {
        QScreen* s = screenAt(index);
        return s ? s->availableGeometry() : QRect();
    }

private:
    // The main screen first, then the others.
    static QList<QScreen*> screens()
    {
        QList<QScreen*> list = QGuiApplication::screens();
        QScreen* primary = QGuiApplication::primaryScreen();
        if (primary) {
            list.removeAll(primary);
            list.prepend(primary);
        }
        return list;
    }
    static QScreen* screenAt(int index)
    {
        const QList<QScreen*> list = screens();
        return index >= 0 && index < list.size() ? list.at(index) : nullptr;
    }
};

}

template <>
ScreenSource& Seam<ScreenSource>::real()
{
    static RealScreenSource source;
    return source;
}

Screen::Screen(int index)
{
    ScreenSource& source = Seam<ScreenSource>::get();
    if (index >= 0 && index < source.Count()) {
        m_geometry = source.Geometry(index);
        m_available = source.AvailableGeometry(index);
    }
}

int Screen::ScreenCount() { return Seam<ScreenSource>::get().Count(); }
