#pragma once

// Fakes for the framework's user-interface seams, for tests of any folder:
// scripted answers for dialogs, recorded texts, a fixed screen and pointer,
// and menus built in one line an item.

#include <QCoreApplication>
#include <QStringList>
#include <deque>

#include "framework/Dialogs.h"
#include "framework/MenuItem.h"
#include "framework/Mouse.h"
#include "framework/Screen.h"
#include "framework/Seam.h"

class FakeDialogs : public Dialogs {
public:
    FakeDialogs() : m_scope(this) { }

    // What the program showed, in order.
    QStringList messages;                 // MsgBox texts
    std::vector<MessageDialog> questions; // message dialogs shown
    QStringList folderTitles;             // select-folder dialog titles
    QStringList openFilters;              // resolved name filters of open dialogs
    QStringList saveFilters;              // resolved name filters of save dialogs
    std::vector<SaveFileDialog> saves;
    int beeps = 0;
    int popUps = 0;

    // Scripted answers, used front first; defaults when empty: the action
    // button, cancel ("") for file and folder dialogs, no menu item.
    std::deque<MessageDialog::Button> answers;
    std::deque<QString> folders;
    std::deque<QString> openFiles;
    std::deque<QString> saveFiles;
    std::deque<QString> popUpChoices;     // item Names

    void ShowMessage(const QString& text) override { messages << text; }
    MessageDialog::Button ShowMessageDialog(const MessageDialog& dialog) override
    {
        questions.push_back(dialog);
        return next(answers, MessageDialog::ActionButton);
    }
    QString SelectFolder(const SelectFolderDialog& dialog) override
    {
        folderTitles << dialog.Title;
        return next(folders, QString());
    }
    QString OpenFile(const OpenFileDialog&, const QString& nameFilters) override
    {
        openFilters << nameFilters;
        return next(openFiles, QString());
    }
    QString SaveFile(const SaveFileDialog& dialog, const QString& nameFilters) override
    {
        saves.push_back(dialog);
        saveFilters << nameFilters;
        return next(saveFiles, QString());
    }
    MenuItem* PopUpMenu(MenuItem& menu) override
    {
        ++popUps;
        const QString name = next(popUpChoices, QString());
        return name.isEmpty() ? nullptr : menu.FindItem(name);
    }
    void Beep() override { ++beeps; }

private:
    template <class T>
    static T next(std::deque<T>& queue, T fallback)
    {
        if (queue.empty())
            return fallback;
        T value = queue.front();
        queue.pop_front();
        return value;
    }
    ScopedFake<Dialogs> m_scope;
};

class FakeScreen : public ScreenSource {
public:
    explicit FakeScreen(QRect whole = QRect(0, 0, 1440, 900), QRect available = QRect(0, 22, 1440, 878))
        : geometry(whole), available(available), m_scope(this) { }
    int Count() override { return 1; }
    QRect Geometry(int) override { return geometry; }
    QRect AvailableGeometry(int) override { return available; }
    QRect geometry;
    QRect available;

private:
    ScopedFake<ScreenSource> m_scope;
};

class FakeMouse : public MouseSource {
public:
    FakeMouse() : m_scope(this) { }
    QPoint GlobalPosition() override { return position; }
    QPoint position;

private:
    ScopedFake<MouseSource> m_scope;
};

// Appends item to parent (a menu bar or a menu) with that name, text,
// shortcut and automatic enabling; returns the item.
inline MenuItem* AddMenuItem(MenuItem& parent, MenuItem* item, const QString& name, const QString& text,
                             const QString& shortcut = QString(), bool autoEnable = false)
{
    item->SetName(name);
    item->SetText(text);
    item->SetKeyboardShortcut(shortcut);
    item->SetAutoEnable(autoEnable);
    parent.Append(item);
    return item;
}

// Runs what the event loop would run next: queued calls (the quit request)
// and deferred deletions.
inline void RunPendingEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
