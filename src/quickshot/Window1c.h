#pragma once

#include "capture/CaptureForm.h"
#include "framework/BevelButton.h"
#include "framework/CheckBox.h"
#include "framework/GroupBox.h"
#include "framework/Label.h"
#include "framework/Listbox.h"
#include "framework/PushButton.h"
#include "framework/RadioButton.h"
#include "framework/TextField.h"
#include "framework/Timer.h"
#include "framework/UpDownArrows.h"
#include "framework/Window.h"

class MenuItem;
class RecordSet;

// The Quick shot window: nine quick-picture slots, one-click desktop picture
// and a full-screen capture over it. The main window's picture button hides
// the main window and shows this one, which opens in the main window's
// place; closing it (its close box or File > Close) puts back the desktop
// picture of the opening, gives its position back to the main window and
// shows it again. Every opening builds a new window.
//
// The slots: ListboxC0 holds one row per quick picture (row i is slot i,
// cells as QuickPictures::Cell names them); PictButton1 i shows slot i's
// thumbnail and RadioButtonC2 i is its radio. A click on a thumbnail makes
// its picture the desktop picture and selects the slot for the capture
// (PathFieldC0, IndexFieldC1); turning a radio on selects the slot for the
// Quick shot menu (IndexFieldC2, DateFieldC1, TimeFieldC1, RowIdFieldC1).
class Window1c : public ImplicitWindow<Window1c> {
public:
    Window1c();
    ~Window1c() override;

    // Capture side.
    PushButton OkayButton1;                  // "Start"
    Label ValidLabel1;                       // destination folder missing
    Timer Timer1;                            // the checks, every 250 ms
    GroupBox GroupBox1;
    ControlArray<RadioButton> RadioButton1;  // the nine formats
    Label Label1;
    TextField DestField1;                    // the target file's path
    PushButton SelectButtonC1;
    TextField FileField1;                    // hidden: the target's name
    CheckBox CheckBox1;                      // "Show pointer"
    CheckBox CheckBox2;                      // "Delay"
    CheckBox CheckBox3;                      // "Show screenshot"
    Label Label10;
    UpDownArrows UpDownArrows1;
    TextField EditField2a;                   // the delay in seconds
    Label Label2;
    Timer Timer2;                            // the delay's clamp, every 250 ms
    Label ValidLabel3;                       // delay invalid
    CheckBox CheckBox4;                      // "Play audio when done"
    Label ValidLabel5;                       // wrong extension
    CheckBox CheckBox5;                      // "Auto number"
    TextField FileField0;                    // hidden: the target's name up to its first "."
    Timer Timer3;                            // "Auto number" help tag, every 500 ms

    // Quick-picture side.
    TextField SourceField0;                  // hidden: the desktop picture of the opening
    TextField PathFieldC1;                   // "Path: "
    Label Label2a;
    Label ValidLabel4;                       // no usable quick picture selected
    PushButton UpdateButton1;                // hidden: pushed to reload the slots
    Listbox ListboxC0;                       // hidden: the quick pictures
    TextField DateFieldC1;                   // hidden
    TextField TimeFieldC1;                   // hidden
    TextField RowIdFieldC1;                  // hidden: the radio slot's row number
    ControlArray<BevelButton> PictButton1;   // the thumbnails, index 0 to 8
    ControlArray<RadioButton> RadioButtonC2; // the slot radios, index 0 to 8
    TextField IndexFieldC1;                  // hidden: the slot clicked last
    TextField PathFieldC0;                   // hidden: its path
    TextField IndexFieldC2;                  // hidden: the slot whose radio is on
    CheckBox CheckBox6;                      // "Translucent"
    PushButton PushButton1;                  // "Untitled"

    // The items of the window's menu bar that its own code uses.
    MenuItem& EditMenu() const;
    MenuItem& FileOpen() const;
    MenuItem& QuickshotOff() const;
    MenuItem& QuickshotAuto() const;
    MenuItem& QuickshotDel() const;
    MenuItem& QuickshotDelAll() const;

    // Control events.
    void OkayButton1_Action();
    void ValidLabel1_Open();
    void Timer1_Action();
    void RadioButton1_Action(int index);
    void SelectButtonC1_Action();
    void CheckBox1_Open();
    void CheckBox1_Action();
    void CheckBox2_Open();
    void CheckBox3_Open();
    void UpDownArrows1_Down();
    void UpDownArrows1_Up();
    void EditField2a_SelChange();
    void Timer2_Action();
    void ValidLabel3_Open();
    void CheckBox4_Open();
    void ValidLabel5_Open();
    void Timer3_Action();
    bool PathFieldC1_MouseDown(int x, int y);
    void ValidLabel4_Open();
    void UpdateButton1_Action();
    void PictButton1_Action(int index);
    void RadioButtonC2_Action(int index);
    void CheckBox6_Action();
    void PushButton1_Action();

    // Window events.
    void Event_Open() override;
    void Event_EnableMenuItems() override;
    void Event_Close() override;
    bool Event_KeyDown(const QString& key) override;

    // Menu handlers.
    bool _FileClose_Action();
    bool _FileOpen_Action();
    bool _QuickshotDelAll_Action();
    bool _QuickshotDel_Action();
    bool _QuickshotOff_Action();
    bool _QuickshotAuto_Action();

    // Fills the list from the record set (see PopulateListBox).
    void PopulateListBox(Listbox& list, RecordSet& records);

    // The capture command line Start runs for that target.
    QString CaptureCommandLine(const FolderItem& target) const;

protected:
    void AddMenuHandlers() override;

private:
    void _CreateControls0();
    void _CreateControls1();
    void _CreateControls2();

    // The removal both Quick shot > Remove commands end with, after their
    // question: remove (one row, or all when rowId is empty), then auto-select
    // off, the settings stored and the slots reloaded. True when the removal
    // failed (reported).
    bool removePictures(bool all);
    // Auto-select becomes value ("0" off, "1" to "9" a slot) and is stored.
    void setAutoSelect(int value);
    // The path of slot i's quick picture when the slot holds one whose file
    // exists; "" otherwise.
    QString existingPicture(int slot) const;
    // Makes a slot's picture the desktop picture (script 172).
    void showSlotPicture(const QString& path);

    // The capture form (Dest1, InitialF, fName, Dest0, Format, MyFormat) and
    // the type and pointer options.
    QString PictFormat;
    CaptureForm m_form { DestField1, FileField0, FileField1 };
    QString TheCursor;
    // A slot's picture was asked of the desktop since the opening; and the
    // tool said it showed one (a run that failed shows none).
    bool m_slotAsked = false;
    bool m_slotShown = false;
};
