#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class FolderItem;
class Picture;
using FolderItemPtr = std::shared_ptr<FolderItem>;
using PicturePtr = std::shared_ptr<Picture>;

// A file or folder, named by its absolute path; it need not exist. Framework
// objects are reference-counted: "no item" is an empty FolderItemPtr.
class FolderItem {
public:
    // The item for an absolute path (cleaned: no "." or ".." components, no
    // doubled or trailing "/"). A relative or empty path gives no item.
    static FolderItemPtr FromPath(const QString& absolutePath);

    // The item named name inside this folder. No item when name is not one
    // path component: empty, ".", "..", or holding "/" or a NUL character.
    FolderItemPtr Child(const QString& name) const;
    // The containing folder; no item for the root folder.
    FolderItemPtr Parent() const;

    bool Exists() const;
    // True when the item exists and is a folder (symbolic links followed).
    bool Directory() const;
    // The last component of the path ("/" for the root).
    QString Name() const;
    // The absolute POSIX path, without a trailing "/" (except the root).
    QString AbsolutePath() const { return m_path; }
    // The absolute path quoted for a POSIX shell command line (ShellQuote).
    QString ShellPath() const;
    // The size in bytes of an existing file; 0 otherwise.
    qint64 Length() const;

    // Removes the file, or the folder when it is empty. False (with
    // LastErrorCode set) when nothing was removed.
    bool Delete();
    // Creates this folder, one level (the parent must exist). False when it
    // could not be created; an existing folder counts as created.
    bool CreateAsFolder();
    // Makes this folder private to the user (no access for the group or
    // others): creates it so (one level) when it is missing, and takes the
    // group's and others' access away from an existing folder of the
    // user's own. A link of the user's own at its name is followed to the
    // folder it leads to, which must be the user's own too. A folder of
    // another user's, or a link of another user's, is left as it is (False,
    // LastErrorCode EPERM: it is not the user's alone to keep private). True
    // when the folder is there and private afterwards.
    bool MakePrivateFolder();
    // What MakeContentsPrivate does to a plain file: gives it a new file in
    // its place (a private copy with the same bytes and times, which no
    // descriptor opened before reaches) or changes its mode only.
    enum class Replacing {
        None,       // modes only: another program may have the files open
        OpenFiles,  // a file open to group or others is replaced
        EveryFile,  // every plain file of the user's is replaced, open to
                    // others now or not (a mode taken away earlier took
                    // nothing from descriptors opened before)
    };
    // Takes the group's and others' access away from the files and folders
    // of the user's own directly in this folder, a folder of the user's own
    // (what an earlier version, a copy or a restore left open), as
    // MakePrivateFolder finds it (a link of the user's own followed): those
    // named in only, or every one when only is empty. Nothing else in the
    // folder is opened, looked at or changed, however many files it holds.
    // A plain file is replaced as replacing says. Never follows a link in the
    // folder; anything else (another user's, a link, a pipe, a socket) is
    // left as it is. True when nothing of those that is the user's stays
    // open to others; LastErrorCode tells the last failure, LeftOpen each.
    bool MakeContentsPrivate(Replacing replacing = Replacing::OpenFiles, const QStringList& only = {});
    // What the last MakeContentsPrivate could not make private, or could not
    // replace by a private copy: each name in the folder with the errno value
    // of why, in the order they were met.
    struct LeftOpenFile {
        QString name;
        int error;
    };
    const QList<LeftOpenFile>& LeftOpen() const { return m_leftOpen; }
    // Removes what private copies that never ended (their process was
    // killed, or the machine stopped) left in this folder: hidden files of
    // the user's own, plain and private, named as MakeContentsPrivate names
    // a copy while it makes it (".NAME.private-PID-N"). Only for whoever
    // alone makes such copies here at this moment (the holder of the
    // folder's lock): a copy under way is not told from one left behind.
    // Looked for among names, the folder's entries as a listing found them
    // (see SetAsideOthersEntries), or in a listing of its own when there
    // are none. The number of files removed.
    int RemoveInterruptedCopies();
    int RemoveInterruptedCopies(const QStringList& names);
    // What one listing of a folder found (see SetAsideOthersEntries).
    struct Listing {
        bool listed = false;     // false: the folder could not be listed (LastErrorCode)
        QStringList names;       // the user's own hidden entries (named ".…"), in the
                                 // listing's order: where the program's steps that were
                                 // cut short leave what they leave
        struct Moved {
            QString name;        // another user's entry, by the name it had
            QString now;         // the name it has now
        };
        QList<Moved> setAside;
        QList<LeftOpenFile> stayed; // another user's entries that could not be moved
    };
    // Lists this folder once, a folder of the user's own that only the user
    // can enter now (see MakePrivateFolder; a link of the user's own
    // followed): every entry in it that is not the user's own, whatever its
    // name or kind (a file, a folder, a link, a pipe), is renamed aside (see
    // SetAside), never opened or followed, so that nothing the program makes
    // or uses here is ever another user's; those keep names are passed
    // over, and those already aside stay as they are. Done by one process
    // at a time (the folder's owner): an entry that another process of the
    // user's put at a listed name just then would be moved for the one
    // listed. The user's own hidden entries are kept for whatever else
    // looks for such names here this start, so that the folder, however
    // many pictures it holds, is listed once.
    Listing SetAsideOthersEntries(const std::function<bool(const QString&)>& keep = {});
    // Creates this file empty and private to the user (0600), never through
    // a link and never over anything that stands at its name. False (with
    // LastErrorCode set) when it was not created.
    bool CreatePrivateFile();
    // 0 after a successful Delete/CreateAsFolder/MakePrivateFolder/
    // MakeContentsPrivate/CreatePrivateFile, otherwise the errno value of
    // the failure (ENOENT when the item does not exist).
    int LastErrorCode() const { return m_lastError; }

    // Opens the item. A folder, or a file that is not executable, is opened
    // with the desktop's default application (a folder in the file manager).
    // An executable file is started as a program without arguments and not
    // waited for, but only when it lies in the bundle's Resources folder (the
    // program's own helpers); any other executable is refused. False when
    // the item does not exist, is refused or could not be started.
    // activate is accepted for the callers' sake; the desktop decides.
    bool Launch(bool activate = true) const;

    // Reads the file as a picture (decoded by content, never by a format
    // prefix in the name); no picture when it cannot be read or decoded.
    PicturePtr OpenAsPicture() const;

    explicit FolderItem(const QString& cleanAbsolutePath) : m_path(cleanAbsolutePath) { }

private:
    QString m_path;
    int m_lastError = 0;
    QList<LeftOpenFile> m_leftOpen;
};

// The item for an absolute POSIX path (path mode 0, the only one used); no
// item for a relative or empty path.
FolderItemPtr GetFolderItem(const QString& path, int pathMode = 0);

// The special folders belong with folder items.
#include "framework/SpecialFolder.h"
