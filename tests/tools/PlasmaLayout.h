#pragma once

#include <QString>

// A Plasma layout file's text with a panel and two desktops, on screens 0
// and 1: the first shows image1 with the image wallpaper, the second
// plugin12 (with image12, unless empty: no line for it). Images are
// written as they are given (file URLs).
inline QString PlasmaLayout(const QString& image1, const QString& plugin12, const QString& image12)
{
    QString text = "[ActionPlugins][0]\nRightButton;NoModifier=org.kde.contextmenu\n\n"
                   "[Containments][1]\nactivityId=a1\nformfactor=0\nlastScreen=0\nlocation=0\n"
                   "plugin=org.kde.plasma.folder\nwallpaperplugin=org.kde.image\n\n"
                   "[Containments][1][Wallpaper][org.kde.image][General]\nImage="
        + image1 + "\nSlidePaths=/usr/share/wallpapers/\n\n"
                   "[Containments][2]\nformfactor=2\nlastScreen=0\nlocation=4\nplugin=org.kde.panel\n\n"
                   "[Containments][2][Applets][3]\nplugin=org.kde.plasma.kickoff\n\n"
                   "[Containments][12]\nactivityId=a1\nformfactor=0\nlastScreen=1\nlocation=0\n"
                   "plugin=org.kde.plasma.folder\nwallpaperplugin="
        + plugin12 + "\n";
    if (!image12.isEmpty())
        text += "\n[Containments][12][Wallpaper][org.kde.image][General]\nImage=" + image12 + "\n";
    return text;
}
