#include "quickshot/Window1c.h"

#include <algorithm>

#include "capture/CaptureDesign.h"
#include "capture/CaptureFormatChoice.h"
#include "capture/CaptureFormatTable.h"
#include "capture/CaptureRun.h"
#include "capture/CaptureWindow.h"
#include "capture/FieldChecks.h"
#include "capture/HelpTags.h"
#include "core/App.h"
#include "core/BundleResources.h"
#include "core/ScriptWrappers.h"
#include "framework/Dialogs.h"
#include "framework/MenuItem.h"
#include "framework/Picture.h"
#include "framework/RecordSet.h"
#include "framework/ScratchFile.h"
#include "framework/Text.h"
#include "mainwindow/PopulateListBox.h"
#include "preferences/DelayField.h"
#include "preferences/WindowP.h"
#include "quickshot/QuickPictures.h"
#include "quickshot/Window1c2.h"

namespace {

// This window's labels, markers and format group stay tab stops, as the
// framework makes them (they never take the focus).
const bool kLabelTabStop = true;

// The format radio buttons' help tags, by row.
const char* const kRadioHelpTags[9] = {
    "Microsoft BMP", nullptr, nullptr,
    nullptr, "OpenEXR is an open graphic format that supports both lossless and lossy compression", nullptr,
    nullptr, nullptr, nullptr,
};

// A path that names an existing file or folder.
bool existingPath(const QString& path)
{
    const FolderItemPtr item = GetFolderItem(path, 0);
    return !path.isEmpty() && item && item->Exists();
}

// Part of the desktop picture's reply: the text with its first "alias "
// taken out.
QString withoutAlias(QString reply)
{
    const qsizetype at = reply.indexOf(QStringLiteral("alias "));
    if (at >= 0)
        reply.remove(at, 6);
    return reply;
}

}

Window1c::Window1c()
{
    SetUpCaptureWindow(*this, 290, 695);
    SetBackdrop(BackgroundC());
    _CreateControls0();
    _CreateControls1();
    _CreateControls2();
}

Window1c::~Window1c() = default;

// ---- creation ----------------------------------------------------------------

void Window1c::_CreateControls0()
{
    MakeStartButton(OkayButton1, this, 655);
    OkayButton1.Action = [this] { OkayButton1_Action(); };

    MakeMarker(ValidLabel1, this, "ValidLabel1", 20, 205, kLabelTabStop);
    ValidLabel1.Open = [this] { ValidLabel1_Open(); };

    MakeTimer(Timer1, this, "Timer1", 250);
    Timer1.Action = [this] { Timer1_Action(); };

    MakeFormatGroup(GroupBox1, this, kLabelTabStop);

    // The format radios are made in the design's order, down the columns.
    for (int i = 0; i < 9; ++i)
        RadioButton1.Append();
    for (const int i : { 0, 1, 2, 5, 3, 4, 7, 8, 6 }) {
        MakeCaptureFormatRadio(RadioButton1[i], this, GroupBox1, i, kRadioHelpTags[i]);
        RadioButton1[i].Action = [this, i] { RadioButton1_Action(i); };
    }

    MakeHeading(Label1, this, "Label1", 20, 155, "Destination", Label::Align::Left, kLabelTabStop);

    MakeDestinationField(DestField1, this, 180, TextField::Align::Left);
    const bool selectTabStop = false;
    MakeSelectButton(SelectButtonC1, this, 180, "SelectButtonC1", selectTabStop);
    SelectButtonC1.Action = [this] { SelectButtonC1_Action(); };

    MakeHiddenField(FileField1, this, "FileField1", 187, 143);

    MakeCheckBox(CheckBox1, this, "CheckBox1", 20, 510, 160, "Show pointer");
    CheckBox1.Open = [this] { CheckBox1_Open(); };
    CheckBox1.Action = [this] { CheckBox1_Action(); };
    MakeCheckBox(CheckBox2, this, "CheckBox2", 20, 535, 80, "Delay");
    CheckBox2.Open = [this] { CheckBox2_Open(); };
    MakeCheckBox(CheckBox3, this, "CheckBox3", 20, 560, 160, "Show screenshot");
    CheckBox3.Open = [this] { CheckBox3_Open(); };

    MakeLabel(Label10, this, "Label10", 195, 535, 60, 22, "seconds", Label::Align::Left, kLabelTabStop);

    UpDownArrows1.Create(this, QStringLiteral("UpDownArrows1"), 175, 535, 13, 22);
    UpDownArrows1.Down = [this] { UpDownArrows1_Down(); };
    UpDownArrows1.Up = [this] { UpDownArrows1_Up(); };

    MakeNumberField(EditField2a, this, "EditField2a", 130, 535, 40);
    EditField2a.SelChange = [this] { EditField2a_SelChange(); };

    MakeHeading(Label2, this, "Label2", 20, 230, "Quick pictures", Label::Align::Left, kLabelTabStop);

    MakeTimer(Timer2, this, "Timer2", 250);
    Timer2.Action = [this] { Timer2_Action(); };

    MakeMarker(ValidLabel3, this, "ValidLabel3", 255, 535, kLabelTabStop);
    ValidLabel3.Open = [this] { ValidLabel3_Open(); };

    MakeCheckBox(CheckBox4, this, "CheckBox4", 20, 585, 160, "Play audio when done");
    CheckBox4.Open = [this] { CheckBox4_Open(); };

    MakeMarker(ValidLabel5, this, "ValidLabel5", 40, 205, kLabelTabStop);
    ValidLabel5.Open = [this] { ValidLabel5_Open(); };

    MakeCheckBox(CheckBox5, this, "CheckBox5", 20, 610, 160, "Auto number");

    MakeHiddenField(FileField0, this, "FileField0", 100, 143);
}

void Window1c::_CreateControls1()
{
    MakeTimer(Timer3, this, "Timer3", 500);
    Timer3.Action = [this] { Timer3_Action(); };

    MakeHiddenField(SourceField0, this, "SourceField0", 155, 5, 135);

    PathFieldC1.Create(this, QStringLiteral("PathFieldC1"), 60, 470, 210, 22);
    PathFieldC1.SetTextSize(12);
    PathFieldC1.SetAlignment(TextField::Align::Left);
    PathFieldC1.MouseDown = [this](int x, int y) { return PathFieldC1_MouseDown(x, y); };

    MakeLabel(Label2a, this, "Label2a", 20, 470, 40, 20, "Path: ", Label::Align::Left, kLabelTabStop);

    // Unlike the others, the picture's marker is shown from the start.
    const bool shown = true;
    MakeMarker(ValidLabel4, this, "ValidLabel4", 250, 230, kLabelTabStop, shown);
    ValidLabel4.Open = [this] { ValidLabel4_Open(); };

    MakeButton(UpdateButton1, this, "UpdateButton1", -1, -52, 80, "Update");
    UpdateButton1.SetVisible(false);
    UpdateButton1.Action = [this] { UpdateButton1_Action(); };

    ListboxC0.Create(this, QStringLiteral("ListboxC0"), 18, 740, 249, 100);
    ListboxC0.SetTextSize(12);
    ListboxC0.SetColumnCount(2);
    ListboxC0.SetVisible(false);
    ListboxC0.SetTabStop(false);

    MakeHiddenField(DateFieldC1, this, "DateFieldC1", 200, 559, 70);
    MakeHiddenField(TimeFieldC1, this, "TimeFieldC1", 200, 584, 70);
    MakeHiddenField(RowIdFieldC1, this, "RowIdFieldC1", 200, 609, 70);

    // Slot i lies in column i mod 3 and row i div 3; its radio sits one
    // pixel row below its 64 x 40 thumbnail.
    for (int i = 0; i < QuickPictures::SlotCount; ++i) {
        BevelButton& button = PictButton1.Append();
        button.Create(this, QStringLiteral("PictButton1"), 32 + 81 * (i % 3), 264 + 66 * (i / 3), 64, 40);
        button.SetBackColor(QColor(0, 0, 0));
        button.SetHasBackColor(true);
        button.SetTabStop(false);
        button.Action = [this, i] { PictButton1_Action(i); };
    }
    for (int i = 0; i < QuickPictures::SlotCount; ++i) {
        RadioButton& radio = RadioButtonC2.Append();
        radio.Create(this, QStringLiteral("RadioButtonC2"), 32 + 81 * (i % 3), 264 + 66 * (i / 3) + 41, 20, 20);
        radio.SetTextSize(10);
        radio.Action = [this, i] { RadioButtonC2_Action(i); };
    }

    MakeHiddenField(IndexFieldC1, this, "IndexFieldC1", 44, 642, 22);
}

void Window1c::_CreateControls2()
{
    MakeHiddenField(PathFieldC0, this, "PathFieldC0", 200, 503, 70);
    MakeHiddenField(IndexFieldC2, this, "IndexFieldC2", 19, 642, 22);
    IndexFieldC2.SetHelpTag(QStringLiteral("Radiobutton index"));

    // The picture side's controls take the focus.
    const bool tabStop = true;
    MakeCheckBox(CheckBox6, this, "CheckBox6", 135, 230, 105, "Translucent", tabStop);
    CheckBox6.SetHelpTag(QStringLiteral("Enable to make the manu bar translucent"));
    CheckBox6.Action = [this] { CheckBox6_Action(); };

    MakeButton(PushButton1, this, "PushButton1", 217, 618, 53, "Untitled", tabStop);
    PushButton1.Action = [this] { PushButton1_Action(); };
}

void Window1c::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
    AddMenuHandler(QStringLiteral("FileOpen"), [this] { return _FileOpen_Action(); });
    AddMenuHandler(QStringLiteral("QuickshotDelAll"), [this] { return _QuickshotDelAll_Action(); });
    AddMenuHandler(QStringLiteral("QuickshotDel"), [this] { return _QuickshotDel_Action(); });
    AddMenuHandler(QStringLiteral("QuickshotOff"), [this] { return _QuickshotOff_Action(); });
    AddMenuHandler(QStringLiteral("QuickshotAuto"), [this] { return _QuickshotAuto_Action(); });
}

MenuItem& Window1c::EditMenu() const { return MenuItemNamed(QStringLiteral("EditMenu")); }
MenuItem& Window1c::FileOpen() const { return MenuItemNamed(QStringLiteral("FileOpen")); }
MenuItem& Window1c::QuickshotOff() const { return MenuItemNamed(QStringLiteral("QuickshotOff")); }
MenuItem& Window1c::QuickshotAuto() const { return MenuItemNamed(QStringLiteral("QuickshotAuto")); }
MenuItem& Window1c::QuickshotDel() const { return MenuItemNamed(QStringLiteral("QuickshotDel")); }
MenuItem& Window1c::QuickshotDelAll() const { return MenuItemNamed(QStringLiteral("QuickshotDelAll")); }

// ---- opening and closing -----------------------------------------------------------

void Window1c::Event_Open()
{
    OpenCaptureWindow(*this, QStringLiteral("Quick shot"));
    UpdateButton1.Push();

    WindowP& prefs = WindowP::instance();
    const QString stored = prefs.EditFieldD1.Text();
    const int row = CaptureFormatIndex(stored);
    RadioButton1[row].SetValue(true);
    const FolderItemPtr target = m_form.OpenDestination(prefs.DestFieldD1.Text(), prefs.PictFieldD1.Text(),
                                                        CaptureFormatTable()[size_t(row)].extension);
    ValidLabel1.SetVisible(target && target->Exists());
    m_form.SetTarget(target);

    TheCursor = OpenFullScreenOptions({ { { &CheckBox1, &prefs.EditFieldD2 },
                                          { &CheckBox2, &prefs.EditFieldD3 },
                                          { &CheckBox3, &prefs.EditFieldD4 },
                                          { &CheckBox4, &prefs.EditFieldD5 },
                                          { &CheckBox5, &prefs.EditFieldD6 } } },
                                        EditField2a, prefs.EditFieldD3a.Text());

    // The desktop picture of this moment, put back when the window closes.
    SourceField0.SetText(withoutAlias(QuickPict0()));

    App& app = App::instance();
    const int n = RealToInteger(Val(app.MyText31));
    if (n >= 1 && n <= QuickPictures::SlotCount) {
        const QString path = existingPicture(n - 1);
        if (!path.isEmpty()) {
            showSlotPicture(path);
            PathFieldC0.SetText(path);
            PathFieldC1.SetText(path);
            PathFieldC1.SetHelpTag(path);
            RadioButtonC2[n - 1].SetValue(true);
            IndexFieldC1.SetText(Str(n - 1));
        } else {
            app.MyText31 = QStringLiteral("0");
        }
    }

    CheckBox6.SetValue(TlucentX().trimmed() == QLatin1String("true"));
}

void Window1c::Event_Close()
{
    // Once a slot's picture was asked for (a run that failed may still have
    // reached the desktop), the desktop is handed back even when the file
    // of the opening has gone since (deleted, renamed, its drive
    // unmounted): the tool puts back the setting it kept for that path, and
    // the slot's picture never stays. Otherwise the picture of the opening
    // comes back only while it is there.
    QString source = SourceField0.Text();
    // A slot's picture covers the user's own, which the tool could not tell
    // before (its lock held up the question, and was let go in time for
    // the picture): the tool tells it now, from the setting it keeps while
    // its own picture is shown.
    if (source.isEmpty() && m_slotShown)
        source = withoutAlias(QuickPict0());
    if (m_slotAsked ? !source.isEmpty() : existingPath(source))
        QuickPict1({ source });
    HandBackAndClose(*this);
}

bool Window1c::_FileClose_Action()
{
    HandBackAndClose(*this);
    return false;
}

bool Window1c::Event_KeyDown(const QString& key)
{
    return PushStartOnReturn(key, OkayButton1);
}

void Window1c::CheckBox6_Action()
{
    if (CheckBox6.Value())
        Tlucent1();
    else
        Tlucent0();
}

void Window1c::PushButton1_Action()
{
    MsgBox(m_form.Format);
    MsgBox(m_form.MyFormat);
}

// ---- the slots ----------------------------------------------------------------

void Window1c::PopulateListBox(Listbox& list, RecordSet& records)
{
    ::PopulateListBox(list, records);
}

void Window1c::UpdateButton1_Action()
{
    ListboxC0.DeleteAllRows();
    if (RecordSetPtr records = QuickPictures::SelectAll()) {
        PopulateListBox(ListboxC0, *records);
        records->Close();
    }
    for (int i = 0; i < QuickPictures::SlotCount; ++i)
        PictButton1[i].SetIcon(OpenPict1());

    // The store holds nine pictures at most; more rows get no slot.
    const int rows = std::min(ListboxC0.ListCount(), QuickPictures::SlotCount);
    const FolderItemPtr dataFolder = App::instance().dFdr;
    QString notWritten;
    for (int i = 0; i < rows; ++i) {
        const QString date = ListboxC0.Cell(i, QuickPictures::Date).trimmed();
        const QString time = ListboxC0.Cell(i, QuickPictures::Time).trimmed();
        const QByteArray bytes = QuickPictures::Thumbnail(ListboxC0.Cell(i, QuickPictures::RowId), date, time);
        // The bytes pass through "Temp1.jpg", which is made anew (a file
        // left by an interrupted run is replaced) and deleted again; what
        // else may stand at that name is left alone, and the slot then shows
        // no picture. That is said, as the import says it of "Temp0.jpg":
        // once for the reload, whatever number of slots it left without.
        PicturePtr thumbnail;
        ScratchFile temp(dataFolder ? dataFolder->Child(QStringLiteral("Temp1.jpg")) : nullptr);
        QByteArray readBack;
        if (temp.Write(bytes) && temp.ReadBack(&readBack))
            thumbnail = Picture::FromData(readBack);
        else if (notWritten.isEmpty())
            notWritten = temp.ErrorMessage();
        temp.Delete();
        PictButton1[i].SetIcon(thumbnail);
    }
    if (!notWritten.isEmpty())
        MsgBox(QuickPictures::ThumbnailNotWrittenMessage(notWritten));
}

QString Window1c::existingPicture(int slot) const
{
    if (slot < 0 || slot >= ListboxC0.ListCount())
        return QString();
    const QString path = ListboxC0.Cell(slot, QuickPictures::Path);
    return existingPath(path) ? path : QString();
}

void Window1c::showSlotPicture(const QString& path)
{
    m_slotAsked = true;
    if (QuickPict1({ path }))
        m_slotShown = true;
}

void Window1c::PictButton1_Action(int index)
{
    if (index >= 0 && index < ListboxC0.ListCount()) {
        const QString path = ListboxC0.Cell(index, QuickPictures::Path);
        PathFieldC0.SetText(path);
        PathFieldC1.SetText(PathFieldC0.Text());
        PathFieldC1.SetHelpTag(PathFieldC0.Text());
        RadioButtonC2[index].SetValue(true);
        IndexFieldC1.SetText(Str(index));
        if (existingPath(path)) {
            // The opening could not tell the desktop picture (the tool was
            // held up, say): it is asked again while the desktop still shows
            // the user's own, so that closing can hand that back. A slot's
            // picture the tool could not show (its lock held up that run
            // too) has not covered it.
            if (SourceField0.Text().isEmpty() && !m_slotShown)
                SourceField0.SetText(withoutAlias(QuickPict0()));
            showSlotPicture(path);
        } else {
            Beep();
        }
    } else {
        PathFieldC0.SetText(QString());
        PathFieldC1.SetText(QString());
        IndexFieldC1.SetText(QString());
    }
}

void Window1c::RadioButtonC2_Action(int index)
{
    RadioButton& radio = RadioButtonC2[index];
    if (index >= 0 && index < ListboxC0.ListCount()) {
        PathFieldC1.SetText(ListboxC0.Cell(index, QuickPictures::Path));
        DateFieldC1.SetText(ListboxC0.Cell(index, QuickPictures::Date));
        TimeFieldC1.SetText(ListboxC0.Cell(index, QuickPictures::Time));
        RowIdFieldC1.SetText(ListboxC0.Cell(index, QuickPictures::RowId));
        radio.SetHelpTag(ListboxC0.Cell(index, QuickPictures::Name));
        IndexFieldC2.SetText(Str(index));
    } else {
        PathFieldC1.SetText(QString());
        DateFieldC1.SetText(QString());
        TimeFieldC1.SetText(QString());
        RowIdFieldC1.SetText(QString());
        radio.SetHelpTag(QString());
        IndexFieldC2.SetText(QString());
    }
}

bool Window1c::PathFieldC1_MouseDown(int x, int y)
{
    if (IsContextualClick())
        EditMenu().PopUp();
    return false;
}

// ---- the capture settings and their checks ----------------------------------------------

void Window1c::RadioButton1_Action(int index) { ChooseCaptureFormat(index, PictFormat, m_form); }

void Window1c::SelectButtonC1_Action() { SelectCaptureTarget(RadioButton1, m_form); }

void Window1c::CheckBox1_Action()
{
    TheCursor = PointerOption(CheckBox1.Value());
}

void Window1c::EditField2a_SelChange() { DelayField::SelChange(EditField2a); }
void Window1c::Timer2_Action() { DelayField::Clamp(EditField2a); }
void Window1c::UpDownArrows1_Up() { DelayField::Up(EditField2a); }
void Window1c::UpDownArrows1_Down() { DelayField::Down(EditField2a); }

void Window1c::Timer1_Action()
{
    const bool destination = m_form.DestinationFound();
    SetMarker(ValidLabel1, destination);

    const bool delay = DelayValid(CheckBox2.Value(), EditField2a.Text());
    SetMarker(ValidLabel3, delay);

    bool picture = false;
    if (IndexFieldC1.Text().isEmpty()) {
        ValidLabel4.SetHelpTag(QStringLiteral("Screenshot not selected..."));
    } else {
        const QString path = ListboxC0.Cell(RealToInteger(Val(IndexFieldC1.Text())), QuickPictures::Path);
        const FolderItemPtr item = GetFolderItem(path, 0);
        if (path.isEmpty() || !item)
            ValidLabel4.SetHelpTag(QStringLiteral("The path to the selected image is invalid"));
        else if (!item->Exists())
            ValidLabel4.SetHelpTag(QStringLiteral("The selected image file does not exist"));
        else
            picture = true;
    }
    SetMarker(ValidLabel4, picture);

    const bool extension = CheckExtension(m_form, ValidLabel5);

    OkayButton1.SetEnabled(destination && delay && picture && extension);
}

void Window1c::Timer3_Action()
{
    CheckBox5.SetHelpTag(AutoNumberHelpTag(FileField1.Text()));
}

void Window1c::CheckBox1_Open() { CheckBox1.SetHelpTag(ShowPointerHelpTag()); }
void Window1c::CheckBox2_Open() { CheckBox2.SetHelpTag(DelayHelpTag()); }
void Window1c::CheckBox3_Open() { CheckBox3.SetHelpTag(ShowScreenshotHelpTag()); }
void Window1c::CheckBox4_Open() { CheckBox4.SetHelpTag(PlayAudioHelpTag()); }
void Window1c::ValidLabel1_Open() { ValidLabel1.SetHelpTag(MarkerOpeningHelpTag()); }
void Window1c::ValidLabel3_Open() { ValidLabel3.SetHelpTag(MarkerOpeningHelpTag()); }
void Window1c::ValidLabel4_Open() { ValidLabel4.SetHelpTag(MarkerOpeningHelpTag()); }
void Window1c::ValidLabel5_Open() { ValidLabel5.SetHelpTag(MarkerOpeningHelpTag()); }

// ---- Start --------------------------------------------------------------------

QString Window1c::CaptureCommandLine(const FolderItem& target) const
{
    QString line = QStringLiteral("screencapture");
    if (CheckBox2.Value())
        line += QStringLiteral(" -T") + DelaySeconds(EditField2a.Text()) + QStringLiteral(" ");
    return line + TheCursor + QStringLiteral(" ") + PictFormat + QStringLiteral(" ") + target.ShellPath();
}

void Window1c::OkayButton1_Action()
{
    CapturePass pass;
    if (!pass.Acquired())
        return;
    const FolderItemPtr target = m_form.Target(CheckBox5.Value());
    // Without a target (its path names no file) there is nothing to
    // capture.
    if (!target) {
        Beep();
        return;
    }
    // A cancelled or failed capture is not passed off as done: no sound, no
    // reveal of an older file of that name.
    if (!CaptureWritten(RunCaptureCommand(CaptureCommandLine(*target)), target))
        return;
    // The file revealed is the one just written.
    FinishCapture(CheckBox4.Value(), CheckBox3.Value(), target, target);
}

// ---- the Quick shot menu ------------------------------------------------------

void Window1c::Event_EnableMenuItems()
{
    EnableCaptureWindowMenuItems(*this);

    const int pictures = ListboxC0.ListCount();
    QuickshotOff().SetEnabled(pictures >= 1);
    QuickshotDelAll().SetEnabled(pictures >= 1);
    FileOpen().SetEnabled(pictures < QuickPictures::SlotCount);

    if (IndexOfOn(RadioButtonC2) < 0) {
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

bool Window1c::_FileOpen_Action()
{
    Window1c2::instance().Show();
    return false;
}

bool Window1c::_QuickshotDelAll_Action()
{
    IndexFieldC1.SetText(QString());
    if (WindowP::instance().EditFieldA3.Text() == QLatin1String("1")
        && !AskYesNo(QStringLiteral("Delete all desktop pictures?"), QStringLiteral("Auto-select will be set to off")))
        return false;
    return removePictures(true);
}

bool Window1c::_QuickshotDel_Action()
{
    IndexFieldC1.SetText(QString());
    if (WindowP::instance().EditFieldA3.Text() == QLatin1String("1")) {
        const QString name = ListboxC0.Cell(RealToInteger(Val(IndexFieldC2.Text())), QuickPictures::Name);
        if (!AskYesNo(QStringLiteral("Delete '") + name + QStringLiteral("' ?"),
                      QStringLiteral("Auto-select will be set to off")))
            return false;
    }
    return removePictures(false);
}

bool Window1c::removePictures(bool all)
{
    App& app = App::instance();
    const bool removed = all ? QuickPictures::RemoveAll()
                             : QuickPictures::Remove(RowIdFieldC1.Text(), DateFieldC1.Text().trimmed(),
                                                     TimeFieldC1.Text().trimmed());
    if (!removed) {
        app.DisplayDatabaseError2(true);
        return true;
    }
    if (app.myDB2)
        app.myDB2->Commit();
    for (int i = 0; i < QuickPictures::SlotCount; ++i)
        RadioButtonC2[i].SetValue(false);
    setAutoSelect(0);
    UpdateButton1.Push();
    return false;
}

void Window1c::setAutoSelect(int value)
{
    WindowP& prefs = WindowP::instance();
    // The pop-up may not hold that row (it is filled when Preferences opens);
    // the setting is written all the same.
    if (value < prefs.PopupMenuD2.ListCount())
        prefs.PopupMenuD2.SetListIndex(value);
    prefs.EditFieldD7.SetText(Str(value));
    App::instance().MyText31 = Str(value);
    prefs.RecordSettings();
}

bool Window1c::_QuickshotOff_Action()
{
    setAutoSelect(0);
    return false;
}

bool Window1c::_QuickshotAuto_Action()
{
    if (IndexFieldC2.Text().isEmpty()) {
        MsgBox(QStringLiteral("This picture slot is open."));
        return false;
    }
    setAutoSelect(RealToInteger(Val(IndexFieldC2.Text()) + 1));
    return false;
}
