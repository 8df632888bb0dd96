#include "GVariantText.h"

#include <QList>

namespace GVariantText {

namespace {

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// `digits` hex digits at s[i]; none when they are not all there.
std::optional<char32_t> hexAt(const QString& s, qsizetype i, int digits)
{
    if (i + digits > s.size())
        return std::nullopt;
    char32_t value = 0;
    for (int k = 0; k < digits; ++k) {
        const int h = hexValue(s.at(i + k));
        if (h < 0)
            return std::nullopt;
        value = value * 16 + char32_t(h);
    }
    return value;
}

}

std::optional<QString> ParseString(const QString& literal)
{
    const QString s = literal.trimmed();
    if (s.size() < 2)
        return std::nullopt;
    const QChar quote = s.front();
    // Either quote may open a literal, but it must close with the same one; the other kind of
    // quote inside is plain text.
    if ((quote != QLatin1Char('\'') && quote != QLatin1Char('"')) || s.back() != quote)
        return std::nullopt;
    QString out;
    const qsizetype end = s.size() - 1;
    for (qsizetype i = 1; i < end; ++i) {
        const QChar c = s.at(i);
        if (c == quote)
            return std::nullopt; // an unescaped quote ends the literal early
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // A backslash just before the closing quote, as in 'a\', has nothing left to escape and
        // rejects the literal.
        if (++i >= end)
            return std::nullopt;
        const QChar e = s.at(i);
        switch (e.unicode()) {
        case 'a': out += QChar(0x07); break;
        case 'b': out += QChar(0x08); break;
        case 'f': out += QChar(0x0c); break;
        case 'n': out += QChar(0x0a); break;
        case 'r': out += QChar(0x0d); break;
        case 't': out += QChar(0x09); break;
        case 'v': out += QChar(0x0b); break;
        case 'u':
        case 'U': {
            const int digits = e == QLatin1Char('u') ? 4 : 8;
            const std::optional<char32_t> code = hexAt(s, i + 1, digits);
            // A value above 0x10ffff, beyond the last Unicode code point, rejects the literal.
            if (!code || *code > 0x10ffff)
                return std::nullopt;
            out += QString::fromUcs4(&*code, 1);
            i += digits;
            break;
        }
        default:
            out += e; // \\ \' \" and any other escaped character stand for themselves
            break;
        }
    }
    return out;
}

QString String(const QString& text)
{
    QString out = QStringLiteral("'");
    for (char32_t c : text.toUcs4()) {
        if (c == '\\' || c == '\'') {
            out += QLatin1Char('\\');
            out += QChar(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += QChar(c);
        } else if (c <= 0xffff) {
            out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        } else {
            out += QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'));
        }
    }
    return out + QLatin1Char('\'');
}

}
