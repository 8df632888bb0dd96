#pragma once

#include <QString>
#include <QtGlobal>

// One typed parameter of a script run: a 32-bit integer or a text.
struct ScriptParam {
    enum class Kind { Integer, Text };

    Kind kind = Kind::Text;
    qint32 integer = 0;
    QString text;

    static ScriptParam Integer(qint32 value) { return { Kind::Integer, value, {} }; }
    static ScriptParam Text(const QString& value) { return { Kind::Text, 0, value }; }

    // The parameter as the script receives it: the decimal digits of an
    // integer (with a minus sign when negative), or the text unchanged.
    QString ArgumentText() const { return kind == Kind::Integer ? QString::number(integer) : text; }

    bool operator==(const ScriptParam&) const = default;
};
