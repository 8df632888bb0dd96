/*
 * Builds the About window's controls when it is constructed, fills in its texts each time it
 * opens, and handles the link label and the Close button. Event_Open sets the title first and then
 * reads it back through Title() for the version label, so those two steps must stay in that order.
 * While the window is shown, its menu bar items are disabled. The link label's handlers switch its
 * underline, colour and cursor, and a click on it opens the page whose address the label shows.
 */
#include "mainwindow/AboutWindow.h"

#include "core/App.h"
#include "core/BundleResources.h"
#include "core/MenuBar1.h"
#include "desktop/UrlOpener.h"
#include "framework/MenuItem.h"
#include "framework/Text.h"
#include "mainwindow/CentredOpening.h"
#include "mainwindow/WebPages.h"
#include "mainwindow/Window1.h"

AboutWindow::AboutWindow()
{
    // The shared menu bar, whose items Event_EnableMenuItems disables.
    SetMenuBar(&MenuBar1::instance());
    SetSize(456, 500);
    SetFrame(Frame::MovableModal);
    SetCloseBox(false);
    SetMinimizeBox(false);
    SetZoomBox(false);
    SetResizable(false);
    SetVisible(true);
    _CreateControls0();
}

AboutWindow::~AboutWindow() = default;

void AboutWindow::_CreateControls0()
{
    // Common setup for every label: 12-point black text, contained in GroupBox1.
    auto label = [this](Label& l, const char* name, int left, int top, int width, int height) {
        l.Create(this, QString::fromLatin1(name), left, top, width, height);
        l.SetTextSize(12);
        l.SetTextColor(QColor(0, 0, 0));
        l.SetContainer(&GroupBox1);
    };

    // Created before the labels and the canvas, since each of them names it as its container.
    GroupBox1.Create(this, QStringLiteral("GroupBox1"), 32, 36, 390, 404);
    GroupBox1.SetTextSize(12);
    GroupBox1.SetCaption(QString());

    label(StaticText1, "StaticText1", 55, 245, 346, 20);

    label(StaticText2, "StaticText2", 55, 290, 120, 20);
    StaticText2.SetBold(true);
    StaticText2.SetText(QStringLiteral("Fernmoor"));

    // The canvas is 128 by 128 pixels, the size of the icon it shows as its backdrop.
    Canvas1.Create(this, QStringLiteral("Canvas1"), 85, 70, 128, 128);
    Canvas1.SetContainer(&GroupBox1);
    Canvas1.SetTabStop(false);
    Canvas1.SetBackdrop(Icon_128());

    label(StaticText0, "StaticText0", 245, 70, 145, 60);
    StaticText0.SetMultiline(true);

    label(StaticText3, "StaticText3", 55, 315, 308, 20);
    // The label's text is the same address that StaticText3_MouseDown opens.
    StaticText3.SetText(WebPages::MakerHomePage);
    StaticText3.MouseDown = [this](int x, int y) { return StaticText3_MouseDown(x, y); };
    StaticText3.Open = [this] { StaticText3_Open(); };
    StaticText3.MouseEnter = [this] { StaticText3_MouseEnter(); };
    StaticText3.MouseExit = [this] { StaticText3_MouseExit(); };

    // Placed below the group box, which ends at 36 + 404 = 440, so the button's top at 458 leaves
    // an 18-pixel gap.
    CloseAbout.Create(this, QStringLiteral("CloseAbout"), 190, 458, 76, 20);
    CloseAbout.SetCaption(QStringLiteral("Close"));
    CloseAbout.SetDefault(false);
    CloseAbout.SetCancel(false);
    CloseAbout.SetTabStop(false);
    CloseAbout.Action = [this] { CloseAbout_Action(); };
}

// Each accessor looks its item up by name on the menu bar, on every call.
MenuItem& AboutWindow::HelpMenu() const { return MenuItemNamed(QStringLiteral("HelpMenu")); }
MenuItem& AboutWindow::HelpPrefs() const { return MenuItemNamed(QStringLiteral("HelpPrefs")); }
MenuItem& AboutWindow::FileMenu() const { return MenuItemNamed(QStringLiteral("FileMenu")); }
MenuItem& AboutWindow::FileNew() const { return MenuItemNamed(QStringLiteral("FileNew")); }
MenuItem& AboutWindow::FileQuit() const { return MenuItemNamed(QStringLiteral("FileQuit")); }

void AboutWindow::Event_Open()
{
    App& app = App::instance();
    SetTitle(QStringLiteral("About ") + app.AppTitle);
    // Its first line is the title just set above, "About " followed by the app title.
    StaticText0.SetText(Title() + EndOfLine + EndOfLine + QStringLiteral("Version ") + app.LongVersion());
    StaticText1.SetText(app.AppTitle + QStringLiteral(" is developed in association with"));
    // Run after the texts are set; the window keeps the fixed 456 width it was given.
    PlaceCentredOver(*this, Window1::instance());
}

void AboutWindow::Event_EnableMenuItems()
{
    HelpMenu().SetEnabled(false);
    HelpPrefs().SetEnabled(false);
    FileMenu().SetEnabled(false);
    FileNew().SetEnabled(false);
    FileQuit().SetEnabled(false);
}

// The link looks like plain text until the pointer is over it.
void AboutWindow::StaticText3_Open()
{
    StaticText3.SetUnderline(false);
    StaticText3.SetTextColor(QColor(0, 0, 0));
}

void AboutWindow::StaticText3_MouseEnter()
{
    StaticText3.SetUnderline(true);
    StaticText3.SetTextColor(QColor(0, 0, 255));
    StaticText3.SetMouseCursor(MouseCursor::PointingFinger);
}

void AboutWindow::StaticText3_MouseExit()
{
    StaticText3.SetUnderline(false);
    StaticText3.SetTextColor(QColor(0, 0, 0));
    StaticText3.SetMouseCursor(MouseCursor::Arrow);
}

bool AboutWindow::StaticText3_MouseDown(int x, int y)
{
    // Always returns true, so the click counts as handled.
    ShowURL(WebPages::MakerHomePage);
    return true;
}

void AboutWindow::CloseAbout_Action()
{
    // The main window is shown before this one closes.
    Window1::instance().Show();
    Close();
}
