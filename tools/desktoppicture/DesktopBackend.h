#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// What a desktop shows as its picture, and its whole picture setting as it
// stands: everything that showing another picture changes, so that it can
// be put back exactly.
struct DesktopSetting {
    QString picture;     // the file shown; "" when the desktop shows none
    QJsonObject setting; // the backend's own record, handed back to PutBack
};

// One kind of desktop whose picture the tool reads and sets. Each backend
// talks to its desktop through that desktop's own commands or services,
// always with argument lists (never a shell line).
class DesktopBackend {
public:
    virtual ~DesktopBackend() = default;

    // The backend's name, kept with a setting so that a setting is only
    // ever put back on the kind of desktop it was read from.
    virtual QString Name() const = 0;

    // The desktop's picture and setting now; none when the desktop cannot
    // be asked.
    virtual std::optional<DesktopSetting> Read() = 0;

    // Whether Show can be given the file by its name; when not, the desktop
    // is shown a copy with a plain name instead.
    virtual bool TakesName(const QString& file) const
    {
        Q_UNUSED(file);
        return true;
    }

    // Shows the picture file on the desktop; false when it could not be set.
    virtual bool Show(const QString& file) = 0;

    // Puts back a setting Read gave; false when it could not be put back.
    virtual bool PutBack(const QJsonObject& setting) = 0;

    // A setting Read gave, made ready to be put back after the desktop has
    // shown another picture: called just before Show first covers it. Read
    // may leave for then what only putting back needs and costs time (the
    // screen's pixels, say). The setting as it is by default.
    virtual QJsonObject Keep(const QJsonObject& setting) { return setting; }

    // The program ended while the desktop showed shown (a file Show was
    // given) over before (a setting Keep made ready); now is the desktop's
    // setting as it stands. For a desktop with a picture for each monitor or
    // workspace: the setting to put back, before's wherever the desktop
    // still shows shown, now's wherever the user has set another picture
    // since; none when it shows shown nowhere. None by default: the desktop
    // has one picture, shown or not as a whole.
    virtual std::optional<DesktopSetting> Beneath(const DesktopSetting& now, const QJsonObject& before, const QString& shown) const
    {
        Q_UNUSED(now);
        Q_UNUSED(before);
        Q_UNUSED(shown);
        return std::nullopt;
    }
};
