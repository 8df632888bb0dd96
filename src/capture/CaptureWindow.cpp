/*
 * The window steps the capture windows share, in their order of use. At design time the frame is
 * set up. Opening sets the title, takes the main window's position and restores the stored
 * switches and delay. Every menu enabling starts from the same items. Closing hands the position
 * back, and Return drives Start.
 */
#include "capture/CaptureWindow.h"

#include "core/App.h"
#include "core/MenuBar1.h"
#include "capture/FieldChecks.h"
#include "capture/PositionHandOver.h"
#include "framework/CheckBox.h"
#include "framework/MenuItem.h"
#include "framework/PushButton.h"
#include "framework/TextField.h"
#include "framework/Window.h"

void SetUpCaptureWindow(Window& window, int width, int height)
{
    window.SetMenuBar(&MenuBar1::instance());
    window.SetSize(width, height);
    window.SetFrame(Window::Frame::Document);
    window.SetCloseBox(true);
    window.SetMinimizeBox(false);
    window.SetZoomBox(false);
    window.SetResizable(false);
    // Visibility is set last, after the frame, size and boxes.
    window.SetVisible(true);
}

void OpenCaptureWindow(Window& window, const QString& kind)
{
    window.SetTitle(App::instance().AppTitle + QStringLiteral(": ") + kind);
    TakeMainWindowPosition(window);
}

void SwitchOnStoredSwitches(std::initializer_list<std::pair<CheckBox*, const TextField*>> switches)
{
    for (const auto& [box, mirror] : switches) {
        // Only the exact text "1" counts, so "true" or " 1" leaves the box off. Boxes are only
        // ever switched on here, never off.
        if (mirror->Text() == QLatin1String("1"))
            box->SetValue(true);
    }
}

QString OpenFullScreenOptions(const std::array<std::pair<CheckBox*, const TextField*>, 5>& switches,
                              TextField& delayField, const QString& storedDelay)
{
    SwitchOnStoredSwitches({ switches[0] });
    // The pointer option is read right after "Show pointer" has run its action and before the
    // other four switches, so a stored "1" returns " -C" and anything else returns " ".
    const QString pointer = PointerOption(switches[0].first->Value());
    SwitchOnStoredSwitches({ switches[1], switches[2], switches[3], switches[4] });
    // Only an empty stored delay becomes "5". A stored "0" is kept, and the delay check then fails
    // while Delay is on.
    delayField.SetText(storedDelay.isEmpty() ? QStringLiteral("5") : storedDelay);
    return pointer;
}

void EnableCaptureWindowMenuItems(const Window& window)
{
    window.MenuItemNamed(QStringLiteral("HelpMenu")).SetEnabled(false);
    window.MenuItemNamed(QStringLiteral("HelpPrefs")).SetEnabled(false);
    window.MenuItemNamed(QStringLiteral("FileNew")).SetEnabled(false);
    window.MenuItemNamed(QStringLiteral("FileClose")).SetEnabled(true);
    window.MenuItemNamed(QStringLiteral("FileQuit")).SetEnabled(true);
}

void HandBackAndClose(Window& window)
{
    GiveMainWindowPosition(window);
    // From Event_Close the window is already closing and this adds nothing;
    // from File > Close, closing runs Event_Close, which hands the same
    // position over once more.
    window.Close();
}

bool PushStartOnReturn(const QString& key, PushButton& start)
{
    // The whole key text is compared with the single carriage-return character, so no longer key
    // text matches.
    if (key == QString(QChar(13)))
        start.Push();
    return false;
}
