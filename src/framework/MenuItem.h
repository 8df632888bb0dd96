#pragma once

#include <QKeySequence>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class MenuBar;
class QAction;
class QMenu;

// An item of the menu model: a menu (an item with children) or a command.
// Text "-" makes a separator; "&" marks the mnemonic of a menu title.
// KeyboardShortcut: "Cmd+N", "Cmd+Shift+Z", "Cmd+,": Cmd is Ctrl here.
//
// One model serves every window that installs it: each window shows its own
// menu bar built from it, and Enabled/Text changes show in all of them.
// An item's effective state is its own Enabled and that of every menu above
// it: a disabled menu makes its items and their shortcuts inert.
class MenuItem {
public:
    enum class Kind { Plain, Apple, Prefs, Quit };

    MenuItem();
    virtual ~MenuItem();
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    virtual Kind ItemKind() const { return Kind::Plain; }

    QString Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    QString Text() const { return m_text; }
    void SetText(const QString& text);
    QString KeyboardShortcut() const { return m_shortcut; }
    void SetKeyboardShortcut(const QString& shortcut);
    // The shortcut as Qt keys (empty when none).
    QKeySequence KeySequence() const;
    bool AutoEnable() const { return m_autoEnable; }
    void SetAutoEnable(bool on) { m_autoEnable = on; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on);
    bool IsSeparator() const { return m_text == QLatin1String("-"); }
    // Enabled, and every menu above it enabled.
    bool EffectivelyEnabled() const;

    // Children, in the order appended.
    void Append(MenuItem* child);   // takes ownership
    int Count() const { return int(m_children.size()); }
    MenuItem* Item(int index) const;
    // The direct child with that Name; nullptr when none.
    MenuItem* Child(const QString& name) const;
    // This item or any item below it with that Name; nullptr when none.
    MenuItem* FindItem(const QString& name);
    MenuItem* Parent() const { return m_parent; }

    // Shows this menu as a contextual pop-up at the pointer (through the
    // dialogs seam) after updating the menus. The chosen item, when enabled,
    // then runs as when it is chosen from the menu bar (MenuBar::Choose), so
    // the Edit menu popped up over a text field acts on that field. Returns
    // the chosen item, nullptr when none.
    MenuItem* PopUp();
    // How many pop-ups have been shown so far (the framework tells by it
    // whether a mouse-down handler popped up a menu).
    static int PopUpsShown();

    // Framework internals: the Qt views of this item, one per window.
    QAction* makeAction(QMenu* menu);
    void forEach(const std::function<void(MenuItem&)>& visit);

private:
    void updateViews();
    // The menu bar at the top of this item's tree; nullptr when there is none.
    MenuBar* owningBar();

    QString m_name;
    QString m_text;
    QString m_shortcut;
    bool m_autoEnable = false;
    bool m_enabled = true;
    MenuItem* m_parent = nullptr;
    std::vector<std::unique_ptr<MenuItem>> m_children;
    std::vector<QAction*> m_views;
    std::shared_ptr<int> m_alive;
};

// Items that belong to the application as a whole (About, the update items,
// Preferences). They stay in the menu that holds them, like any item.
class AppleMenuItem : public MenuItem {
public:
    Kind ItemKind() const override { return Kind::Apple; }
};
class PrefsMenuItem : public MenuItem {
public:
    Kind ItemKind() const override { return Kind::Prefs; }
};
// The Quit item: always enabled by the reset; with no handler (or handlers
// answering false) choosing it quits the application.
class QuitMenuItem : public MenuItem {
public:
    Kind ItemKind() const override { return Kind::Quit; }
};
