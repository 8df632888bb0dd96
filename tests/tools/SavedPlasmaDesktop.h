#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// One Plasma desktop as the desktop-picture tool keeps it in the setting it
// reports: its containment's id, its wallpaper plugin and the image (null
// when the plugin shows none).
inline QJsonObject SavedPlasmaDesktop(const QString& id, const QString& plugin, const QJsonValue& image)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("plugin"), plugin);
    o.insert(QStringLiteral("image"), image);
    return o;
}
