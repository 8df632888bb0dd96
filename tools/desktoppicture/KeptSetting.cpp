/*
 * Stores and loads the kept desktop setting as one JSON object in the state folder, with desktop,
 * picture, setting and shown members. Load and Text read the file through keptText, which caps it
 * at kMaxBytes; Save creates the folders and writes it through PrivateFiles.
 */
#include "KeptSetting.h"

#include <QFile>
#include <QJsonDocument>

#include "PrivateFiles.h"
#include "framework/PlainFile.h"

namespace {

// More than any desktop's setting takes.
constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

// The kept setting's text, read only when a plain file holds it: never
// waited on, whatever was put at its name.
std::optional<QByteArray> keptText(const QString& stateFolder)
{
    return PlainFile::Read(KeptSetting::File(stateFolder), kMaxBytes);
}

}

QString KeptSetting::File(const QString& stateFolder) { return stateFolder + QStringLiteral("/desktop-setting.json"); }

std::optional<KeptSetting> KeptSetting::Load(const QString& stateFolder)
{
    if (stateFolder.isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> text = keptText(stateFolder);
    if (!text)
        return std::nullopt;
    // Text that is not a JSON object yields an empty object, which fails the check below, so a
    // damaged file reads as nothing kept.
    const QJsonObject o = QJsonDocument::fromJson(*text).object();
    if (!o.value(QStringLiteral("desktop")).isString() || !o.value(QStringLiteral("picture")).isString())
        return std::nullopt;
    // A missing setting or shown member reads as an empty object or an empty string.
    return KeptSetting { o.value(QStringLiteral("desktop")).toString(), o.value(QStringLiteral("picture")).toString(),
        o.value(QStringLiteral("setting")).toObject(), o.value(QStringLiteral("shown")).toString() };
}

bool KeptSetting::Save(const QString& stateFolder) const
{
    if (stateFolder.isEmpty() || !PrivateFiles::MakeFolders(stateFolder))
        return false;
    const QJsonObject o { { QStringLiteral("desktop"), desktop }, { QStringLiteral("picture"), picture },
        { QStringLiteral("setting"), setting }, { QStringLiteral("shown"), shown } };
    const QByteArray text = QJsonDocument(o).toJson();
    return PrivateFiles::Write(File(stateFolder), text);
}

QString KeptSetting::Text(const QString& stateFolder)
{
    return QString::fromUtf8(keptText(stateFolder).value_or(QByteArray()));
}
