#pragma once

#include "DesktopBackend.h"

#include <future>

// A plain X session (a window manager without a desktop of its own): the
// picture is painted on the root window with feh.
//
// What the root window shows is read, in this order: the picture this tool
// last painted, while the root window still shows that very pixmap with
// those very pixels (the tool marks it on the root window, so the mark
// goes with the X server; the server gives a freed pixmap's id out again);
// else whatever the background pixmap shows; else the server's own plain
// background. The setting put back is feh's arguments for the first, the
// plain background for the last. The background pixmap's pixels are read
// only once a picture is about to be shown over them (Keep), and kept as a
// PNG file in the state folder while it is being shown: reading the
// desktop picture costs no more than a few properties, and a setting never
// shown over is put back by leaving the screen alone. The background the user set with feh, as
// ~/.fehbg records it (read, never run; the tool never writes it), only
// names the picture reported for the pixels, while that picture is there:
// the record may be out of date. Only when the pixels cannot be kept does
// the record paint the background again.
class FehBackend : public DesktopBackend {
public:
    explicit FehBackend(QString stateFolder) : m_stateFolder(std::move(stateFolder)) { }
    ~FehBackend() override;
    FehBackend(const FehBackend&) = delete;
    FehBackend& operator=(const FehBackend&) = delete;

    QString Name() const override { return QStringLiteral("feh"); }
    std::optional<DesktopSetting> Read() override;
    bool Show(const QString& file) override;
    bool PutBack(const QJsonObject& setting) override;
    QJsonObject Keep(const QJsonObject& setting) override;

private:
    // Where the screen's pixels are kept; empty without a state folder.
    QString pixelsFile() const;
    // Until the pixels Keep read are written.
    void waitForKeeping();
    // Paints with feh and marks what was painted.
    bool paint(const QStringList& arguments);

    QString m_stateFolder;
    std::future<bool> m_keeping;
};
