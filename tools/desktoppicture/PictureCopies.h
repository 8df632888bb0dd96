#pragma once

#include <QString>
#include <QStringList>

// PNG copies of pictures that desktops cannot show themselves.
//
// A desktop's own loader (feh's Imlib2, GNOME's gdk-pixbuf, Plasma's Qt
// plug-ins) reliably reads PNG, JPEG, GIF and BMP files; of every other
// kind the program imports (JPEG 2000, OpenEXR, Photoshop, SGI, TIFF,
// Targa), and of a JPEG or PNG stored turned or mirrored (which a loader
// may show as stored), the desktop is shown a PNG copy, upright, made with
// the program's own decoder (in a child process of its own, within the
// program's limits of memory and time) and kept in the "desktop-pictures"
// folder of the state folder for as long as a desktop may show it. So is a picture whose name the
// desktop cannot be given: the copy's name is plain (hexadecimal digits).
// Each copy remembers its original, so that the desktop picture is always
// reported by the original's path.
class PictureCopies {
public:
    explicit PictureCopies(QString stateFolder);

    // The file to show for the picture at path: path itself, or its copy
    // (made now when there is none yet), always the copy when the desktop
    // does not take path's name. path itself when no copy can be made.
    // Empty when path names something other than a regular file (a pipe, a
    // device, a socket, a folder): that is never opened, nor shown.
    QString Showable(const QString& path, bool nameTaken = true) const;

    // The original of a copy; any other path unchanged.
    QString OriginalOf(const QString& path) const;

    // Removes the copies except shown and those named in keep (a text
    // that mentions the copies still needed, such as a kept setting).
    void Prune(const QString& shown, const QString& keep) const;

private:
    QString m_folder; // empty: no copies can be kept
};
