#pragma once

#include <QString>

#include "capture/CaptureForm.h"
#include "framework/Canvas.h"
#include "framework/CheckBox.h"
#include "framework/GroupBox.h"
#include "framework/Label.h"
#include "framework/PopupMenu.h"
#include "framework/PushButton.h"
#include "framework/RadioButton.h"
#include "framework/TextField.h"
#include "framework/Timer.h"
#include "framework/UpDownArrows.h"
#include "framework/Window.h"

// The Partial shot window: Start captures the whole screen (after a delay
// when asked) into "Pict.png" of the data folder, cuts a rectangle of the
// chosen width and height at the chosen corner and saves it in one of six
// formats in the chosen file (numbered when asked), then plays the
// completion sound and reveals the file when asked.
//
// The main window's picture button hides the main window and shows this
// one, which opens in the main window's place with the Partial shot
// defaults of the Preferences window; closing it (its close box or File >
// Close) gives its position back to the main window and shows it again.
// Every opening builds a new window; nothing done in it outlives it.
class Window1b : public ImplicitWindow<Window1b> {
public:
    Window1b();
    ~Window1b() override;

    // The controls, in creation order.
    PushButton OkayButton1;                 // "Start"
    Label ValidLabel1;                      // destination folder missing
    Timer Timer1;                           // the Start check, every 250 ms
    GroupBox GroupBox1;                     // "Screenshot format"
    ControlArray<RadioButton> RadioButton1; // BMP, JPEG, PNG, PSD, SGI, TGA
    Label Label1;                           // "Destination"
    TextField DestField1;                   // the target file's path (disabled)
    PushButton SelectButton1;               // "Select"
    TextField FileField1;                   // hidden: the target's name
    CheckBox CheckBox1;                     // "Show pointer"
    CheckBox CheckBox2;                     // "Delay"
    CheckBox CheckBox3;                     // "Show screenshot"
    Label Label10;                          // "seconds"
    UpDownArrows UpDownArrows1;
    TextField EditField2a;                  // the delay in seconds
    Label Label2;                           // "Position"
    PopupMenu PopupMenu1;                   // the corner
    Canvas Canvas1;                         // the corner's picture
    Label Label3;                           // "Dimensions"
    Label ValidLabel2;                      // dimensions invalid
    TextField DimField1b;                   // height
    Label LabelC5a;                         // "x"
    TextField DimField1a;                   // width
    Timer Timer2;                           // the delay clamp, every 250 ms
    Label ValidLabel3;                      // delay invalid
    CheckBox CheckBox4;                     // "Play audio when done"
    Label ValidLabel5;                      // extension differs from the format
    CheckBox CheckBox5;                     // "Auto number"
    TextField FileField0;                   // hidden: the target's name up to its first "."
    Timer Timer3;                           // the "Auto number" help tag, every 500 ms

    // Control event handlers.
    void OkayButton1_Action();
    void ValidLabel1_Open();
    void Timer1_Action();
    void RadioButton1_Action(int index);
    void SelectButton1_Action();
    void CheckBox1_Open();
    void CheckBox1_Action();
    void CheckBox2_Open();
    void CheckBox3_Open();
    void UpDownArrows1_Down();
    void UpDownArrows1_Up();
    void EditField2a_SelChange();
    void PopupMenu1_Change();
    void ValidLabel2_Open();
    void DimField1b_SelChange();
    void DimField1a_SelChange();
    void Timer2_Action();
    void ValidLabel3_Open();
    void CheckBox4_Open();
    void ValidLabel5_Open();
    void Timer3_Action();

    // Window events.
    void Event_Open() override;
    void Event_EnableMenuItems() override;
    void Event_Close() override;
    bool Event_KeyDown(const QString& key) override;

    // File > Close; answers false.
    bool _FileClose_Action();

protected:
    void AddMenuHandlers() override;

private:
    void _CreateControls0();
    void _CreateControls1();

    // The export format whose radio button is on (the first, in index
    // order); -1 when none is.
    int SelectedFormat() const;
    // The capture form: the chosen folder and file with DestField1,
    // FileField0 and FileField1.
    CaptureForm form { DestField1, FileField0, FileField1 };
    // The pointer option of the capture command: " -C" while "Show
    // pointer" is on, " " while it is off.
    QString TheCursor;
};
