#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The desktop's setting as "get" read it, kept in the state folder
// ("desktop-setting.json") beside the path "get" reported for it, so that
// "set" asked for that same path puts the whole setting back.
struct KeptSetting {
    QString desktop;     // the backend's name
    QString picture;     // the path reported
    QJsonObject setting; // the backend's record

    static QString File(const QString& stateFolder);
    static std::optional<KeptSetting> Load(const QString& stateFolder);
    bool Save(const QString& stateFolder) const;
    // The kept file's text, to tell which picture copies it still needs.
    static QString Text(const QString& stateFolder);
};
