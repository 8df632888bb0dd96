/*
 * Reads Plasma's layout text into a map from nested group names to key/value maps, then picks the
 * desktop containments out of it. Parse follows the current group from each "[...]" header line
 * and stores each unescaped value under it, so key lines before any header land in the empty group
 * and a repeated key keeps its last value. PlasmaDesktops walks the {"Containments", N} groups,
 * drops panels and bars, and reads each desktop's plugin and its nested image group's Image value,
 * sorted by number.
 */
#include "PlasmaConfig.h"

#include <algorithm>

namespace {

const QString kImagePlugin = QStringLiteral("org.kde.image");

// The group names of a "[a][b][c]" line, each unescaped.
QStringList groupNames(const QByteArray& line)
{
    QStringList names;
    qsizetype i = 0;
    // Stops at the first character after a "]" that opens no further group, or at a "[" left
    // unclosed.
    while (i < line.size() && line.at(i) == '[') {
        const qsizetype close = line.indexOf(']', i + 1);
        if (close < 0)
            break;
        const QByteArray name = line.mid(i + 1, close - i - 1);
        // "[$i]" and the like are flags of the group, not part of its name.
        if (!name.startsWith('$'))
            names << PlasmaConfig::Unescape(name);
        i = close + 1;
    }
    return names;
}

}

QString PlasmaConfig::Unescape(const QByteArray& value)
{
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        // A backslash ending the value is kept as it is.
        if (c != '\\' || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        const char e = value.at(++i);
        switch (e) {
        case 's': out += ' '; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        case 'x': {
            bool ok = false;
            const int byte = value.mid(i + 1, 2).toInt(&ok, 16);
            // "\x41" becomes "A"; "\x4" at the value's end, or non-hex digits, keeps "\x"
            // literally and reads on from the next character.
            if (ok && i + 2 < value.size()) {
                out += char(byte);
                i += 2;
            } else {
                out += "\\x";
            }
            break;
        }
        // An unknown escape keeps its backslash and its character.
        default:
            out += '\\';
            out += e;
            break;
        }
    }
    return QString::fromUtf8(out);
}

PlasmaConfig PlasmaConfig::Parse(const QByteArray& text)
{
    PlasmaConfig config;
    QStringList group;
    // Trimming also drops the "\r" of a CRLF line.
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            group = groupNames(line);
            // Registers the group even with no keys, so Groups() still lists it.
            config.m_groups[group];
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // Skips lines with no "=" or an empty key.
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        // "Name[de]" and "Image[$e]" are passed over, so only the plain key is read.
        if (key.contains('['))
            continue;
        config.m_groups[group][QString::fromUtf8(key)] = Unescape(line.mid(equals + 1).trimmed());
    }
    return config;
}

bool PlasmaConfig::HasKey(const QStringList& group, const QString& key) const
{
    const auto it = m_groups.constFind(group);
    return it != m_groups.cend() && it->contains(key);
}

QString PlasmaConfig::Value(const QStringList& group, const QString& key, const QString& fallback) const
{
    const auto it = m_groups.constFind(group);
    return it != m_groups.cend() ? it->value(key, fallback) : fallback;
}

QList<PlasmaDesktop> PlasmaDesktops(const PlasmaConfig& config)
{
    QList<PlasmaDesktop> desktops;
    for (const QStringList& group : config.Groups()) {
        if (group.size() != 2 || group.at(0) != QLatin1String("Containments"))
            continue;
        const QString plugin = config.Value(group, QStringLiteral("plugin"));
        // Desktops carry a wallpaper. So do a panel and its system tray in
        // the layout, which Plasma never paints: they are told by their form
        // (a horizontal or vertical bar).
        const bool wallpaper = config.HasKey(group, QStringLiteral("wallpaperplugin"))
            || plugin == QLatin1String("org.kde.plasma.folder") || plugin == QLatin1String("org.kde.desktopcontainment");
        const QString form = config.Value(group, QStringLiteral("formfactor"));
        const bool bar = form == QLatin1String("2") || form == QLatin1String("3");
        if (!wallpaper || bar || plugin == QLatin1String("org.kde.panel"))
            continue;
        PlasmaDesktop d;
        d.id = group.at(1);
        d.activity = config.Value(group, QStringLiteral("activityId"));
        bool ok = false;
        // A missing or non-numeric lastScreen gives -1.
        d.screen = config.Value(group, QStringLiteral("lastScreen")).toInt(&ok);
        if (!ok)
            d.screen = -1;
        d.plugin = config.Value(group, QStringLiteral("wallpaperplugin"), kImagePlugin);
        const QStringList image = group + QStringList { QStringLiteral("Wallpaper"), kImagePlugin, QStringLiteral("General") };
        // hasImage separates an absent Image key from one set to an empty value, which Value alone
        // cannot.
        d.hasImage = config.HasKey(image, QStringLiteral("Image"));
        d.image = config.Value(image, QStringLiteral("Image"));
        desktops << d;
    }
    // Numeric order puts "10" after "9"; an id that is not a number sorts as 0.
    std::sort(desktops.begin(), desktops.end(), [](const PlasmaDesktop& a, const PlasmaDesktop& b) {
        return a.id.toLongLong() < b.id.toLongLong();
    });
    return desktops;
}
