#pragma once

#include "DesktopBackend.h"

// XFCE: the desktop's backdrop properties in xfconf's channel
// "xfce4-desktop", through xfconf's own D-Bus service. Every monitor and
// workspace has its picture (".../last-image") and its style
// (".../image-style"); showing a picture sets every picture, and the
// styles that are "none" (which shows no picture); the setting put back is
// each of those properties as it was. After the program ended with a
// picture shown, a monitor's or workspace's picture the user set since
// stays: only those still showing the tool's picture are put back.
class XfceBackend : public DesktopBackend {
public:
    QString Name() const override { return QStringLiteral("xfce"); }
    std::optional<DesktopSetting> Read() override;
    bool Show(const QString& file) override;
    bool PutBack(const QJsonObject& setting) override;
    std::optional<DesktopSetting> Beneath(const DesktopSetting& now, const QJsonObject& before, const QString& shown) const override;
};
