#pragma once

#include <QSignalBlocker>

#include "framework/Control.h"

// What the list controls (Listbox, PopupMenu) share: the selected row and
// its Change event.
//
// - SetListIndex fires Change when the index changes; an index the list
//   does not hold selects nothing (-1).
// - A choice by the user fires Change when it changes the index; changes
//   made by code reach the widget quietly and fire nothing more.
class ListControl : public RectControl {
public:
    virtual int ListCount() const = 0;

    // The selected row; -1 when none.
    int ListIndex() const { return m_index; }
    void SetListIndex(int index);

    std::function<void()> Change;

protected:
    // Shows m_index in the widget.
    virtual void showIndex() = 0;
    // The user chose index in the widget.
    void indexChosen(int index);
    // Runs change on widget with its signals blocked.
    template <class F>
    void quietly(QObject* widget, F&& change)
    {
        ++m_quiet;
        {
            const QSignalBlocker blocker(widget);
            change();
        }
        --m_quiet;
    }

    int m_index = -1;

private:
    void fireChange();

    int m_quiet = 0;
};
