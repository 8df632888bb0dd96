#pragma once

#include "framework/Canvas.h"
#include "framework/GroupBox.h"
#include "framework/Label.h"
#include "framework/PushButton.h"
#include "framework/Window.h"

class MenuItem;

// The About window: the program's icon, "About Quorvane" with the version,
// the partner firm and a link to the maker's home page. It opens as a
// movable modal window at the main window's Top, centred horizontally on it,
// and only its Close button closes it (bringing the main window to the
// front). Each opening builds a new window and computes its texts afresh.
class AboutWindow : public ImplicitWindow<AboutWindow> {
public:
    AboutWindow();
    ~AboutWindow() override;

    // The controls, in creation order.
    GroupBox GroupBox1;
    Label StaticText1;    // "Quorvane is developed in association with"
    Label StaticText2;    // the partner firm, bold
    Canvas Canvas1;       // the icon
    Label StaticText0;    // title, empty line, "Version " and the version
    Label StaticText3;    // the link to the maker's home page
    PushButton CloseAbout;

    // Control event handlers.
    bool StaticText3_MouseDown(int x, int y);
    void StaticText3_Open();
    void StaticText3_MouseEnter();
    void StaticText3_MouseExit();
    void CloseAbout_Action();

    // The items of the window's menu bar that its own code uses.
    MenuItem& HelpMenu() const;
    MenuItem& HelpPrefs() const;
    MenuItem& FileMenu() const;
    MenuItem& FileNew() const;
    MenuItem& FileQuit() const;

    // Window events.
    void Event_Open() override;
    void Event_EnableMenuItems() override;

private:
    void _CreateControls0();
};
