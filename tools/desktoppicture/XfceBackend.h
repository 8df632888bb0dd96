#pragma once

#include "DesktopBackend.h"

// XFCE: the desktop's backdrop properties in xfconf's channel
// "xfce4-desktop", through xfconf's own D-Bus service. Every monitor and
// workspace has its picture (".../last-image") and its style
// (".../image-style"); showing a picture sets every picture, and the
// styles that are "none" (which shows no picture); the setting put back is
// each of those properties as it was.
class XfceBackend : public DesktopBackend {
public:
    QString Name() const override { return QStringLiteral("xfce"); }
    std::optional<DesktopSetting> Read() override;
    bool Show(const QString& file) override;
    bool PutBack(const QJsonObject& setting) override;
};
