#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "PlasmaConfig.h"

// The activity of PlasmaLayout, and Plasma's activity manager's settings
// (kactivitymanagerdrc) that make it the current one: a layout's desktops
// are shown only for an activity the manager knows.
inline QByteArray PlasmaActivities() { return "[activities]\nd2d1a1c4-0000-4000-8000-000000000001=Default\n\n[main]\ncurrentActivity=d2d1a1c4-0000-4000-8000-000000000001\n"; }

// Plasma's layout file (plasma-org.kde.plasma.desktop-appletsrc) as Plasma
// 5.27 writes it for a new user, with a second monitor's desktop besides:
// desktop 1 on the first screen with the image wallpaper, showing image
// (the text of its "Image=" line: a file URL, or a plain path as Plasma's
// settings dialog writes it; no line at all when none); the panel 2 and its
// system tray 8, which carry a wallpaper plugin too; desktop 20, of a
// screen that is not connected now, with the colour wallpaper and no image.
inline QByteArray PlasmaLayout(const std::optional<QString>& image)
{
    QByteArray text = "[ActionPlugins][0]\nRightButton;NoModifier=org.kde.contextmenu\nwheel:Vertical;NoModifier=org.kde.switchdesktop\n\n"
                      "[ActionPlugins][1]\nRightButton;NoModifier=org.kde.contextmenu\n\n"
                      "[Containments][1]\nItemGeometriesHorizontal=\nactivityId=d2d1a1c4-0000-4000-8000-000000000001\nformfactor=0\n"
                      "immutability=1\nlastScreen=0\nlocation=0\nplugin=org.kde.plasma.folder\nwallpaperplugin=org.kde.image\n\n";
    if (image)
        text += "[Containments][1][Wallpaper][org.kde.image][General]\nImage=" + image->toUtf8() + "\n\n";
    text += "[Containments][2]\nactivityId=\nformfactor=2\nimmutability=1\nlastScreen=0\nlocation=4\nplugin=org.kde.panel\n"
            "wallpaperplugin=org.kde.image\n\n"
            "[Containments][2][Applets][3]\nimmutability=1\nplugin=org.kde.plasma.kickoff\n\n"
            "[Containments][2][Applets][4]\nimmutability=1\nplugin=org.kde.plasma.pager\n\n"
            "[Containments][2][Applets][5]\nimmutability=1\nplugin=org.kde.plasma.icontasks\n\n"
            "[Containments][2][Applets][7]\nimmutability=1\nplugin=org.kde.plasma.systemtray\n\n"
            "[Containments][2][Applets][7][Configuration]\nPreloadWeight=55\nSystrayContainmentId=8\n\n"
            "[Containments][2][General]\nAppletOrder=3;4;5;7\n\n"
            "[Containments][20]\nactivityId=d2d1a1c4-0000-4000-8000-000000000001\nformfactor=0\nimmutability=1\nlastScreen=1\n"
            "location=0\nplugin=org.kde.plasma.folder\nwallpaperplugin=org.kde.color\n\n"
            "[Containments][20][Wallpaper][org.kde.color][General]\nColor=200,40,40\n\n"
            "[Containments][8]\nactivityId=\nformfactor=2\nimmutability=1\nlastScreen=0\nlocation=4\n"
            "plugin=org.kde.plasma.private.systemtray\nwallpaperplugin=org.kde.image\n\n"
            "[Containments][8][Applets][9]\nimmutability=1\nplugin=org.kde.plasma.clipboard\n\n"
            "[ScreenMapping]\nitemsOnDisabledScreens=\n";
    return text;
}

// What a layout's desktops keep of their wallpaper, desktop by desktop:
// "[id]", its plugin line, and the image plugin's Image line as the file
// has it (none when there is none); only the desktops of only, when given.
// Desktops of no activity (none, or the null one) are left out: Plasma
// makes one when it starts before its activity manager has answered, never
// shows it once the manager has, and drops it when it next starts.
inline std::string PlasmaWallpaperLines(const QByteArray& layout, const QStringList& only = {})
{
    QMap<QString, QString> lines;
    QString group;
    for (const QByteArray& raw : layout.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(QLatin1Char('[')))
            group = line;
        else if (line.startsWith(QLatin1String("wallpaperplugin=")) || line.startsWith(QLatin1String("Image=")))
            lines[group] += line + QLatin1Char('\n');
    }
    QString out;
    for (const PlasmaDesktop& d : PlasmaDesktops(PlasmaConfig::Parse(layout))) {
        if (d.activity.isEmpty() || d.activity == QLatin1String("00000000-0000-0000-0000-000000000000") || (!only.isEmpty() && !only.contains(d.id)))
            continue;
        const QString own = QStringLiteral("[Containments][%1]").arg(d.id);
        out += QLatin1Char('[') + d.id + QStringLiteral("]\n") + lines.value(own)
            + lines.value(own + QStringLiteral("[Wallpaper][org.kde.image][General]"));
    }
    return out.toStdString();
}

// The ids of the desktops in lines PlasmaWallpaperLines gave.
inline QStringList PlasmaDesktopIds(const std::string& lines)
{
    QStringList ids;
    for (const QString& line : QString::fromStdString(lines).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            ids << line.mid(1, line.size() - 2);
    }
    return ids;
}

// Whether lines PlasmaWallpaperLines gave are those of the layout Plasma
// makes for a new user: one desktop with the image wallpaper and no Image
// line. Its number is Plasma's own choice: a shell that started before its
// activity manager answered made a desktop of no activity first, and the
// activity's own comes after the panel's.
inline bool IsPlasmasNewUserLayout(const std::string& lines)
{
    const QStringList ids = PlasmaDesktopIds(lines);
    return ids.size() == 1 && lines == "[" + ids.front().toStdString() + "]\nwallpaperplugin=org.kde.image\n";
}
