#include "quickshot/Window1c.h"

#include <algorithm>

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
#include "framework/Text.h"
#include "mainwindow/PopulateListBox.h"
#include "preferences/DelayField.h"
#include "preferences/WindowP.h"
#include "quickshot/QuickPictures.h"
#include "quickshot/Window1c2.h"

namespace {

const QColor kMarkerRed(0xcc, 0x00, 0x00);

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

namespace {

void makeLabel(Label& label, Window* window, const char* name, int left, int top, int width, int height,
               const QString& text)
{
    label.Create(window, QString::fromLatin1(name), left, top, width, height);
    label.SetTextSize(12);
    label.SetTextColor(QColor(0, 0, 0));
    label.SetAlignment(Label::Align::Left);
    label.SetText(text);
}

void makeMarker(Label& marker, Window* window, const char* name, int left, int top, bool visible)
{
    marker.Create(window, QString::fromLatin1(name), left, top, 20, 22);
    marker.SetTextSize(10);
    marker.SetText(QStringLiteral("X"));
    marker.SetAlignment(Label::Align::Center);
    marker.SetTextColor(kMarkerRed);
    marker.SetVisible(visible);
}

void makeHiddenField(TextField& field, Window* window, const char* name, int left, int top, int width)
{
    field.Create(window, QString::fromLatin1(name), left, top, width, 22);
    field.SetTextSize(12);
    field.SetVisible(false);
    field.SetTabStop(false);
}

void makeCheckBox(CheckBox& box, Window* window, const char* name, int left, int top, int width,
                  const QString& caption, bool tabStop = false)
{
    box.Create(window, QString::fromLatin1(name), left, top, width, 20);
    box.SetTextSize(12);
    box.SetCaption(caption);
    box.SetTabStop(tabStop);
}

void makeButton(PushButton& button, Window* window, const char* name, int left, int top, int width,
                const QString& caption, bool tabStop = false)
{
    button.Create(window, QString::fromLatin1(name), left, top, width, 20);
    button.SetTextSize(12);
    button.SetCaption(caption);
    button.SetDefault(false);
    button.SetCancel(false);
    button.SetTabStop(tabStop);
}

void makeTimer(Timer& timer, Window* window, const char* name, int period)
{
    timer.Create(window, QString::fromLatin1(name));
    timer.SetMode(Timer::ModeMultiple);
    timer.SetPeriod(period);
}

}

void Window1c::_CreateControls0()
{
    makeButton(OkayButton1, this, "OkayButton1", 107, 655, 76, QStringLiteral("Start"));
    OkayButton1.SetEnabled(false);
    OkayButton1.Action = [this] { OkayButton1_Action(); };

    makeMarker(ValidLabel1, this, "ValidLabel1", 20, 205, false);
    ValidLabel1.Open = [this] { ValidLabel1_Open(); };

    makeTimer(Timer1, this, "Timer1", 250);
    Timer1.Action = [this] { Timer1_Action(); };

    GroupBox1.Create(this, QStringLiteral("GroupBox1"), 20, 20, 250, 120);
    GroupBox1.SetTextSize(12);
    GroupBox1.SetCaption(QStringLiteral("Screenshot format"));

    // The format radios run down the columns: member i in column i div 3,
    // row i mod 3. They are made in the design's order.
    for (int i = 0; i < 9; ++i)
        RadioButton1.Append();
    const CaptureFormatRows& formats = CaptureFormatTable();
    for (const int i : { 0, 1, 2, 5, 3, 4, 7, 8, 6 }) {
        static const int columnLeft[] = { 40, 100, 200 };
        RadioButton& radio = RadioButton1[i];
        radio.Create(this, QStringLiteral("RadioButton1"), columnLeft[i / 3], 50 + 25 * (i % 3),
                     i / 3 == 1 ? 90 : 55, 20);
        radio.SetTextSize(12);
        radio.SetCaption(formats[size_t(i)].caption);
        radio.SetContainer(&GroupBox1);
        radio.SetTabStop(false);
        radio.Action = [this, i] { RadioButton1_Action(i); };
    }
    RadioButton1[0].SetHelpTag(QStringLiteral("Microsoft BMP"));
    RadioButton1[4].SetHelpTag(
        QStringLiteral("OpenEXR is an open graphic format that supports both lossless and lossy compression"));

    makeLabel(Label1, this, "Label1", 20, 155, 100, 20, QStringLiteral("Destination"));
    Label1.SetUnderline(true);

    DestField1.Create(this, QStringLiteral("DestField1"), 20, 180, 170, 22);
    DestField1.SetTextSize(12);
    DestField1.SetAlignment(TextField::Align::Left);
    DestField1.SetEnabled(false);
    DestField1.SetTabStop(false);

    makeButton(SelectButtonC1, this, "SelectButtonC1", 200, 180, 70, QStringLiteral("Select"));
    SelectButtonC1.Action = [this] { SelectButtonC1_Action(); };

    makeHiddenField(FileField1, this, "FileField1", 187, 143, 80);

    makeCheckBox(CheckBox1, this, "CheckBox1", 20, 510, 160, QStringLiteral("Show pointer"));
    CheckBox1.Open = [this] { CheckBox1_Open(); };
    CheckBox1.Action = [this] { CheckBox1_Action(); };
    makeCheckBox(CheckBox2, this, "CheckBox2", 20, 535, 80, QStringLiteral("Delay"));
    CheckBox2.Open = [this] { CheckBox2_Open(); };
    makeCheckBox(CheckBox3, this, "CheckBox3", 20, 560, 160, QStringLiteral("Show screenshot"));
    CheckBox3.Open = [this] { CheckBox3_Open(); };

    makeLabel(Label10, this, "Label10", 195, 535, 60, 22, QStringLiteral("seconds"));

    UpDownArrows1.Create(this, QStringLiteral("UpDownArrows1"), 175, 535, 13, 22);
    UpDownArrows1.Down = [this] { UpDownArrows1_Down(); };
    UpDownArrows1.Up = [this] { UpDownArrows1_Up(); };

    EditField2a.Create(this, QStringLiteral("EditField2a"), 130, 535, 40, 22);
    EditField2a.SetTextSize(12);
    EditField2a.SetAlignment(TextField::Align::Center);
    EditField2a.SelChange = [this] { EditField2a_SelChange(); };

    makeLabel(Label2, this, "Label2", 20, 230, 100, 20, QStringLiteral("Quick pictures"));
    Label2.SetUnderline(true);

    makeTimer(Timer2, this, "Timer2", 250);
    Timer2.Action = [this] { Timer2_Action(); };

    makeMarker(ValidLabel3, this, "ValidLabel3", 255, 535, false);
    ValidLabel3.Open = [this] { ValidLabel3_Open(); };

    makeCheckBox(CheckBox4, this, "CheckBox4", 20, 585, 160, QStringLiteral("Play audio when done"));
    CheckBox4.Open = [this] { CheckBox4_Open(); };

    makeMarker(ValidLabel5, this, "ValidLabel5", 40, 205, false);
    ValidLabel5.Open = [this] { ValidLabel5_Open(); };

    makeCheckBox(CheckBox5, this, "CheckBox5", 20, 610, 160, QStringLiteral("Auto number"));

    makeHiddenField(FileField0, this, "FileField0", 100, 143, 80);
}

void Window1c::_CreateControls1()
{
    makeTimer(Timer3, this, "Timer3", 500);
    Timer3.Action = [this] { Timer3_Action(); };

    makeHiddenField(SourceField0, this, "SourceField0", 155, 5, 135);

    PathFieldC1.Create(this, QStringLiteral("PathFieldC1"), 60, 470, 210, 22);
    PathFieldC1.SetTextSize(12);
    PathFieldC1.SetAlignment(TextField::Align::Left);
    PathFieldC1.MouseDown = [this](int x, int y) { return PathFieldC1_MouseDown(x, y); };

    makeLabel(Label2a, this, "Label2a", 20, 470, 40, 20, QStringLiteral("Path: "));

    makeMarker(ValidLabel4, this, "ValidLabel4", 250, 230, true);
    ValidLabel4.Open = [this] { ValidLabel4_Open(); };

    makeButton(UpdateButton1, this, "UpdateButton1", -1, -52, 80, QStringLiteral("Update"));
    UpdateButton1.SetVisible(false);
    UpdateButton1.Action = [this] { UpdateButton1_Action(); };

    ListboxC0.Create(this, QStringLiteral("ListboxC0"), 18, 740, 249, 100);
    ListboxC0.SetTextSize(12);
    ListboxC0.SetColumnCount(2);
    ListboxC0.SetVisible(false);
    ListboxC0.SetTabStop(false);

    makeHiddenField(DateFieldC1, this, "DateFieldC1", 200, 559, 70);
    makeHiddenField(TimeFieldC1, this, "TimeFieldC1", 200, 584, 70);
    makeHiddenField(RowIdFieldC1, this, "RowIdFieldC1", 200, 609, 70);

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

    makeHiddenField(IndexFieldC1, this, "IndexFieldC1", 44, 642, 22);
}

void Window1c::_CreateControls2()
{
    makeHiddenField(PathFieldC0, this, "PathFieldC0", 200, 503, 70);
    makeHiddenField(IndexFieldC2, this, "IndexFieldC2", 19, 642, 22);
    IndexFieldC2.SetHelpTag(QStringLiteral("Radiobutton index"));

    makeCheckBox(CheckBox6, this, "CheckBox6", 135, 230, 105, QStringLiteral("Translucent"), true);
    CheckBox6.SetHelpTag(QStringLiteral("Enable to make the manu bar translucent"));
    CheckBox6.Action = [this] { CheckBox6_Action(); };

    makeButton(PushButton1, this, "PushButton1", 217, 618, 53, QStringLiteral("Untitled"), true);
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

    if (prefs.EditFieldD2.Text() == QLatin1String("1")) {
        CheckBox1.SetValue(true);
        TheCursor = PointerOption(true);
    } else {
        TheCursor = PointerOption(false);
    }
    const std::pair<CheckBox*, const TextField*> switches[] = {
        { &CheckBox2, &prefs.EditFieldD3 }, { &CheckBox3, &prefs.EditFieldD4 },
        { &CheckBox4, &prefs.EditFieldD5 }, { &CheckBox5, &prefs.EditFieldD6 },
    };
    for (const auto& [box, field] : switches) {
        if (field->Text() == QLatin1String("1"))
            box->SetValue(true);
    }
    const QString delay = prefs.EditFieldD3a.Text();
    EditField2a.SetText(delay.isEmpty() ? QStringLiteral("5") : delay);

    // The desktop picture of this moment, put back when the window closes.
    SourceField0.SetText(withoutAlias(QuickPict0()));

    App& app = App::instance();
    const int n = RealToInteger(Val(app.MyText31));
    if (n >= 1 && n <= QuickPictures::SlotCount) {
        const QString path = existingPicture(n - 1);
        if (!path.isEmpty()) {
            QuickPict1({ path });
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
    const QString source = SourceField0.Text();
    if (existingPath(source))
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
    for (int i = 0; i < rows; ++i) {
        const QString date = ListboxC0.Cell(i, QuickPictures::Date).trimmed();
        const QString time = ListboxC0.Cell(i, QuickPictures::Time).trimmed();
        const QByteArray bytes = QuickPictures::Thumbnail(ListboxC0.Cell(i, QuickPictures::RowId), date, time);
        // The bytes pass through "Temp1.jpg", which is made anew (a file
        // left by an interrupted run is replaced) and deleted again.
        PicturePtr thumbnail;
        const FolderItemPtr temp = dataFolder ? dataFolder->Child(QStringLiteral("Temp1.jpg")) : nullptr;
        if (temp) {
            if (BinaryStreamPtr stream = temp->CreateBinaryFile()) {
                const bool written = stream->Write(bytes);
                stream->Close();
                if (written)
                    thumbnail = temp->OpenAsPicture();
            }
            if (temp->Exists())
                temp->Delete();
        }
        PictButton1[i].SetIcon(thumbnail);
    }
}

QString Window1c::existingPicture(int slot) const
{
    if (slot < 0 || slot >= ListboxC0.ListCount())
        return QString();
    const QString path = ListboxC0.Cell(slot, QuickPictures::Path);
    return existingPath(path) ? path : QString();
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
        if (existingPath(path))
            QuickPict1({ path });
        else
            Beep();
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

void Window1c::RadioButton1_Action(int index)
{
    if (index < 0 || index > 8)
        return;
    const CaptureFormat& row = CaptureFormatTable()[size_t(index)];
    PictFormat = row.typeOption;
    m_form.ChooseFormat(row.extension);
}

void Window1c::SelectButtonC1_Action()
{
    QString filter = CaptureFormatTable()[kCaptureFormatFallback].filter;
    for (int i = 0; i < 9; ++i) {
        if (RadioButton1[i].Value()) {
            filter = CaptureFormatTable()[size_t(i)].filter;
            break;
        }
    }
    m_form.SelectTarget(filter);
}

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
    // Without a target (its path named no file) there is nothing to capture.
    if (!target)
        return;
    RunCaptureCommand(CaptureCommandLine(*target));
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
