#pragma once

#include "framework/Canvas.h"
#include "framework/Listbox.h"
#include "framework/PushButton.h"
#include "framework/TextField.h"
#include "framework/Timer.h"
#include "framework/Window.h"

class MenuItem;
class RecordSet;

// The main window: a small fixed launcher with three picture buttons, one per
// way of taking a picture (Folder shot, Partial shot, Quick shot). It is the
// application's default window and lives as long as the process; a capture
// window or the Preferences window hides it while it is open. It keeps its
// position (Module1, LeftField1/TopField1) and stores it in table Location
// when it is closed or the user quits from it. Its Help menu opens the
// Preferences window, the About window and the program's web pages.
//
// Other windows reach it as Window1::instance() (never a second one).
class Window1 : public ImplicitWindow<Window1> {
public:
    Window1();
    ~Window1() override;

    // The controls, in creation order. Only the three canvases are visible.
    PushButton PrefButton1;   // hidden: pushed by Help > Preferences
    TextField TopField1;      // hidden: Str of Top, stored as Location.x2
    TextField LeftField1;     // hidden: Str of Left, stored as Location.x1
    Canvas Canvas1;           // Folder shot picture button
    Canvas Canvas2;           // Partial shot picture button
    TextField ButtonFieldL;   // hidden: the tracked pointer's x
    Timer Timer1;             // samples the pointer every 100 ms
    TextField ButtonFieldT;   // hidden: the tracked pointer's y
    Canvas Canvas3;           // Quick shot picture button
    Listbox Listbox1;         // hidden: scratch list of the quick pictures' names

    // Control event handlers.
    void PrefButton1_Action();
    bool Canvas1_MouseDown(int x, int y);
    void Canvas1_MouseExit();
    void Canvas1_MouseUp(int x, int y);
    bool Canvas2_MouseDown(int x, int y);
    void Canvas2_MouseExit();
    void Canvas2_MouseUp(int x, int y);
    void Timer1_Action();
    bool Canvas3_MouseDown(int x, int y);
    void Canvas3_MouseExit();
    void Canvas3_MouseUp(int x, int y);

    // The items of the window's menu bar that its own code uses.
    MenuItem& HelpSupport() const;
    MenuItem& HelpHistory() const;
    MenuItem& HelpGuide() const;
    MenuItem& HelpWeb() const;
    MenuItem& HelpPrefs() const;
    MenuItem& HelpDownload() const;
    MenuItem& HelpCheckUpdate() const;
    MenuItem& HelpAbout() const;
    MenuItem& FileQuit() const;
    MenuItem& FileClose() const;
    MenuItem& FileNew() const;

    // Window events.
    void Event_Open() override;
    void Event_EnableMenuItems() override;
    void Event_Moved() override;
    void Event_Close() override;

    // Menu handlers; each answers false, so the framework's own handling
    // goes on (for Quit: the quit).
    bool _FileQuit_Action();
    bool _HelpAbout_Action();
    bool _HelpGuide_Action();
    bool _HelpSupport_Action();
    bool _HelpPrefs_Action();
    bool _HelpWeb_Action();
    bool _HelpHistory_Action();

    void PopulateListBox(Listbox& list, RecordSet& records);

    // The session manager asks for what must survive the session: stores in
    // table Location the place the next start opens at, as the quit would
    // (where an open capture window stands, which it would hand back on
    // closing; else this window's kept position), closing and moving
    // nothing. False when nothing could be stored.
    bool StorePositionForSession();

protected:
    void AddMenuHandlers() override;

private:
    void _CreateControls0();
    // Stores LeftField1/TopField1 in table Location; false when the table
    // could not be read (nothing stored).
    bool StorePosition();
    // Stores left and top (decimal texts) in table Location.
    bool storeLocation(const QString& left, const QString& top);
    // The common part of the three release handlers.
    void ReleasePictureButton(Canvas& canvas, PicturePtr normalFace, int leftBound, int rightBound,
                              Window& (*captureWindow)());
    // Keeps the current position in Module1 and the hidden fields.
    void KeepPosition();
};
