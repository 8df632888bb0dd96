#pragma once

#include "DesktopBackend.h"

// KDE Plasma (X11 and Wayland). A picture is shown with Plasma's own
// plasma-apply-wallpaperimage, which gives every desktop the image
// wallpaper with that picture; a picture whose name that command does not
// take (see TakesName) is shown through a copy. What the desktops show is
// read from Plasma's layout file (plasma-org.kde.plasma.desktop-appletsrc
// in the configuration folder): each desktop containment's wallpaper
// plugin and its image. The setting put back is that of every desktop:
// with plasma-apply-wallpaperimage when they all showed one image whose
// name it takes, otherwise by a script that Plasma's shell runs
// (evaluateScript over D-Bus), which gives each desktop its own plugin and
// image again.
class PlasmaBackend : public DesktopBackend {
public:
    QString Name() const override { return QStringLiteral("plasma"); }
    std::optional<DesktopSetting> Read() override;
    bool TakesName(const QString& file) const override;
    bool Show(const QString& file) override;
    bool PutBack(const QJsonObject& setting) override;

    // The script for Plasma's shell that puts the desktops of a setting back.
    static QString RestoreScript(const QJsonObject& setting);
};
