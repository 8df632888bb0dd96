#pragma once

#include <QDateTime>
#include <QString>

// A moment with the texts the user's locale gives it. A default Date is the
// current moment (taken once, from the clock seam).
class Date {
public:
    Date();
    explicit Date(const QDateTime& moment) : m_moment(moment) { }

    // The locale's short date text, e.g. "24/05/2024" or "5/24/24".
    QString ShortDate() const;
    // The locale's long time text, with seconds, e.g. "14:03:09 CEST".
    QString LongTime() const;

    QDateTime Moment() const { return m_moment; }

private:
    QDateTime m_moment;
};
