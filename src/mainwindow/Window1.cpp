#include "mainwindow/Window1.h"

#include "capture/PositionHandOver.h"
#include "core/App.h"
#include "core/BundleResources.h"
#include "core/MenuBar1.h"
#include "core/Module1.h"
#include "desktop/UrlOpener.h"
#include "foldershot/Window1a.h"
#include "framework/Database.h"
#include "framework/DatabaseRecord.h"
#include "framework/MenuItem.h"
#include "framework/PopupMenu.h"
#include "framework/RecordSet.h"
#include "framework/Text.h"
#include "mainwindow/AboutWindow.h"
#include "mainwindow/PopulateListBox.h"
#include "mainwindow/WebPages.h"
#include "partialshot/Window1b.h"
#include "preferences/WindowP.h"
#include "quickshot/Window1c.h"

namespace {

// The release area shared by the three picture buttons vertically (window
// coordinates, inclusive): the button's top two rows are left out and the
// row just below it is taken in.
constexpr int ReleaseTop = 22;
constexpr int ReleaseBottom = 120;

Window& openFolderShot() { return Window1a::instance(); }
Window& openPartialShot() { return Window1b::instance(); }
Window& openQuickShot() { return Window1c::instance(); }

}

Window1::Window1()
{
    // Layout: backdrop, menu bar, then the design properties.
    SetBackdrop(Background2());
    SetMenuBar(&MenuBar1::instance());
    SetSize(451, 160);
    SetFrame(Frame::Document);
    SetCloseBox(true);
    SetMinimizeBox(true);
    SetZoomBox(false);
    SetResizable(false);
    SetVisible(true);
    _CreateControls0();
}

Window1::~Window1() = default;

void Window1::_CreateControls0()
{
    auto hiddenField = [this](TextField& field, const char* name, int left, int top) {
        field.Create(this, QString::fromLatin1(name), left, top, 40, 22);
        field.SetTextSize(12);
        field.SetVisible(false);
        field.SetTabStop(false);
    };
    auto pictureButton = [this](Canvas& canvas, const char* name, int left, const PicturePtr& face,
                                const char* helpTag) {
        canvas.Create(this, QString::fromLatin1(name), left, 20, 100, 100);
        canvas.SetBackdrop(face);
        canvas.SetHelpTag(QString::fromLatin1(helpTag));
        canvas.SetTabStop(false);
    };

    PrefButton1.Create(this, QStringLiteral("PrefButton1"), 5, -52, 76, 20);
    PrefButton1.SetTextSize(12);
    PrefButton1.SetCaption(QStringLiteral("Preferences"));
    PrefButton1.SetVisible(false);
    PrefButton1.SetTabStop(false);
    PrefButton1.Action = [this] { PrefButton1_Action(); };

    hiddenField(TopField1, "TopField1", -53, 134);
    hiddenField(LeftField1, "LeftField1", -53, 109);

    pictureButton(Canvas1, "Canvas1", 20, Button1a(), "Take screenshots of folder windows");
    Canvas1.MouseDown = [this](int x, int y) { return Canvas1_MouseDown(x, y); };
    Canvas1.MouseExit = [this] { Canvas1_MouseExit(); };
    Canvas1.MouseUp = [this](int x, int y) { Canvas1_MouseUp(x, y); };

    pictureButton(Canvas2, "Canvas2", 175, Button2a(), "Take partial desktop snapshots");
    Canvas2.MouseDown = [this](int x, int y) { return Canvas2_MouseDown(x, y); };
    Canvas2.MouseExit = [this] { Canvas2_MouseExit(); };
    Canvas2.MouseUp = [this](int x, int y) { Canvas2_MouseUp(x, y); };

    hiddenField(ButtonFieldL, "ButtonFieldL", 20, 140);

    Timer1.Create(this, QStringLiteral("Timer1"));
    Timer1.SetMode(Timer::ModeMultiple);
    Timer1.SetPeriod(100);
    Timer1.Action = [this] { Timer1_Action(); };

    hiddenField(ButtonFieldT, "ButtonFieldT", 65, 140);

    pictureButton(Canvas3, "Canvas3", 330, Button3a(), "Take full-size snapshots with a temporary desktop image");
    Canvas3.MouseDown = [this](int x, int y) { return Canvas3_MouseDown(x, y); };
    Canvas3.MouseExit = [this] { Canvas3_MouseExit(); };
    Canvas3.MouseUp = [this](int x, int y) { Canvas3_MouseUp(x, y); };

    Listbox1.Create(this, QStringLiteral("Listbox1"), 0, 275, 100, 100);
    Listbox1.SetTextSize(12);
    Listbox1.SetColumnCount(1);
    Listbox1.SetVisible(false);
    Listbox1.SetTabStop(false);
}

void Window1::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileQuit"), [this] { return _FileQuit_Action(); });
    AddMenuHandler(QStringLiteral("HelpAbout"), [this] { return _HelpAbout_Action(); });
    AddMenuHandler(QStringLiteral("HelpGuide"), [this] { return _HelpGuide_Action(); });
    AddMenuHandler(QStringLiteral("HelpSupport"), [this] { return _HelpSupport_Action(); });
    AddMenuHandler(QStringLiteral("HelpPrefs"), [this] { return _HelpPrefs_Action(); });
    AddMenuHandler(QStringLiteral("HelpWeb"), [this] { return _HelpWeb_Action(); });
    AddMenuHandler(QStringLiteral("HelpHistory"), [this] { return _HelpHistory_Action(); });
}

// ---- Menu items --------------------------------------------------------

MenuItem& Window1::HelpSupport() const { return MenuItemNamed(QStringLiteral("HelpSupport")); }
MenuItem& Window1::HelpHistory() const { return MenuItemNamed(QStringLiteral("HelpHistory")); }
MenuItem& Window1::HelpGuide() const { return MenuItemNamed(QStringLiteral("HelpGuide")); }
MenuItem& Window1::HelpWeb() const { return MenuItemNamed(QStringLiteral("HelpWeb")); }
MenuItem& Window1::HelpPrefs() const { return MenuItemNamed(QStringLiteral("HelpPrefs")); }
MenuItem& Window1::HelpDownload() const { return MenuItemNamed(QStringLiteral("HelpDownload")); }
MenuItem& Window1::HelpCheckUpdate() const { return MenuItemNamed(QStringLiteral("HelpCheckUpdate")); }
MenuItem& Window1::HelpAbout() const { return MenuItemNamed(QStringLiteral("HelpAbout")); }
MenuItem& Window1::FileQuit() const { return MenuItemNamed(QStringLiteral("FileQuit")); }
MenuItem& Window1::FileClose() const { return MenuItemNamed(QStringLiteral("FileClose")); }
MenuItem& Window1::FileNew() const { return MenuItemNamed(QStringLiteral("FileNew")); }

// ---- Picture buttons and the tracked pointer ---------------------------

void Window1::Timer1_Action()
{
    ButtonFieldL.SetText(Str(MouseX()));
    ButtonFieldT.SetText(Str(MouseY()));
}

void Window1::ReleasePictureButton(Canvas& canvas, PicturePtr normalFace, int leftBound, int rightBound,
                                   Window& (*captureWindow)())
{
    canvas.SetBackdrop(normalFace);
    // The release is judged by the last sample of the pointer, never by the
    // release event's own position; each test is made only when the one
    // before it held.
    const double l = Val(ButtonFieldL.Text());
    if (l < leftBound)
        return;
    if (l > rightBound)
        return;
    const double t = Val(ButtonFieldT.Text());
    if (t < ReleaseTop)
        return;
    if (t > ReleaseBottom)
        return;
    // Hidden first, so that the capture window takes the hidden main
    // window's place when it opens.
    Hide();
    captureWindow().Show();
}

bool Window1::Canvas1_MouseDown(int x, int y)
{
    Canvas1.SetBackdrop(Button1b());
    return true;
}

void Window1::Canvas1_MouseExit() { Canvas1.SetBackdrop(Button1a()); }

void Window1::Canvas1_MouseUp(int x, int y) { ReleasePictureButton(Canvas1, Button1a(), 22, 118, openFolderShot); }

bool Window1::Canvas2_MouseDown(int x, int y)
{
    Canvas2.SetBackdrop(Button2b());
    return true;
}

void Window1::Canvas2_MouseExit() { Canvas2.SetBackdrop(Button2a()); }

void Window1::Canvas2_MouseUp(int x, int y) { ReleasePictureButton(Canvas2, Button2a(), 177, 273, openPartialShot); }

bool Window1::Canvas3_MouseDown(int x, int y)
{
    Canvas3.SetBackdrop(Button3b());
    return true;
}

void Window1::Canvas3_MouseExit() { Canvas3.SetBackdrop(Button3a()); }

void Window1::Canvas3_MouseUp(int x, int y) { ReleasePictureButton(Canvas3, Button3a(), 332, 428, openQuickShot); }

// ---- Position and closing ----------------------------------------------

void Window1::KeepPosition()
{
    Module1::WindowLeft = Left();
    Module1::WindowTop = Top();
    LeftField1.SetText(Str(Left()));
    TopField1.SetText(Str(Top()));
}

void Window1::Event_Open()
{
    SetTitle(App::instance().AppTitle);
    KeepPosition();
}

void Window1::Event_Moved() { KeepPosition(); }

bool Window1::StorePosition() { return storeLocation(LeftField1.Text(), TopField1.Text()); }

bool Window1::StorePositionForSession()
{
    const Window* capture = nullptr;
    if (Window1a::HasInstance())
        capture = Window1a::LiveInstance();
    else if (Window1b::HasInstance())
        capture = Window1b::LiveInstance();
    else if (Window1c::HasInstance())
        capture = Window1c::LiveInstance();
    if (capture && capture->IsOpened() && !capture->Closing()) {
        // Where the capture window's closing would put the main window.
        const QPoint place = MainWindowPlaceAfter(*capture);
        return storeLocation(Str(place.x()), Str(place.y()));
    }
    return StorePosition();
}

bool Window1::storeLocation(const QString& left, const QString& top)
{
    App& app = App::instance();
    // After a failed start-up nothing is written to any file: the position
    // held then was never placed, and the file may be one that did not open.
    if (app.StartupFailed() || !app.myDB0 || !app.myDB0->IsConnected())
        return false;
    RecordSetPtr records = app.myDB0->SQLSelect(QStringLiteral("SELECT * FROM Location"));
    if (!records)
        return false;
    if (records->Eof()) {
        // The table lost its row: put one back, so the next start finds the
        // position.
        DatabaseRecord row;
        row.SetColumn(QStringLiteral("x1"), left);
        row.SetColumn(QStringLiteral("x2"), top);
        app.myDB0->InsertRecord(QStringLiteral("Location"), row);
    } else {
        records->Edit();
        if (DatabaseField* x1 = records->Field(QStringLiteral("x1")))
            x1->SetStringValue(left);
        if (DatabaseField* x2 = records->Field(QStringLiteral("x2")))
            x2->SetStringValue(top);
        records->Update();
    }
    app.myDB0->Commit();
    records->Close();
    return true;
}

void Window1::Event_Close()
{
    App& app = App::instance();
    if (app.StartupFailed()) {
        // Nothing to store; the program is ending already.
        app.Quit();
        return;
    }
    if (!StorePosition())
        return;
    app.Quit();
}

bool Window1::_FileQuit_Action()
{
    StorePosition();
    return false;
}

// ---- Menus -------------------------------------------------------------

void Window1::Event_EnableMenuItems()
{
    HelpCheckUpdate().SetEnabled(false);
    HelpDownload().SetEnabled(false);
    FileNew().SetEnabled(false);
    FileClose().SetEnabled(false);
    HelpAbout().SetEnabled(true);
    HelpGuide().SetEnabled(true);
    HelpPrefs().SetEnabled(true);
    HelpSupport().SetEnabled(true);
    HelpWeb().SetEnabled(true);
    HelpHistory().SetEnabled(true);
    FileQuit().SetEnabled(true);
}

bool Window1::_HelpAbout_Action()
{
    AboutWindow::instance().Show();
    return false;
}

bool Window1::_HelpGuide_Action()
{
    ShowURL(WebPages::UsersGuidePage());
    return false;
}

bool Window1::_HelpSupport_Action()
{
    ShowURL(WebPages::SupportPage());
    return false;
}

bool Window1::_HelpPrefs_Action()
{
    PrefButton1.Push();
    return false;
}

bool Window1::_HelpWeb_Action()
{
    ShowURL(WebPages::ProductPage());
    return false;
}

bool Window1::_HelpHistory_Action()
{
    ShowURL(WebPages::VersionHistoryPage());
    return false;
}

// ---- Opening the Preferences window ------------------------------------

void Window1::PopulateListBox(Listbox& list, RecordSet& records) { ::PopulateListBox(list, records); }

void Window1::PrefButton1_Action()
{
    App& app = App::instance();
    RecordSetPtr records = app.myDB2 ? app.myDB2->SQLSelect(QStringLiteral("SELECT x1 FROM Quick")) : nullptr;
    if (records) {
        PopulateListBox(Listbox1, *records);
        records->Close();
    } else {
        // The pictures cannot be read (a damaged "Data"): none are offered.
        Listbox1.DeleteAllRows();
    }

    WindowP& prefs = WindowP::instance();
    // Emptying and refilling is not a choice: the row chosen below comes from
    // the auto-select setting as it stood before.
    const QString autoSelect = app.MyText31;
    prefs.PopupMenuD2.DeleteAllRows();
    prefs.PopupMenuD2.AddRow(QStringLiteral("Off"));
    for (int i = 0; i < Listbox1.ListCount(); ++i)
        prefs.PopupMenuD2.AddRow(Listbox1.Cell(i, 0));
    int row = 0;
    if (autoSelect != QLatin1String("") && autoSelect != QLatin1String("0")) {
        row = RealToInteger(Val(autoSelect));
        // A picture that is no longer stored: auto-select is off.
        if (row < 0 || row > prefs.PopupMenuD2.ListCount() - 1)
            row = 0;
    }
    prefs.PopupMenuD2.SetListIndex(row);

    // At the place on the display where the main window stands, counted as
    // the main window counts it: wider and taller, Preferences may lie over
    // a monitor of another scale there. In that place its lower part, Close
    // with it, could lie below the screen.
    prefs.OpenAtPlaceOf(*this, Module1::WindowLeft, Module1::WindowTop);
    Hide();
    prefs.Show();
}
