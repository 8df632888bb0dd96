#include "framework/Clock.h"

#include <QLocale>
#include <QRegularExpression>

#include "framework/Seam.h"

namespace {

class RealClock : public Clock {
public:
    QDateTime Now() override { return QDateTime::currentDateTime(); }
};

}

template <>
Clock& Seam<Clock>::real()
{
    static RealClock clock;
    return clock;
}

Date::Date() : m_moment(Seam<Clock>::get().Now()) { }

QString Date::ShortDate() const
{
    return QLocale::system().toString(m_moment.date(), QLocale::ShortFormat);
}

QString Date::LongTime() const
{
    // The locale's long time is hours, minutes and seconds; Qt's long format
    // adds the time zone, which is left out.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QRegularExpression(QStringLiteral("\\s*\\(?t+\\)?\\s*")));
    return QLocale::system().toString(m_moment.time(), format.trimmed());
}
