#include "capture/CaptureRun.h"

#include "capture/ShowMyFolder.h"
#include "core/App.h"
#include "framework/Shell.h"

namespace {
bool g_capturing = false;
}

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

void RunCaptureCommand(const QString& commandLine)
{
    Shell shell;
    shell.SetMode(0);
    shell.Execute(commandLine);
}

void FinishCapture(bool playSound, bool reveal, const FolderItemPtr& chosen, const FolderItemPtr& shown)
{
    if (playSound && App::instance().MySoundCmpl)
        App::instance().MySoundCmpl->Play();
    if (reveal && chosen && chosen->Exists())
        ShowMyFolder(shown);
}
