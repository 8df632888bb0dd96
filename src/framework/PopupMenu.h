#pragma once

#include "framework/Control.h"

// A pop-up menu (a drop-down list of rows).
//
// - AddRow, RemoveRow and DeleteAllRows fire nothing and never select a row:
//   an emptied pop-up has ListIndex -1 and keeps it while rows are added.
// - SetListIndex fires Change when the index changes; an index the pop-up
//   does not hold selects nothing (-1).
// - A choice by the user fires Change when it changes the index.
class PopupMenu : public RectControl {
public:
    void Create(::Window* window, const QString& name, int left, int top, int width, int height);

    void AddRow(const QString& text);
    void RemoveRow(int row);
    void DeleteAllRows();
    int ListCount() const;
    QString List(int row) const;

    int ListIndex() const { return m_index; }
    void SetListIndex(int index);
    // The selected row's text ("" when none).
    QString Text() const;

    std::function<void()> Change;

private:
    void showIndex();

    int m_index = -1;
    int m_quiet = 0;
};
