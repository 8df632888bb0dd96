#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

#include "framework/FolderItem.h"

// A temporary file of the program's own at a fixed place (a name in its
// data folder): written, read back and removed again. Only what was written
// here is ever read back or removed: whatever else stands at that place (a
// folder, a link, a pipe, a device, a socket) is never opened, written over
// or removed. A plain file found there is the leftover of an interrupted
// run and is replaced. Removed when the object goes, unless removed before.
class ScratchFile {
public:
    explicit ScratchFile(FolderItemPtr place);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Writes bytes as a new file at the place. False when it was not written
    // whole (ErrorMessage says why); nothing of it is left then.
    bool Write(const QByteArray& bytes);
    // The bytes of the file written, read back; false when it is gone or is
    // no longer the file written here.
    bool ReadBack(QByteArray* bytes);
    // Removes the file written, when it is still there.
    void Delete();

    // Why the last Write or ReadBack failed: the place and the system's
    // reason.
    QString ErrorMessage() const { return m_error; }

private:
    bool fail(int error);

    FolderItemPtr m_place;
    bool m_written = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    QString m_error;
};
