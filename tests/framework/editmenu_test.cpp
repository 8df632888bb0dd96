// The Edit menu's items served by the framework's text editing: enabled as
// the focused text field allows, acting on that field through the menu bar,
// the shortcuts and a popped-up Edit menu; the window's own enabling and
// handlers keep the last word; one menu per contextual click.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <optional>
#include <set>

#include "framework/Application.h"
#include "framework/MenuBar.h"
#include "framework/TextField.h"
#include "framework/Window.h"
#include "UiFakes.h"

namespace {

const QStringList kEditItems { "EditUndo", "EditRedo", "EditCut", "EditCopy", "EditPaste", "EditClear",
                               "EditSelectAll" };

// File and Edit menus as the program builds them: every Edit item but
// Select All without automatic enabling.
class EditBar : public MenuBar {
public:
    EditBar()
    {
        MenuItem* file = AddMenuItem(*this, new MenuItem, "FileMenu", "&File", "", false);
        AddMenuItem(*file, new QuitMenuItem, "FileQuit", "Quit", "Cmd+Q", true);
        MenuItem* edit = AddMenuItem(*this, new MenuItem, "EditMenu", "&Edit", "", false);
        AddMenuItem(*edit, new MenuItem, "EditUndo", "Undo", "Cmd+Z", false);
        AddMenuItem(*edit, new MenuItem, "EditRedo", "Redo", "Cmd+Shift+Z", false);
        AddMenuItem(*edit, new MenuItem, "UntitledMenu0", "-", "", false);
        AddMenuItem(*edit, new MenuItem, "EditCut", "Cut", "Cmd+X", false);
        AddMenuItem(*edit, new MenuItem, "EditCopy", "Copy", "Cmd+C", false);
        AddMenuItem(*edit, new MenuItem, "EditPaste", "Paste", "Cmd+V", false);
        AddMenuItem(*edit, new MenuItem, "EditClear", "Clear", "", false);
        AddMenuItem(*edit, new MenuItem, "EditSelectAll", "Select All", "Cmd+A", true);
    }
};

// Two text fields; PopField pops up
// the Edit menu on a contextual click and answers false, as the Quick
// shot window's path field does.
class EditWindow : public ImplicitWindow<EditWindow> {
public:
    TextField Field1;
    TextField PopField;
    QStringList disable;                  // disabled by the enable handler
    std::optional<bool> cutHandler;       // the EditCut handler's answer
    QStringList ran;

    EditWindow()
    {
        SetSize(300, 120);
        Field1.Create(this, "Field1", 10, 10, 200, 22);
        PopField.Create(this, "PopField", 10, 70, 200, 22);
        PopField.MouseDown = [this](int, int) {
            if (IsContextualClick())
                MenuItemNamed("EditMenu").PopUp();
            return false;
        };
    }

protected:
    void AddMenuHandlers() override
    {
        AddMenuHandler("EditCut", [this] {
            if (!cutHandler)
                return false;
            ran << "EditCut";
            return *cutHandler;
        });
    }
    void Event_EnableMenuItems() override
    {
        for (const QString& name : disable)
            MenuItemNamed(name).SetEnabled(false);
    }
};

class EditMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QGuiApplication::clipboard()->clear();
        app.SetMenuBar(&bar);
        w = &EditWindow::instance();
        w->SetMenuBar(&bar);
    }
    void TearDown() override
    {
        QGuiApplication::clipboard()->clear();
        Window::DestroyAll();
        RunPendingEvents();
    }

    static void SetClipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }
    static QString Clipboard() { return QGuiApplication::clipboard()->text(); }

    // A click at pos of field as the window system delivers it: to the
    // window, which gives the focus and, for the right button, asks for a
    // contextual menu after the press.
    void ClickAt(TextField& field, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {},
                 QPoint pos = QPoint(30, 10))
    {
        QTest::mouseClick(w->windowHandle(), button, modifiers, field.Widget()->mapTo(w, pos));
    }

    // Gives field the focus with text and a selection (start, length), the
    // selection made as the user's drag makes it.
    static void Prepare(TextField& field, const QString& text, int start, int length)
    {
        field.SetText(text);
        field.Widget()->setFocus();
        auto* edit = qobject_cast<QLineEdit*>(field.Widget());
        edit->setCursorPosition(start);
        if (length > 0)
            edit->setSelection(start, length);
    }

    std::set<QString> EnabledEditItems()
    {
        bar.Update();
        std::set<QString> on;
        for (const QString& name : kEditItems) {
            if (bar.FindItem(name)->Enabled())
                on.insert(name);
        }
        return on;
    }

    // Opens the window's Edit menu as a click on its title does and chooses
    // the item whose text is text; false when it is disabled.
    bool ChooseFromMenuBar(const QString& text)
    {
        auto* view = w->findChild<QMenuBar*>();
        if (!view)
            return false;
        QMenu* edit = nullptr;
        for (QAction* title : view->actions()) {
            if (title->text() == "&Edit")
                edit = title->menu();
        }
        if (!edit)
            return false;
        edit->popup(QPoint(0, 0));
        QAction* chosen = nullptr;
        for (QAction* action : edit->actions()) {
            if (action->text().section('\t', 0, 0) == text)
                chosen = action;
        }
        const bool enabled = chosen && chosen->isEnabled();
        if (enabled)
            chosen->trigger();
        edit->hide();
        return enabled;
    }

    FakeScreen screen;
    FakeDialogs dialogs;
    EditBar bar;
    Application app;
    EditWindow* w = nullptr;
};

TEST_F(EditMenuTest, ItemsAreEnabledAsTheFocusedFieldAllows)
{
    struct Case {
        const char* name;
        bool focused;
        QString text;
        int start, length;
        QString clipboard;
        std::set<QString> enabled;
    };
    const std::vector<Case> cases {
        { "no field focused", false, "text", 0, 4, "clip", {} },
        { "empty field", true, "", 0, 0, "", {} },
        { "text, no selection", true, "text", 2, 0, "", { "EditSelectAll" } },
        { "selection", true, "text", 1, 2, "", { "EditCut", "EditCopy", "EditClear", "EditSelectAll" } },
        { "text on the clipboard", true, "text", 4, 0, "clip", { "EditPaste", "EditSelectAll" } },
        { "empty field, clipboard", true, "", 0, 0, "clip", { "EditPaste" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetClipboard(c.clipboard);
        w->Field1.Widget()->setFocus();
        if (!c.focused) {
            w->Field1.SetText(c.text);
            w->Field1.Widget()->clearFocus();
            ASSERT_EQ(w->FocusedTextField(), nullptr);
        } else {
            Prepare(w->Field1, c.text, c.start, c.length);
            ASSERT_EQ(w->FocusedTextField(), &w->Field1);
        }
        EXPECT_EQ(EnabledEditItems(), c.enabled);
    }
}

TEST_F(EditMenuTest, UndoAndRedoFollowTheFieldsTyping)
{
    Prepare(w->Field1, "ab", 2, 0);
    EXPECT_FALSE(EnabledEditItems().count("EditUndo")); // code-set text is not undone
    QTest::keyClicks(w->Field1.Widget(), "c");
    ASSERT_EQ(w->Field1.Text(), "abc");
    EXPECT_TRUE(EnabledEditItems().count("EditUndo"));
    EXPECT_FALSE(EnabledEditItems().count("EditRedo"));

    ASSERT_TRUE(ChooseFromMenuBar("Undo"));
    EXPECT_EQ(w->Field1.Text(), "ab");
    EXPECT_FALSE(EnabledEditItems().count("EditUndo"));
    ASSERT_TRUE(ChooseFromMenuBar("Redo"));
    EXPECT_EQ(w->Field1.Text(), "abc");
    EXPECT_FALSE(ChooseFromMenuBar("Redo"));
}

TEST_F(EditMenuTest, MenuBarCommandsChangeTheFieldAndTheClipboard)
{
    struct Case {
        const char* item;
        int start, length;
        QString clipboardBefore;
        QString text;      // the field's text after
        QString selected;  // its selection after
        QString clipboard; // after
    };
    const std::vector<Case> cases {
        { "Cut", 0, 6, "old", "world", "", "Hello " },
        { "Copy", 6, 5, "old", "Hello world", "world", "world" },
        { "Paste", 6, 0, "big ", "Hello big world", "", "big " },
        { "Paste", 0, 5, "Howdy", "Howdy world", "", "Howdy" },
        { "Clear", 5, 6, "old", "Hello", "", "old" },
        { "Select All", 3, 0, "old", "Hello world", "Hello world", "old" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        SetClipboard(c.clipboardBefore);
        Prepare(w->Field1, "Hello world", c.start, c.length);
        int changes = 0;
        w->Field1.TextChange = [&] { ++changes; };
        EXPECT_TRUE(ChooseFromMenuBar(c.item));
        EXPECT_EQ(w->Field1.Text(), c.text);
        EXPECT_EQ(w->Field1.SelText(), c.selected);
        EXPECT_EQ(Clipboard(), c.clipboard);
        EXPECT_EQ(changes, c.text == "Hello world" ? 0 : 1);
        w->Field1.TextChange = nullptr;
    }
}

TEST_F(EditMenuTest, ShortcutsTypedInTheWindowActOnTheField)
{
    Prepare(w->Field1, "one two", 4, 3);
    QWindow* window = w->windowHandle();
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(w->Field1.Text(), "one ");
    EXPECT_EQ(Clipboard(), "two");
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w->Field1.SelText(), "one ");
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w->Field1.Text(), "two");
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->Field1.Text(), "one ");
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w->Field1.Text(), "two");
}

TEST_F(EditMenuTest, TheWindowsEnablingAndHandlersHaveTheLastWord)
{
    SetClipboard("clip");
    Prepare(w->Field1, "text", 0, 4);

    // Disabled by the window: neither the key nor the menu pastes, and the
    // key does not reach the field either.
    w->disable = QStringList { "EditPaste" };
    EXPECT_FALSE(EnabledEditItems().count("EditPaste"));
    EXPECT_TRUE(bar.DispatchShortcut(QKeySequence("Ctrl+V")));
    QTest::keyClick(w->windowHandle(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(ChooseFromMenuBar("Paste"));
    EXPECT_EQ(w->Field1.Text(), "text");
    w->disable.clear();

    // A handler that answers true takes the command; false leaves it to the
    // field.
    w->cutHandler = true;
    EXPECT_TRUE(ChooseFromMenuBar("Cut"));
    EXPECT_EQ(w->Field1.Text(), "text");
    EXPECT_EQ(Clipboard(), "clip");
    w->cutHandler = false;
    EXPECT_TRUE(ChooseFromMenuBar("Cut"));
    EXPECT_EQ(w->Field1.Text(), "");
    EXPECT_EQ(Clipboard(), "text");
    EXPECT_EQ(w->ran, (QStringList { "EditCut", "EditCut" }));
}

TEST_F(EditMenuTest, APoppedUpEditMenuActsOnTheClickedFieldAndIsTheOnlyMenu)
{
    w->Field1.SetText("elsewhere");
    w->Field1.Widget()->setFocus();
    w->PopField.SetText("/pictures/beach.jpg");
    int ownMenus = 0;
    for (TextField* field : { &w->PopField, &w->Field1 }) {
        field->Widget()->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(field->Widget(), &QWidget::customContextMenuRequested, [&] { ++ownMenus; });
    }

    // The click gives the field the focus before the menu is updated.
    dialogs.popUpChoices.push_back("EditSelectAll");
    ClickAt(w->PopField, Qt::RightButton);
    EXPECT_EQ(dialogs.popUps, 1);
    EXPECT_EQ(w->FocusedTextField(), &w->PopField);
    EXPECT_EQ(w->PopField.SelText(), "/pictures/beach.jpg");
    EXPECT_EQ(ownMenus, 0);

    // Ctrl with the left button: the menu's choice is not undone by the
    // click going on to the field.
    dialogs.popUpChoices.push_back("EditCopy");
    ClickAt(w->PopField, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(dialogs.popUps, 2);
    EXPECT_EQ(Clipboard(), "/pictures/beach.jpg");
    EXPECT_EQ(w->PopField.SelText(), "/pictures/beach.jpg");

    // A disabled item chosen does nothing; nothing chosen does nothing.
    w->disable = QStringList { "EditCut" };
    dialogs.popUpChoices.push_back("EditCut");
    ClickAt(w->PopField, Qt::RightButton);
    ClickAt(w->PopField, Qt::RightButton);
    EXPECT_EQ(dialogs.popUps, 4);
    EXPECT_EQ(w->PopField.Text(), "/pictures/beach.jpg");
    EXPECT_EQ(ownMenus, 0);

    // A field whose handler pops up nothing shows its own menu: one menu.
    ClickAt(w->Field1, Qt::RightButton);
    EXPECT_EQ(dialogs.popUps, 4);
    EXPECT_EQ(ownMenus, 1);
    // And an ordinary click in the popping field places the caret as usual.
    ClickAt(w->PopField, Qt::LeftButton, {}, QPoint(2, 10));
    EXPECT_EQ(dialogs.popUps, 4);
    EXPECT_EQ(w->PopField.SelLength(), 0);
}

} // namespace
