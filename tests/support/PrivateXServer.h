#pragma once

#include <QImage>
#include <QProcess>
#include <QString>

// An X server of the test's own (Xvfb, no window manager), for what paints
// the root window; never the display the tests were started on. It keeps
// its state when its last client goes (-noreset), as a session's server
// does.
class PrivateXServer {
public:
    explicit PrivateXServer(const QString& screen = QStringLiteral("320x200x24"));
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool Valid() const { return !m_display.isEmpty(); }
    QString Display() const { return m_display; }
    // The whole screen, read with the bundle's capture tool.
    QImage Grab() const;

private:
    QProcess m_xvfb;
    QString m_display;
};
