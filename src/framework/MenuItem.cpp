/*
 * Holds a tree of menu items, each owning its children, mirrored into one QAction per menu built
 * from it. Setters store the value and push text, shortcut and enabled state to every such action
 * through updateViews. Actions reach the model only while the m_alive token lives, and leave
 * m_views when Qt destroys them; a chosen action goes to the owning MenuBar's Choose.
 */
#include "framework/MenuItem.h"

#include <QAction>
#include <QMenu>

#include "framework/Dialogs.h"
#include "framework/MenuBar.h"
#include "framework/Seam.h"

#include <algorithm>

MenuItem::MenuItem() : m_alive(std::make_shared<int>(0)) { }

// Views that outlive the model find it gone through m_alive.
MenuItem::~MenuItem() = default;

void MenuItem::SetText(const QString& text)
{
    m_text = text;
    updateViews();
}

void MenuItem::SetKeyboardShortcut(const QString& shortcut)
{
    m_shortcut = shortcut;
    updateViews();
}

QKeySequence MenuItem::KeySequence() const
{
    if (m_shortcut.isEmpty())
        return QKeySequence();
    QString portable = m_shortcut;
    // Mac-style names become Qt's portable ones: "Cmd+Shift+Z" becomes "Ctrl+Shift+Z".
    portable.replace(QLatin1String("Cmd+"), QLatin1String("Ctrl+"), Qt::CaseInsensitive);
    portable.replace(QLatin1String("Command+"), QLatin1String("Ctrl+"), Qt::CaseInsensitive);
    portable.replace(QLatin1String("Option+"), QLatin1String("Alt+"), Qt::CaseInsensitive);
    return QKeySequence::fromString(portable, QKeySequence::PortableText);
}

void MenuItem::SetEnabled(bool on)
{
    if (m_enabled == on)
        return;
    m_enabled = on;
    updateViews();
}

bool MenuItem::EffectivelyEnabled() const
{
    for (const MenuItem* item = this; item; item = item->m_parent) {
        // The MenuBar's own flag is skipped, so a disabled bar does not disable its menus.
        if (!item->m_enabled && !dynamic_cast<const MenuBar*>(item))
            return false;
    }
    return true;
}

void MenuItem::Append(MenuItem* child)
{
    child->m_parent = this;
    m_children.emplace_back(child);
}

MenuItem* MenuItem::Item(int index) const
{
    return index >= 0 && index < Count() ? m_children[size_t(index)].get() : nullptr;
}

MenuItem* MenuItem::Child(const QString& name) const
{
    for (const auto& child : m_children) {
        if (child->m_name == name)
            return child.get();
    }
    return nullptr;
}

MenuItem* MenuItem::FindItem(const QString& name)
{
    // An empty name never matches, so FindItem("") finds nothing.
    if (m_name == name && !name.isEmpty())
        return this;
    for (const auto& child : m_children) {
        if (MenuItem* found = child->FindItem(name))
            return found;
    }
    return nullptr;
}

void MenuItem::forEach(const std::function<void(MenuItem&)>& visit)
{
    // Pre-order over the descendants only: the item itself is not visited.
    for (const auto& child : m_children) {
        visit(*child);
        child->forEach(visit);
    }
}

MenuBar* MenuItem::owningBar()
{
    MenuItem* root = this;
    while (root->m_parent)
        root = root->m_parent;
    return dynamic_cast<MenuBar*>(root);
}

namespace {
int g_popUpsShown = 0;
}

int MenuItem::PopUpsShown() { return g_popUpsShown; }

MenuItem* MenuItem::PopUp()
{
    MenuBar* bar = owningBar();
    if (bar)
        bar->Update();
    // Counted before the dialog, so the count rises even when nothing is chosen.
    ++g_popUpsShown;
    MenuItem* chosen = Seam<Dialogs>::get().PopUpMenu(*this);
    // Menus, separators and disabled items may come back from the seam but are not run.
    if (chosen && bar && chosen->Count() == 0 && !chosen->IsSeparator() && chosen->EffectivelyEnabled())
        bar->Choose(*chosen);
    return chosen;
}

QAction* MenuItem::makeAction(QMenu* menu)
{
    QAction* action = nullptr;
    if (!m_children.empty()) {
        // A menu: its title action opens menu, which holds the children.
        menu->setTitle(m_text);
        for (const auto& child : m_children) {
            if (!child->m_children.empty()) {
                // A child with its own children gets a submenu parented to menu, so Qt deletes it
                // with menu.
                QMenu* sub = new QMenu(menu);
                menu->addAction(child->makeAction(sub));
            } else {
                menu->addAction(child->makeAction(menu));
            }
        }
        action = menu->menuAction();
    } else {
        action = new QAction(menu);
        if (IsSeparator()) {
            action->setSeparator(true);
        } else {
            // The weak reference to m_alive tells the slot that the model was destroyed before the
            // action; it then does nothing.
            std::weak_ptr<int> alive = m_alive;
            QObject::connect(action, &QAction::triggered, action, [this, alive] {
                if (alive.expired() || !EffectivelyEnabled())
                    return;
                if (MenuBar* bar = owningBar())
                    bar->Choose(*this);
            });
        }
    }
    m_views.push_back(action);
    std::weak_ptr<int> alive = m_alive;
    // This connection has no context object, so it can run after the item is gone; the m_alive
    // check guards the erase.
    QObject::connect(action, &QObject::destroyed, [this, alive, action] {
        if (alive.expired())
            return;
        m_views.erase(std::remove(m_views.begin(), m_views.end(), action), m_views.end());
    });
    updateViews();
    return action;
}

void MenuItem::updateViews()
{
    QString text = m_text;
    const QKeySequence keys = KeySequence();
    // The shortcut is appended after a tab only on leaf items, in the platform's native form.
    if (!keys.isEmpty() && m_children.empty())
        text += QLatin1Char('\t') + keys.toString(QKeySequence::NativeText);
    for (QAction* view : m_views) {
        // Separator actions take no text but still follow Enabled.
        if (!view->isSeparator())
            view->setText(text);
        view->setEnabled(m_enabled);
    }
}
