#pragma once

#include <QString>

// Numbers held as text, the way the whole program reads and writes them.

// The leading decimal number of a text: blanks (spaces, tabs) are skipped,
// then an optional sign, digits, an optional fraction and an optional
// exponent; the first character that does not fit ends the number. A text
// without a number gives 0. Hexadecimal, "inf", "nan" and the locale's
// decimal comma are never numbers ("0x1F" -> 0, "1,5" -> 1). A value beyond
// the range of a double gives the largest finite double of its sign.
double Val(const QString& text);

// Decimal digits, a minus sign when negative, no blanks.
QString Str(int value);

// The one conversion from a real number to an integer used everywhere:
// truncation toward zero, clamped to the 32-bit range; NaN gives 0.
int RealToInteger(double value);

// The platform's line end, used in message texts.
inline const QString EndOfLine = QStringLiteral("\n");
