#pragma once

#include <QStringList>

#include "DesktopBackend.h"

// The desktops whose picture is a GSettings key (GNOME, Cinnamon, MATE),
// through the gsettings command. Showing a picture sets every picture key
// the schema has (GNOME's light and dark ones), and the picture options
// when they are "none" (which shows no picture at all); those keys are the
// setting that is put back, each to its value, or to its default when the
// user had never set it (as dconf tells).
class GSettingsBackend : public DesktopBackend {
public:
    struct Desktop {
        QString name;
        QString schema;          // org.gnome.desktop.background
        QString dconfPath;       // the schema's folder in dconf
        QStringList pictureKeys; // in the order tried; those the schema lacks are skipped
        bool uris = true;        // the keys hold file URIs, else plain paths
        // The key that holds the picture shown while the desktop's style is
        // dark, and where the style is kept; empty when there is none.
        QString darkKey;
    };

    static Desktop Gnome();
    static Desktop Cinnamon();
    static Desktop Mate();

    explicit GSettingsBackend(Desktop desktop) : m_desktop(std::move(desktop)) { }

    QString Name() const override { return m_desktop.name; }
    std::optional<DesktopSetting> Read() override;
    bool Show(const QString& file) override;
    bool PutBack(const QJsonObject& setting) override;

private:
    // The schema's keys and their values as gsettings prints them; none
    // when the schema is not installed or gsettings cannot be run.
    std::optional<QList<std::pair<QString, QString>>> values() const;
    bool darkStyle() const;

    Desktop m_desktop;
};
