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

// What one run of the capture tool came to.
struct CaptureResult {
    // The exit status: 0 written, 1 cancelled (by the user, because the
    // program that started the tool had ended, or because the program
    // quits and ended the capture), 2 usage error, 3 the screen
    // could not be captured, 4 the file could not be written. Any other
    // status is the shell's: the tool could not be run (126, 127), or it was
    // killed; -1 when no shell could be started or the tool crashed.
    int status = 0;
    // The tool's one-line reason for failing, without the tool's name;
    // empty when it gave none.
    QString reason;

    bool Written() const { return status == 0; }
    bool Cancelled() const { return status == 1; }
};

// Runs one capture command line in a new synchronous shell and returns when
// the command has ended: the event loop waits meanwhile, so the program's
// windows neither repaint nor react. A request to quit the program (a quit
// signal, the session's end) ends the command; the run is then cancelled. Every piece of outside text in the line
// must have gone through the shell-quoting helper (a file's ShellPath).
CaptureResult RunCaptureCommand(const QString& commandLine);

// A failure's message: headline, then, when there is a reason (a tool's or
// the system's, such as "No space left on device"), a blank line and the
// reason as a sentence.
QString MessageWithReason(const QString& headline, const QString& reason);

// What a capture window does once the tool has ended. True when the tool
// wrote the picture: the window goes on (sound, reveal). False otherwise,
// and the window does nothing more: a cancel is not reported, any other
// outcome is: the screenshot could not be saved as savedAs (when the tool
// could not write it and savedAs is set), else it could not be taken; then
// the tool's reason when it gave one. savedAs is the file the tool was
// asked to write, or none for a file the user does not know of.
bool CaptureWritten(const CaptureResult& result, const FolderItemPtr& savedAs);

// The same for a window that reports every failure under a headline of its
// own, followed by the tool's reason, or that the tool could not be run.
bool CaptureWritten(const CaptureResult& result, const QString& headline);

// After a capture: plays the completion sound when playSound is on (the
// program without its sound stays silent), then, when reveal is on and
// chosen is set and exists now, shows the file `shown` selected in the file
// manager. Nothing is reported either way.
void FinishCapture(bool playSound, bool reveal, const FolderItemPtr& chosen, const FolderItemPtr& shown);
