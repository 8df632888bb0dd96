#include "quickshot/Window1c.h"

#include "core/BundleResources.h"
#include "capture/CaptureWindow.h"
#include "framework/MenuItem.h"

Window1c::Window1c()
{
    SetUpCaptureWindow(*this, 290, 695);
    SetBackdrop(BackgroundC());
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

MenuItem& Window1c::FileOpen() const { return MenuItemNamed(QStringLiteral("FileOpen")); }
MenuItem& Window1c::QuickshotOff() const { return MenuItemNamed(QStringLiteral("QuickshotOff")); }
MenuItem& Window1c::QuickshotAuto() const { return MenuItemNamed(QStringLiteral("QuickshotAuto")); }
MenuItem& Window1c::QuickshotDel() const { return MenuItemNamed(QStringLiteral("QuickshotDel")); }
MenuItem& Window1c::QuickshotDelAll() const { return MenuItemNamed(QStringLiteral("QuickshotDelAll")); }

void Window1c::Event_Open()
{
    OpenCaptureWindow(*this, QStringLiteral("Quick shot"));
}

void Window1c::Event_EnableMenuItems()
{
    EnableCaptureWindowMenuItems(*this);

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
    HandBackAndClose(*this);
}

bool Window1c::_FileClose_Action()
{
    HandBackAndClose(*this);
    return false;
}
