#include "framework/Date.h"

#include <QLocale>

#include "framework/Clock.h"
#include "framework/Seam.h"

Date::Date() : m_moment(Seam<Clock>::get().Now()) { }

QString Date::ShortDate() const
{
    return QLocale::system().toString(m_moment.date(), QLocale::ShortFormat);
}

namespace {

// A time format without its time-zone fields ("t" outside quoted text) and
// the blanks around them.
QString withoutZone(const QString& format)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
            continue;
        }
        if (!quoted && c == u't') {
            while (out.endsWith(u' ') || out.endsWith(QChar(0x202F)) || out.endsWith(QChar(0x00A0)))
                out.chop(1);
            while (i + 1 < format.size() && format[i + 1] == u't')
                ++i;
            continue;
        }
        out += c;
    }
    return out.trimmed();
}

}

QString Date::LongTime() const
{
    // The locale's long time: hours, minutes and seconds. Qt's long format
    // adds the time zone, which is left out.
    const QLocale locale = QLocale::system();
    return locale.toString(m_moment.time(), withoutZone(locale.timeFormat(QLocale::LongFormat)));
}
