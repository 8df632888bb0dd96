/*
 * Reads, shows and restores a desktop picture kept in GSettings by running the gsettings command.
 * values() lists the schema's keys on each call, and Read, Show and PutBack work only on keys it
 * lists or the desktop names. Read records each picture key and the picture-options key with its
 * printed value and, where dconf can tell, whether the user set it; PutBack sets each recorded
 * value back, or resets a key the user had not set.
 */
#include "GSettingsBackend.h"

#include <QJsonArray>

#include "Command.h"
#include "FileUri.h"
#include "GVariantText.h"

namespace {

const QString kOptionsKey = QStringLiteral("picture-options");
// Values are compared and written in GVariant's text form, so the quotes are part of them.
const QString kNoPicture = QStringLiteral("'none'");
const QString kZoom = QStringLiteral("'zoom'");

// The keys the user has set in a dconf folder; none when dconf cannot tell
// (no dconf command, or settings kept elsewhere than in dconf).
std::optional<QStringList> userSetKeys(const QString& folder)
{
    const QString backend = qEnvironmentVariable("GSETTINGS_BACKEND");
    if (!backend.isEmpty() && backend != QLatin1String("dconf"))
        return std::nullopt;
    const CommandResult dump = RunCommand(QStringLiteral("dconf"), { QStringLiteral("dump"), folder });
    if (!dump.Succeeded())
        return std::nullopt;
    QStringList keys;
    bool inFolder = false;
    for (const QByteArray& raw : dump.out.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inFolder = line == QLatin1String("[/]");
        else if (inFolder && line.contains(QLatin1Char('=')))
            keys << line.left(line.indexOf(QLatin1Char('=')));
    }
    return keys;
}

}

GSettingsBackend::Desktop GSettingsBackend::Gnome()
{
    return { QStringLiteral("gnome"), QStringLiteral("org.gnome.desktop.background"),
        QStringLiteral("/org/gnome/desktop/background/"),
        { QStringLiteral("picture-uri"), QStringLiteral("picture-uri-dark") }, true, QStringLiteral("picture-uri-dark") };
}

GSettingsBackend::Desktop GSettingsBackend::Cinnamon()
{
    return { QStringLiteral("cinnamon"), QStringLiteral("org.cinnamon.desktop.background"),
        QStringLiteral("/org/cinnamon/desktop/background/"), { QStringLiteral("picture-uri") }, true, {} };
}

GSettingsBackend::Desktop GSettingsBackend::Mate()
{
    return { QStringLiteral("mate"), QStringLiteral("org.mate.background"), QStringLiteral("/org/mate/desktop/background/"),
        { QStringLiteral("picture-filename") }, false, {} };
}

std::optional<QList<std::pair<QString, QString>>> GSettingsBackend::values() const
{
    // One line per key: schema, key and value, the value in GVariant's text
    // form (which escapes line ends, so one line holds it whole).
    const CommandResult list = RunCommand(QStringLiteral("gsettings"), { QStringLiteral("list-recursively"), m_desktop.schema });
    if (!list.Succeeded())
        return std::nullopt;
    QList<std::pair<QString, QString>> out;
    // The trailing blank keeps lines of child schemas, whose names continue after a dot, from
    // matching.
    const QString prefix = m_desktop.schema + QLatin1Char(' ');
    for (const QByteArray& raw : list.out.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (!line.startsWith(prefix))
            continue;
        const QString rest = line.mid(prefix.size());
        const qsizetype blank = rest.indexOf(QLatin1Char(' '));
        // blank > 0 drops a line with an empty key or with no blank at all; the value keeps any
        // blanks after the first.
        if (blank > 0)
            out.append({ rest.left(blank), rest.mid(blank + 1) });
    }
    return out;
}

bool GSettingsBackend::darkStyle() const
{
    if (m_desktop.darkKey.isEmpty())
        return false;
    const CommandResult scheme = RunCommand(QStringLiteral("gsettings"),
        { QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme") });
    return scheme.Succeeded() && scheme.out.trimmed() == "'prefer-dark'";
}

std::optional<DesktopSetting> GSettingsBackend::Read()
{
    const auto current = values();
    if (!current)
        return std::nullopt;
    const std::optional<QStringList> userSet = userSetKeys(m_desktop.dconfPath);

    DesktopSetting result;
    QJsonArray keys;
    QString shownKey;
    // Entries are recorded in the order of pictureKeys, then the options key, whatever order
    // gsettings printed them in.
    for (const QString& key : m_desktop.pictureKeys + QStringList { kOptionsKey }) {
        for (const auto& [name, value] : *current) {
            if (name != key)
                continue;
            QJsonObject entry { { QStringLiteral("key"), name }, { QStringLiteral("value"), value } };
            // The "set" flag is left out when dconf cannot tell, and PutBack then writes the value
            // rather than resetting it.
            if (userSet)
                entry.insert(QStringLiteral("set"), userSet->contains(name));
            keys.append(entry);
            // The first picture key found is the one reported, unless the dark key is found later
            // while the style is dark: for GNOME with a dark style, picture-uri is taken first and
            // then replaced by picture-uri-dark.
            if (m_desktop.pictureKeys.contains(name) && (shownKey.isEmpty() || (name == m_desktop.darkKey && darkStyle()))) {
                shownKey = name;
                const QString text = GVariantText::ParseString(value).value_or(QString());
                // A desktop of plain paths reports only an absolute path; a value that is not a
                // string literal, or a URI that is not a local file, leaves the picture empty.
                result.picture = m_desktop.uris ? FileUri::ToPath(text) : (text.startsWith(QLatin1Char('/')) ? text : QString());
            }
        }
    }
    // No picture key in the schema means this desktop has no setting to read.
    if (shownKey.isEmpty())
        return std::nullopt;
    result.setting.insert(QStringLiteral("keys"), keys);
    return result;
}

bool GSettingsBackend::Show(const QString& file)
{
    const auto current = values();
    if (!current)
        return false;
    const QString value = GVariantText::String(m_desktop.uris ? FileUri::FromPath(file) : file);
    bool shown = false;
    bool ok = true;
    for (const auto& [name, old] : *current) {
        QString wanted;
        // Only keys the schema has are set; a picture key the schema lacks is never tried.
        if (m_desktop.pictureKeys.contains(name))
            wanted = value;
        else if (name == kOptionsKey && old == kNoPicture)
            wanted = kZoom;
        else
            continue;
        const bool set = RunCommand(QStringLiteral("gsettings"), { QStringLiteral("set"), m_desktop.schema, name, wanted }).Succeeded();
        ok = ok && set;
        shown = shown || m_desktop.pictureKeys.contains(name);
    }
    // False when no picture key was there to set, even if every command succeeded.
    return shown && ok;
}

bool GSettingsBackend::PutBack(const QJsonObject& setting)
{
    bool ok = true;
    for (const QJsonValue& item : setting.value(QStringLiteral("keys")).toArray()) {
        const QJsonObject entry = item.toObject();
        const QString key = entry.value(QStringLiteral("key")).toString();
        // Keys outside this desktop's picture keys and the options key are ignored, so a record
        // naming other keys cannot change them.
        if (!m_desktop.pictureKeys.contains(key) && key != kOptionsKey)
            continue;
        QStringList arguments;
        // Only an explicit false resets; a missing flag or true writes the recorded value.
        if (entry.value(QStringLiteral("set")) == QJsonValue(false))
            arguments = { QStringLiteral("reset"), m_desktop.schema, key };
        else
            arguments = { QStringLiteral("set"), m_desktop.schema, key, entry.value(QStringLiteral("value")).toString() };
        // The command runs before ok is tested, so each key is tried even after an earlier
        // failure.
        ok = RunCommand(QStringLiteral("gsettings"), arguments).Succeeded() && ok;
    }
    return ok;
}
