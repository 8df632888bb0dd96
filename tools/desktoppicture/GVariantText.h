#pragma once

#include <QString>
#include <optional>

// GVariant's text form of a string, as gsettings prints and parses it.
namespace GVariantText {

// The text of a string literal ('...' or "...", with GVariant's escapes);
// none for anything else.
std::optional<QString> ParseString(const QString& literal);

// A string literal of text that gsettings parses back to exactly text. It
// is plain ASCII (everything else escaped), so it passes unchanged through
// any locale.
QString String(const QString& text);

}
