#include "capture/CaptureRun.h"

#include <QStringList>

#include "capture/ShowMyFolder.h"
#include "core/App.h"
#include "framework/Dialogs.h"
#include "framework/Shell.h"
#include "framework/Text.h"

namespace {

bool g_capturing = false;

// The tool begins each line it writes with its name.
const QString kToolPrefix = QStringLiteral("screencapture: ");

// The shell's statuses for a command it found but could not execute, and
// for one it did not find.
constexpr int kCannotExecute = 126;
constexpr int kNotFound = 127;

// The tool's last line of reason on its standard error (other lines there,
// such as library warnings, are not the tool's).
QString toolReason(const QString& errorOutput)
{
    const QStringList lines = errorOutput.split(u'\n', Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (line->startsWith(kToolPrefix))
            return line->mid(kToolPrefix.size()).trimmed();
    }
    return QString();
}

// A reason as a sentence of the message: a capital first letter and a full
// stop at the end.
QString asSentence(QString text)
{
    if (text.isEmpty())
        return text;
    text[0] = text[0].toUpper();
    if (!text.endsWith(u'.') && !text.endsWith(u'!') && !text.endsWith(u'?'))
        text += u'.';
    return text;
}

} // namespace

CapturePass::CapturePass() : m_acquired(!g_capturing)
{
    if (m_acquired)
        g_capturing = true;
}

CapturePass::~CapturePass()
{
    if (m_acquired)
        g_capturing = false;
}

CaptureResult RunCaptureCommand(const QString& commandLine)
{
    Shell shell;
    shell.SetMode(0);
    // The program's quit does not wait for the user's pick or the delay: it
    // ends the capture, which then counts as cancelled.
    shell.SetEndOnQuit(true);
    shell.Execute(commandLine);
    CaptureResult result;
    constexpr int kCancelled = 1;
    result.status = shell.EndedForQuit() ? kCancelled : shell.ErrorCode();
    result.reason = shell.EndedForQuit() ? QString() : toolReason(shell.ErrorOutput());
    return result;
}

QString MessageWithReason(const QString& headline, const QString& reason)
{
    const QString why = asSentence(reason.trimmed());
    return why.isEmpty() ? headline : headline + EndOfLine + EndOfLine + why;
}

namespace {

// The first line of a failure's message in the windows that capture
// straight into the target: a failed write names the file.
QString savedAsHeadline(const CaptureResult& result, const FolderItemPtr& savedAs)
{
    constexpr int kWriteFailed = 4;
    return result.status == kWriteFailed && savedAs
        ? QStringLiteral("The screenshot could not be saved as \"") + savedAs->AbsolutePath() + QStringLiteral("\".")
        : QStringLiteral("The screenshot could not be taken.");
}

}

bool CaptureWritten(const CaptureResult& result, const FolderItemPtr& savedAs)
{
    return CaptureWritten(result, savedAsHeadline(result, savedAs));
}

bool CaptureWritten(const CaptureResult& result, const QString& headline)
{
    if (result.Written())
        return true;
    if (result.Cancelled())
        return false;
    QString why = result.reason;
    if (why.isEmpty() && (result.status == kCannotExecute || result.status == kNotFound))
        why = QStringLiteral("The capture tool \"screencapture\" could not be run.");
    MsgBox(MessageWithReason(headline, why));
    return false;
}

void FinishCapture(bool playSound, bool reveal, const FolderItemPtr& chosen, const FolderItemPtr& shown)
{
    if (playSound && App::instance().MySoundCmpl)
        App::instance().MySoundCmpl->Play();
    if (reveal && chosen && chosen->Exists())
        ShowMyFolder(shown);
}
