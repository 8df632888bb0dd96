#include "preferences/WindowP1.h"

#include "framework/Text.h"

#include "core/App.h"
#include "core/ScriptWrappers.h"
#include "preferences/WindowP.h"

WindowP1::WindowP1()
{
    SetSize(420, 140);
    SetFrame(Frame::Modal);
    SetTitle(QString());
    SetVisible(true);
    SetCloseBox(false);
    SetResizable(false);
    SetMinimizeBox(false);
    SetZoomBox(false);
    _CreateControls0();
}

WindowP1::~WindowP1() = default;

void WindowP1::_CreateControls0()
{
    Label1.Create(this, QStringLiteral("Label1"), 40, 30, 360, 40);
    Label1.SetTextSize(12);
    Label1.SetTabStop(false);
    Label1.SetMultiline(true);
    Label1.SetText(QStringLiteral("Changes have been saved.  If you want those changes to take effect immediately,"
                                  " you need to log out at first."));

    LogoutButton1.Create(this, QStringLiteral("LogoutButton1"), 222, 100, 76, 20);
    LogoutButton1.SetTextSize(12);
    LogoutButton1.SetTabStop(false);
    LogoutButton1.SetCaption(QStringLiteral("Log out"));
    LogoutButton1.SetHelpTag(QStringLiteral("Click to quit the application and log out with the current user"));
    LogoutButton1.Action = [this] { LogoutButton1_Action(); };

    CloseButton1.Create(this, QStringLiteral("CloseButton1"), 122, 100, 76, 20);
    CloseButton1.SetTextSize(12);
    CloseButton1.SetTabStop(false);
    CloseButton1.SetCaption(QStringLiteral("Close"));
    CloseButton1.SetHelpTag(QStringLiteral("Click to go back to Preferences"));
    CloseButton1.Action = [this] { CloseButton1_Action(); };
}

void WindowP1::Event_Open()
{
    // Centred on the Preferences window, at its top.
    WindowP& preferences = WindowP::instance();
    SetTitle(App::instance().AppTitle);
    SetTop(preferences.Top());
    // The sum is made in real numbers so that a window placed at the end of
    // the integer range does not overflow it.
    SetLeft(RealToInteger(double(preferences.Left()) + double(RealToInteger((preferences.Width() - Width()) / 2.0))));
    // Over a Preferences window that reaches the screen's edge, the prompt
    // would stand partly off the screen.
    FitOnScreen();
}

bool WindowP1::Event_KeyDown(const QString& key)
{
    if (key == QString(QChar(27)))
        CloseButton1.Push();
    if (key == QString(QChar(13)))
        LogoutButton1.Push();
    return false;
}

void WindowP1::CloseButton1_Action()
{
    Close();
}

void WindowP1::LogoutButton1_Action()
{
    WindowP::instance().RecordSettings();
    MeOut();
    Close();
    App::instance().Quit();
}
