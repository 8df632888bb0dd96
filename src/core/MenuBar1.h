#pragma once

#include "framework/MenuBar.h"

// The program's one menu bar: File, Edit, Quick shot and Help. It is built
// once, the first time MenuBar1::instance() is called (at start-up, before
// any window), and every window but the log-out prompt installs it. The
// window in front decides which items are enabled (its
// Event_EnableMenuItems) and serves the commands it registered by item Name.
//
// Item Names: FileMenu FileNew FileOpen FileClose UntitledSeparator0
// FileImport UntitledSeparator FileQuit; EditMenu EditUndo EditRedo
// UntitledMenu0 EditCut EditCopy EditPaste EditClear EditSelectAll;
// QuickMenu QuickshotOff QuickshotAuto UntitledSeparator1 QuickshotDel
// QuickshotDelAll; HelpMenu HelpAbout HelpCheckUpdate HelpDownload
// Separator1 HelpPrefs HelpWeb HelpGuide HelpHistory HelpSupport.
class MenuBar1 : public MenuBar {
public:
    // The one menu bar, built on the first call.
    static MenuBar1& instance();

    ~MenuBar1() override;

    // The builders, one per menu, run in this order by the constructor.
    void Untitled1();   // File
    void Untitled2();   // Edit
    void Untitled3();   // Quick shot
    void Untitled4();   // Help

private:
    MenuBar1();
};
