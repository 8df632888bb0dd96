#include "KeptSetting.h"

#include <QFile>
#include <QJsonDocument>

#include "PrivateFiles.h"

QString KeptSetting::File(const QString& stateFolder) { return stateFolder + QStringLiteral("/desktop-setting.json"); }

std::optional<KeptSetting> KeptSetting::Load(const QString& stateFolder)
{
    if (stateFolder.isEmpty())
        return std::nullopt;
    QFile file(File(stateFolder));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    if (!o.value(QStringLiteral("desktop")).isString() || !o.value(QStringLiteral("picture")).isString())
        return std::nullopt;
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
    QFile file(File(stateFolder));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
