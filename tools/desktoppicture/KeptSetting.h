#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The desktop's setting as "get" read it, kept in the state folder
// ("desktop-setting.json") beside the path "get" reported for it, so that
// "set" asked for that same path puts the whole setting back.
//
// It also names the file the tool showed over that setting, from just
// before the desktop is given it until the setting is put back: a desktop
// still showing that file shows the tool's picture, not the user's, and
// the setting kept stays the user's own (the program may have ended
// without putting it back). The file is written whole or not at all.
struct KeptSetting {
    QString desktop;     // the backend's name
    QString picture;     // the path reported
    QJsonObject setting; // the backend's record
    QString shown;       // the file shown over it; empty once it is back

    static QString File(const QString& stateFolder);
    static std::optional<KeptSetting> Load(const QString& stateFolder);
    bool Save(const QString& stateFolder) const;
    // The kept file's text, to tell which picture copies it still needs.
    static QString Text(const QString& stateFolder);
};
