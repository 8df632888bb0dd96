#pragma once

#include "DesktopBackend.h"

// KDE Plasma (X11 and Wayland). What the desktops show is read from
// Plasma's layout file (plasma-org.kde.plasma.desktop-appletsrc in the
// configuration folder): each desktop containment's wallpaper plugin and
// its image, as the user's next session will find them.
//
// Pictures are set through Plasma's shell (a script given to its
// evaluateScript over D-Bus), never through plasma-apply-wallpaperimage,
// which pastes the path into a script unencoded: "#", "?" and "%41" in a
// name would be read as a URL's parts and a backslash as an escape. The
// script carries the picture as a file URL with every byte outside
// letters, digits and / . _ ~ - percent-encoded, inside a JSON string, so
// that any name is shown as itself.
//
// The setting put back is every desktop's own plugin and Image value,
// written as it was read. A desktop that had no Image value at all (a
// fresh home; a desktop showing another plugin) has the value the tool
// wrote removed from the layout file again once Plasma has saved it, with
// KConfig's own kwriteconfig5: the shell's scripts can set a value but not
// remove one. Plasma shows an empty value as it shows none.
//
// Every desktop put back to an image file gets its Blur value turned over
// and back after its Image value, in the same script: given an image it
// cannot load (its file gone, a URL naming none, a name Plasma reads
// otherwise, a file it cannot decode), Plasma would otherwise keep painting
// the tool's picture, rather than its own. A call to the shell is
// waited for as long as the shell makes progress (it runs, or takes
// processor time), until the tool has run 11 s: a busy machine, above all
// right after log-in, keeps a live shell from answering at once. A shell
// that makes none for 2.5 s (stopped, asleep on something that does not
// come) or is gone is not waited for longer. When the shell is not running
// (it crashed, or the session ended) or does not answer in time, the
// setting is written into the layout file itself, so that the shell's next
// start shows the user's own; the picture is then reported as not set.
// Not when the shell stopped or hung in the middle of saving the layout,
// keeping KConfig's lock on it: the file is left alone rather than waited
// for. A shell that answers late runs the whole script, and so saves the
// user's setting too.
class PlasmaBackend : public DesktopBackend {
public:
    QString Name() const override { return QStringLiteral("plasma"); }
    std::optional<DesktopSetting> Read() override;
    bool Show(const QString& file) override;
    bool PutBack(const QJsonObject& setting) override;

    // The script for Plasma's shell that shows the picture at path on every
    // desktop, and the one that puts the desktops of a setting back. Each
    // prints the ids of the desktops it changed, as a JSON array.
    static QString ShowScript(const QString& path);
    // On the desktops of reload, the wallpaper is made to look at its image
    // again.
    static QString RestoreScript(const QJsonObject& setting, const QStringList& reload = {});
};
