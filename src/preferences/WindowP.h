#pragma once

#include <QString>

#include "framework/CheckBox.h"
#include "framework/FolderItem.h"
#include "framework/GroupBox.h"
#include "framework/Label.h"
#include "framework/PopupMenu.h"
#include "framework/PushButton.h"
#include "framework/RadioButton.h"
#include "framework/TabPanel.h"
#include "framework/TextField.h"
#include "framework/Timer.h"
#include "framework/UpDownArrows.h"
#include "framework/Window.h"

class MenuItem;

// The Preferences window and, at the same time, the live settings store.
//
// Its one instance is created hidden at start-up and kept until the process
// ends: the Close button only hides it. Its controls hold the current value
// of every setting; the other windows read and write them by name
// (WindowP::instance().DestFieldB1.Text()). Check boxes and pop-ups copy
// their state into hidden mirror fields (EditFieldA2 ...), which are what
// the settings writer stores and what the capture windows read.
class WindowP : public ImplicitWindow<WindowP> {
public:
    WindowP();
    ~WindowP() override;

    // The controls, in creation order.
    TabPanel TabPanel1;
    Label StaticText2;
    TextField AddressField1;
    Label SystemText1;
    CheckBox CheckBoxA2;
    GroupBox GroupBoxB1;
    Label LabelB1;
    TextField DestFieldB1;
    PushButton SelectButtonB1;
    Label LabelB3;
    PopupMenu PopupMenuB1;
    TextField EditFieldB1;
    Label LabelB2;
    TextField PictFieldB1;
    Timer TimerB1;
    CheckBox CheckBoxB2;
    TextField EditFieldB2;
    CheckBox CheckBoxB1;
    TextField EditFieldB3;
    TextField DefaultFieldD1;
    PushButton SetButton1;
    GroupBox GroupBox3a;
    ControlArray<RadioButton> RadioButtonD1;   // 0 "BMP", 1 "JPG", 2 "PDF", 3 "PNG", 4 "TIFF"
    Label SystemText11;
    PushButton ChangeButtonD1;
    TextField FormatFieldD1;
    GroupBox GroupBoxC1;
    Label LabelC1;
    TextField DestFieldC1;
    PushButton SelectButtonC1;
    Label LabelC3;
    PopupMenu PopupMenuC1;
    TextField EditFieldC10;
    Label LabelC2;
    TextField PictFieldC1;
    Timer TimerC1;
    Label LabelC4;
    PopupMenu PopupMenuC2;
    Label LabelC5;
    TextField DimField1a;
    Label LabelC5a;
    TextField DimField1b;
    Label ValidLabel1;
    PushButton MaxButtonC1;
    TextField EditFieldC11;
    CheckBox CheckBoxC2;
    CheckBox CheckBoxC1;
    TextField EditFieldC3a;
    Label LabelC10;
    UpDownArrows UpDownArrows1;
    CheckBox CheckBoxC3;
    CheckBox CheckBoxC4;
    CheckBox CheckBoxC6;
    CheckBox CheckBoxB4;
    TextField EditFieldB4;
    PushButton ShowButtonD1;
    PushButton OpenButtonD1;
    GroupBox GroupBoxD1;
    Label LabelD1;
    TextField DestFieldD1;
    PushButton SelectButtonD1;
    Label LabelD3;
    PopupMenu PopupMenuD1;
    TextField EditFieldD1;
    Label LabelD2;
    TextField PictFieldD1;
    Timer TimerD1;
    CheckBox CheckBoxD4;
    CheckBox CheckBoxD1;
    CheckBox CheckBoxD2;
    TextField EditFieldD3a;
    UpDownArrows UpDownArrowsD1;
    Label LabelD10;
    CheckBox CheckBoxD6;
    CheckBox CheckBoxD3;
    TextField EditFieldD6;
    TextField EditFieldD4;
    TextField EditFieldD2;
    TextField EditFieldD3;
    TextField EditFieldD5;
    GroupBox GroupBoxA1;
    TextField DefaultFieldA1;
    Label StaticText7;
    PushButton OpenButtonA1;
    PushButton SetButtonA1;
    CheckBox CheckBoxA3;
    Label LabelD11;
    PopupMenu PopupMenuD2;
    TextField EditFieldD7;
    PushButton CloseButton1;
    TextField EditFieldC5;
    TextField EditFieldC3;
    TextField EditFieldC2;
    TextField EditFieldC4;
    Timer Timer1;
    TextField EditFieldC6;
    TextField EditFieldA2;
    TextField EditFieldA3;

    // The items of the window's menu bar that its own code uses.
    MenuItem& HelpMenu() const;
    MenuItem& HelpPrefs() const;
    MenuItem& FileMenu() const;
    MenuItem& FileNew() const;
    MenuItem& FileQuit() const;

    // Control event handlers.
    // Mirrors of the switches and choices.
    void CheckBoxA2_Action();
    void PopupMenuB1_Change();
    void CheckBoxB2_Action();
    void CheckBoxB1_Action();
    void PopupMenuC1_Change();
    void PopupMenuC2_Change();
    void CheckBoxC2_Action();
    void CheckBoxC1_Action();
    void CheckBoxC3_Action();
    void CheckBoxC4_Action();
    void CheckBoxC6_Action();
    void CheckBoxB4_Action();
    void PopupMenuD1_Change();
    void CheckBoxD4_Action();
    void CheckBoxD1_Action();
    void CheckBoxD2_Action();
    void CheckBoxD6_Action();
    void CheckBoxD3_Action();
    void CheckBoxA3_Action();
    void PopupMenuD2_Change();
    // Closing.
    void CloseButton1_Action();
    // Field checks.
    void TimerB1_Action();
    void TimerC1_Action();
    void DimField1a_SelChange();
    void DimField1b_SelChange();
    void ValidLabel1_Open();
    void MaxButtonC1_Action();
    void MaxButtonC1_Open();
    void EditFieldC3a_SelChange();
    void UpDownArrows1_Down();
    void UpDownArrows1_Up();
    void TimerD1_Action();
    void EditFieldD3a_SelChange();
    void UpDownArrowsD1_Down();
    void UpDownArrowsD1_Up();
    // Folder pickers and folder buttons.
    void SelectButtonB1_Action();
    void SelectButtonC1_Action();
    void ShowButtonD1_Action();
    void OpenButtonD1_Action();
    void SelectButtonD1_Action();
    void OpenButtonA1_Action();
    void SetButtonA1_Action();
    // System screen-capture defaults.
    void SetButton1_Action();
    void RadioButtonD1_Action(int index);
    void ChangeButtonD1_Action();
    // Help tags.
    void CheckBoxA2_Open();
    void CheckBoxB2_Open();
    void CheckBoxB1_Open();
    void CheckBoxC2_Open();
    void CheckBoxC1_Open();
    void CheckBoxC3_Open();
    void CheckBoxC4_Open();
    void CheckBoxD4_Open();
    void CheckBoxD1_Open();
    void CheckBoxD2_Open();
    void CheckBoxD3_Open();
    void CheckBoxA3_Open();
    void Timer1_Action();

    // Window events.
    void Event_Open() override;
    void Event_EnableMenuItems() override;

    // Stores the settings row (table Prefs of "Preferences2") from the
    // window's fields: x1 to x31 trimmed, x32 to x40 empty, in one write.
    void RecordSettings();

private:
    void _CreateControls0();
    void _CreateControls1();
    void _CreateControls2();
    void _CreateControls3();

    void DefaultScreenshots();
    void ShowMyFolder(const FolderItemPtr& item);

    // One folder picker: a fresh select-folder dialog starting where the
    // field's path points (or on the Desktop); the chosen folder's path
    // becomes the field's text and help tag.
    void PickFolder(TextField& field, FolderItemPtr& result, const QString& title, const QString& prompt);
    // The system screen-capture location as the System files tab shows it:
    // the folder chosen with "Set", or the location read at start-up
    // without the line end that ends the tool's output.
    QString ShownLocation() const;
    // The picture-name rule: a name holding "." is emptied.
    static void ApplyPictureNameRule(TextField& field);
    // The auto-number help text for a tab's picture name.
    static QString AutoNumberHelpText(const QString& pictureName);

    FolderItemPtr MyFolderB1;
    FolderItemPtr MyFolderC1;
    QString iFormat;
    QString sPath;
    FolderItemPtr MyFolderA1;
    FolderItemPtr MyFolderD1;
};
