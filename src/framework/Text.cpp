/*
 * Converts between text and numbers. Val scans the leading number by hand into a byte buffer of
 * C-locale characters and converts it with std::from_chars. It falls back to QLocale::c() only
 * when that conversion fails or gives a non-finite value. RealToInteger truncates and clamps.
 */
#include "framework/Text.h"

#include <QLocale>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

double Val(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;

    QByteArray number;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        number.append(char(text[i++].unicode()));

    auto isDigit = [&](qsizetype k) { return k < n && text[k] >= u'0' && text[k] <= u'9'; };

    bool digits = false;
    while (isDigit(i)) {
        number.append(char(text[i++].unicode()));
        digits = true;
    }
    // A point counts only next to a digit: "5." and ".5" are numbers, and a lone "." gives 0.
    if (i < n && text[i] == u'.' && (digits || isDigit(i + 1))) {
        number.append('.');
        ++i;
        while (isDigit(i)) {
            number.append(char(text[i++].unicode()));
            digits = true;
        }
    }
    if (!digits)
        return 0.0;

    // An exponent counts only when digits follow it.
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype k = i + 1;
        if (k < n && (text[k] == u'+' || text[k] == u'-'))
            ++k;
        // "2e5" gives 200000, while in "2e" or "2e+" the exponent is dropped and the result is 2.
        if (isDigit(k)) {
            number.append('e');
            for (qsizetype j = i + 1; j < k; ++j)
                number.append(char(text[j].unicode()));
            while (isDigit(k))
                number.append(char(text[k++].unicode()));
        }
    }

    // The text is now a plain C-locale number; convert it without the locale.
    double value = 0.0;
    // std::from_chars takes no leading '+', so it is skipped.
    const char* first = number.constData() + (number.startsWith('+') ? 1 : 0);
    const char* last = number.constData() + number.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc() && end == last && std::isfinite(value))
        return value;
    // Beyond what a double holds (rare): the slower reading that tells
    // too large from too small.
    bool ok = false;
    value = QLocale::c().toDouble(QString::fromLatin1(number), &ok);
    // An infinite result, or a failed read whose magnitude exceeds 1, counts as too large; a tiny
    // value falls through as read.
    if (std::isinf(value) || (!ok && std::fabs(value) > 1.0))
        return number.startsWith('-') ? -DBL_MAX : DBL_MAX;
    if (std::isnan(value))
        return 0.0;
    return value;
}

QString Str(int value)
{
    return QString::number(value);
}

int RealToInteger(double value)
{
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    // Truncation comes first: 2147483647.9 gives 2147483647, 3e9 is clamped to the int maximum,
    // and -2.7 gives -2.
    if (t >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (t <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(t);
}
