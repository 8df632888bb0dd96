/*
 * Builds the single menu bar through a private constructor, which calls four builders in order:
 * File, Edit, Quick shot, Help. Each builder appends a top-level item to the bar, fetches it back
 * by its Name through Child, and appends that menu's items to it. makeItem creates each item as
 * the class it is given and sets its Name, auto-enable flag, text and shortcut.
 */
#include "core/MenuBar1.h"

#include <QString>

namespace {

// Creates an item of class T with its design properties.
template <class T>
MenuItem* makeItem(const char* name, const QString& text, const char* shortcut, bool autoEnable)
{
    // The item is made with new and returned as a raw pointer for the caller's Append; makeItem
    // keeps no reference to it.
    auto* item = new T();
    item->SetName(QString::fromLatin1(name));
    item->SetAutoEnable(autoEnable);
    item->SetText(text);
    // Items whose text is "-" never get a shortcut set. Other items get theirs even when it is
    // empty, as EditClear's "" is.
    if (text != QLatin1String("-"))
        item->SetKeyboardShortcut(QString::fromLatin1(shortcut));
    return item;
}

}

MenuBar1& MenuBar1::instance()
{
    // A function-local static, so the bar is built on the first call only and destroyed at process
    // exit.
    static MenuBar1 bar;
    return bar;
}

MenuBar1::MenuBar1()
{
    // The order of these calls is the order in which the four menus are appended to the bar.
    Untitled1();
    Untitled2();
    Untitled3();
    Untitled4();
}

MenuBar1::~MenuBar1() = default;

// Each builder appends its menu to the bar, then finds it among the bar's
// menus by Name and appends its items in order.
void MenuBar1::Untitled1()
{
    Append(makeItem<MenuItem>("FileMenu", QStringLiteral("&File"), "", false));
    // Child finds the menu only after the Append above, and its result is used without a null
    // check. The name must therefore match the one given to makeItem exactly.
    MenuItem* menu = Child(QStringLiteral("FileMenu"));
    menu->Append(makeItem<MenuItem>("FileNew", QStringLiteral("New"), "Cmd+N", true));
    menu->Append(makeItem<MenuItem>("FileOpen", QStringLiteral("Open..."), "Cmd+O", true));
    menu->Append(makeItem<MenuItem>("FileClose", QStringLiteral("Close"), "Cmd+W", true));
    menu->Append(makeItem<MenuItem>("UntitledSeparator0", QStringLiteral("-"), "", true));
    menu->Append(makeItem<MenuItem>("FileImport", QStringLiteral("Import..."), "Cmd+I", true));
    menu->Append(makeItem<MenuItem>("UntitledSeparator", QStringLiteral("-"), "", true));
    menu->Append(makeItem<QuitMenuItem>("FileQuit", QStringLiteral("Quit"), "Cmd+Q", true));
}

void MenuBar1::Untitled2()
{
    Append(makeItem<MenuItem>("EditMenu", QStringLiteral("&Edit"), "", false));
    MenuItem* menu = Child(QStringLiteral("EditMenu"));
    // Undo through Clear pass false for auto-enable, and so does the Edit title itself; only
    // Select All passes true.
    menu->Append(makeItem<MenuItem>("EditUndo", QStringLiteral("Undo"), "Cmd+Z", false));
    menu->Append(makeItem<MenuItem>("EditRedo", QStringLiteral("Redo"), "Cmd+Shift+Z", false));
    menu->Append(makeItem<MenuItem>("UntitledMenu0", QStringLiteral("-"), "", false));
    menu->Append(makeItem<MenuItem>("EditCut", QStringLiteral("Cut"), "Cmd+X", false));
    menu->Append(makeItem<MenuItem>("EditCopy", QStringLiteral("Copy"), "Cmd+C", false));
    menu->Append(makeItem<MenuItem>("EditPaste", QStringLiteral("Paste"), "Cmd+V", false));
    menu->Append(makeItem<MenuItem>("EditClear", QStringLiteral("Clear"), "", false));
    menu->Append(makeItem<MenuItem>("EditSelectAll", QStringLiteral("Select All"), "Cmd+A", true));
}

void MenuBar1::Untitled3()
{
    // The Quick shot and Help titles have no "&", unlike File and Edit.
    Append(makeItem<MenuItem>("QuickMenu", QStringLiteral("Quick shot"), "", true));
    MenuItem* menu = Child(QStringLiteral("QuickMenu"));
    menu->Append(makeItem<MenuItem>("QuickshotOff", QStringLiteral("Turn Off Auto-Select"), "", true));
    menu->Append(makeItem<MenuItem>("QuickshotAuto", QStringLiteral("Auto-Select Picture"), "", true));
    menu->Append(makeItem<MenuItem>("UntitledSeparator1", QStringLiteral("-"), "", true));
    menu->Append(makeItem<MenuItem>("QuickshotDel", QStringLiteral("Remove Picture"), "", true));
    menu->Append(makeItem<MenuItem>("QuickshotDelAll", QStringLiteral("Remove All Pictures"), "", true));
}

void MenuBar1::Untitled4()
{
    Append(makeItem<MenuItem>("HelpMenu", QStringLiteral("Help"), "", true));
    MenuItem* menu = Child(QStringLiteral("HelpMenu"));
    // The first four Help items are AppleMenuItem and HelpPrefs is a PrefsMenuItem; the rest are
    // plain MenuItem. The class is the only thing makeItem varies between them.
    menu->Append(makeItem<AppleMenuItem>("HelpAbout", QStringLiteral("About Quorvane"), "", true));
    menu->Append(makeItem<AppleMenuItem>("HelpCheckUpdate", QStringLiteral("Check Update"), "", true));
    menu->Append(makeItem<AppleMenuItem>("HelpDownload", QStringLiteral("Download"), "", true));
    menu->Append(makeItem<AppleMenuItem>("Separator1", QStringLiteral("-"), "", true));
    menu->Append(makeItem<PrefsMenuItem>("HelpPrefs", QStringLiteral("Preferences..."), "Cmd+,", true));
    menu->Append(makeItem<MenuItem>("HelpWeb", QStringLiteral("Quorvane's Website"), "", true));
    menu->Append(makeItem<MenuItem>("HelpGuide", QStringLiteral("User's Guide"), "", true));
    menu->Append(makeItem<MenuItem>("HelpHistory", QStringLiteral("Version History"), "", true));
    menu->Append(makeItem<MenuItem>("HelpSupport", QStringLiteral("Support"), "", true));
}
