#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// A KDE configuration file (KConfig's INI form) as Plasma writes its
// desktop layout, read only: groups by their nested names
// ("[Containments][1][Wallpaper]" is {"Containments", "1", "Wallpaper"}),
// keys with their values unescaped. Localised and flagged variants of a key
// ("Name[de]", "Image[$e]") are not read.
class PlasmaConfig {
public:
    static PlasmaConfig Parse(const QByteArray& text);

    QList<QStringList> Groups() const { return m_groups.keys(); }
    bool HasKey(const QStringList& group, const QString& key) const;
    QString Value(const QStringList& group, const QString& key, const QString& fallback = {}) const;

    // KConfig's escapes undone: \s \t \n \r \\ and \xHH.
    static QString Unescape(const QByteArray& value);

private:
    QMap<QStringList, QMap<QString, QString>> m_groups;
};

// The desktops (not the panels) of a Plasma layout, with their wallpaper.
struct PlasmaDesktop {
    QString id;            // the containment's number
    QString activity;      // activityId
    int screen = -1;       // lastScreen
    QString plugin;        // the wallpaper plugin ("org.kde.image" unless set)
    bool hasImage = false; // the image plugin's Image key is set
    QString image;         // its value: a file URL or path
};

QList<PlasmaDesktop> PlasmaDesktops(const PlasmaConfig& config);
