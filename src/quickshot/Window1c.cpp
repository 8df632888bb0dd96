#include "quickshot/Window1c.h"

#include "core/App.h"
#include "core/BundleResources.h"
#include "core/MenuBar1.h"
#include "foldershot/PositionHandOver.h"
#include "framework/MenuItem.h"

Window1c::Window1c()
{
    SetMenuBar(&MenuBar1::instance());
    SetSize(290, 695);
    SetFrame(Frame::Document);
    SetCloseBox(true);
    SetMinimizeBox(false);
    SetZoomBox(false);
    SetResizable(false);
    SetBackdrop(BackgroundC());
    SetVisible(true);
    _CreateControls1();
}

Window1c::~Window1c() = default;

void Window1c::_CreateControls1()
{
    ListboxC0.Create(this, QStringLiteral("ListboxC0"), 18, 740, 249, 100);
    ListboxC0.SetTextSize(12);
    ListboxC0.SetColumnCount(2);
    ListboxC0.SetVisible(false);
    ListboxC0.SetTabStop(false);

    auto hiddenField = [this](TextField& field, const char* name, int top) {
        field.Create(this, QString::fromLatin1(name), 200, top, 70, 22);
        field.SetTextSize(12);
        field.SetVisible(false);
        field.SetTabStop(false);
    };
    hiddenField(DateFieldC1, "DateFieldC1", 559);
    hiddenField(TimeFieldC1, "TimeFieldC1", 584);

    // Slot i lies in column i mod 3 and row i div 3; the radio sits one
    // pixel row below its 64 x 40 thumbnail.
    for (int i = 0; i < 9; ++i) {
        RadioButton& radio = RadioButtonC2.Append();
        radio.Create(this, QStringLiteral("RadioButtonC2"), 32 + 81 * (i % 3), 264 + 66 * (i / 3) + 41, 20, 20);
        radio.SetTextSize(10);
    }
}

void Window1c::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
}

MenuItem& Window1c::HelpMenu() const { return MenuItemNamed(QStringLiteral("HelpMenu")); }
MenuItem& Window1c::HelpPrefs() const { return MenuItemNamed(QStringLiteral("HelpPrefs")); }
MenuItem& Window1c::FileNew() const { return MenuItemNamed(QStringLiteral("FileNew")); }
MenuItem& Window1c::FileOpen() const { return MenuItemNamed(QStringLiteral("FileOpen")); }
MenuItem& Window1c::FileClose() const { return MenuItemNamed(QStringLiteral("FileClose")); }
MenuItem& Window1c::FileQuit() const { return MenuItemNamed(QStringLiteral("FileQuit")); }
MenuItem& Window1c::QuickshotOff() const { return MenuItemNamed(QStringLiteral("QuickshotOff")); }
MenuItem& Window1c::QuickshotAuto() const { return MenuItemNamed(QStringLiteral("QuickshotAuto")); }
MenuItem& Window1c::QuickshotDel() const { return MenuItemNamed(QStringLiteral("QuickshotDel")); }
MenuItem& Window1c::QuickshotDelAll() const { return MenuItemNamed(QStringLiteral("QuickshotDelAll")); }

void Window1c::Event_Open()
{
    SetTitle(App::instance().AppTitle + QStringLiteral(": Quick shot"));
    TakeMainWindowPosition(*this);
}

void Window1c::Event_EnableMenuItems()
{
    HelpMenu().SetEnabled(false);
    HelpPrefs().SetEnabled(false);
    FileNew().SetEnabled(false);
    FileClose().SetEnabled(true);
    FileQuit().SetEnabled(true);

    // The quick-picture rules, in this order.
    const int pictures = ListboxC0.ListCount();
    QuickshotOff().SetEnabled(pictures >= 1);
    QuickshotDelAll().SetEnabled(pictures >= 1);
    FileOpen().SetEnabled(pictures < 9);   // File > Open... adds a picture; there are nine slots

    bool selected = false;
    for (int i = 0; i <= 8 && !selected; ++i)
        selected = RadioButtonC2[i].Value();
    if (!selected) {
        QuickshotDel().SetEnabled(false);
        QuickshotAuto().SetEnabled(false);
        return;
    }
    QuickshotDel().SetEnabled(true);
    if (!DateFieldC1.Text().isEmpty() && !TimeFieldC1.Text().isEmpty()) {
        QuickshotAuto().SetEnabled(true);
    } else {
        // An empty slot: nothing to remove. "Auto-Select Picture" keeps the
        // state the menu update gave it; its command answers for the slot.
        QuickshotDel().SetEnabled(false);
    }
}

void Window1c::Event_Close()
{
    GiveMainWindowPosition(*this);
    // Already closing: this request adds nothing.
    Close();
}

bool Window1c::_FileClose_Action()
{
    GiveMainWindowPosition(*this);
    // Closing runs Event_Close, which hands the same position over once more.
    Close();
    return false;
}
