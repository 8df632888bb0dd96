#pragma once

#include <QString>

#include "capture/CaptureForm.h"
#include "framework/CheckBox.h"
#include "framework/GroupBox.h"
#include "framework/Label.h"
#include "framework/PushButton.h"
#include "framework/RadioButton.h"
#include "framework/TextField.h"
#include "framework/Timer.h"
#include "framework/Window.h"

class MenuItem;

// The Folder shot window: the user picks one of nine formats, a target file
// and three options, and Start has the capture tool save one window the
// user clicks into that file.
//
// The main window's picture button hides the main window and shows this
// one, which opens in the main window's place, filled from the Preferences
// window's Folder shot settings; closing it (its close box or File > Close)
// gives its position back to the main window and shows it again. What the
// user changes here lasts until the window closes. Every opening builds a
// new window.
//
// Every 250 ms Timer1 checks the destination folder and the extension,
// shows their red X markers and enables Start only while both pass; every
// 500 ms Timer2 names the file "Auto number" would otherwise overwrite.
class Window1a : public ImplicitWindow<Window1a> {
public:
    Window1a();
    ~Window1a() override;

    // The controls, in creation order.
    PushButton OkayButton1;                 // "Start"; only Timer1 enables it
    Label ValidLabel1;                      // red X: destination folder missing
    Timer Timer1;                           // field checks, every 250 ms
    GroupBox GroupBox1;                     // "Screenshot format"
    ControlArray<RadioButton> RadioButton1; // the nine formats, rows of CaptureFormatTable
    Label Label1;                           // "Destination"
    TextField DestField1;                   // disabled: the chosen file's absolute path
    PushButton SelectButton1;               // "Select": the save dialog
    TextField FileField1;                   // hidden: the chosen file's name
    CheckBox CheckBox1;                     // "Show screenshot"
    CheckBox CheckBox2;                     // "Play audio when done"
    Label ValidLabel2;                      // red X: extension differs from the format
    TextField FileField0;                   // hidden: the chosen name up to its first "."
    CheckBox CheckBox3;                     // "Auto number"
    Timer Timer2;                           // "Auto number" help tag, every 500 ms

    // Control event handlers.
    void OkayButton1_Action();
    void ValidLabel1_Open();
    void Timer1_Action();
    void RadioButton1_Action(int index);
    void SelectButton1_Action();
    void CheckBox1_Open();
    void CheckBox2_Open();
    void ValidLabel2_Open();
    void Timer2_Action();

    // Window events.
    void Event_Open() override;
    void Event_EnableMenuItems() override;
    void Event_Close() override;
    // Return pushes Start; every key counts as not handled.
    bool Event_KeyDown(const QString& key) override;

    // File > Close; answers false.
    bool _FileClose_Action();

    // The capture form, for tests to look at (the window's own code alone
    // changes it).
    const CaptureForm& Form() const { return m_form; }
    const QString& PictFormat() const { return m_pictFormat; }

protected:
    void AddMenuHandlers() override;

private:
    void _CreateControls0();

    // The selected format's capture type option (" -tpng").
    QString m_pictFormat;
    CaptureForm m_form { DestField1, FileField0, FileField1 };
};
