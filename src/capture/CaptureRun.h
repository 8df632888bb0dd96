#pragma once

#include <QString>

#include "framework/FolderItem.h"

// Running a capture and what follows it, shared by the capture windows.

// One capture at a time: Start makes a CapturePass first and goes on only
// when it was Acquired. A Start pushed while another pass is still running
// (from inside it) gets none and must do nothing.
class CapturePass {
public:
    CapturePass();
    ~CapturePass();
    CapturePass(const CapturePass&) = delete;
    CapturePass& operator=(const CapturePass&) = delete;

    bool Acquired() const { return m_acquired; }

private:
    bool m_acquired;
};

// Runs one capture command line in a new synchronous shell and returns when
// the command has ended: the event loop waits meanwhile, so the program's
// windows neither repaint nor react. The output and exit status are not
// looked at. Every piece of outside text in the line must have gone through
// the shell-quoting helper (a file's ShellPath).
void RunCaptureCommand(const QString& commandLine);

// After a capture: plays the completion sound when playSound is on (the
// program without its sound stays silent), then, when reveal is on and
// chosen is set and exists now, shows the file `shown` selected in the file
// manager. Nothing is reported either way.
void FinishCapture(bool playSound, bool reveal, const FolderItemPtr& chosen, const FolderItemPtr& shown);
