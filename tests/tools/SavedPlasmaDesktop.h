#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QRegularExpression>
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

// The desktops each script that Plasma's shell stand-in logged puts back
// (the log holds each script followed by a \001 byte); an empty array for
// a script that carries none.
inline QList<QJsonArray> PutBackByPlasmaShell(const QByteArray& log)
{
    QList<QJsonArray> out;
    QList<QByteArray> scripts = log.split('\001');
    scripts.removeLast();
    for (const QByteArray& script : scripts) {
        const QRegularExpressionMatch saved
            = QRegularExpression(QStringLiteral("^var saved = (.*);$"), QRegularExpression::MultilineOption).match(QString::fromUtf8(script));
        out << QJsonDocument::fromJson(saved.captured(1).toUtf8()).array();
    }
    return out;
}
