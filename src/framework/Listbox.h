#pragma once

#include <QStringList>
#include <vector>

#include "framework/ListControl.h"

// A list box. Each row holds any number of cells: Cell/SetCell reach cells
// beyond ColumnCount, which are kept but not shown. Rows keep the order in
// which they were added (no sorting).
//
// - AddRow and DeleteAllRows fire nothing and select nothing.
// - SetListIndex fires Change when the selection changes; a click too.
class Listbox : public ListControl {
public:
    void Create(::Window* window, const QString& name, int left, int top, int width, int height);

    int ColumnCount() const { return m_columnCount; }
    void SetColumnCount(int count);
    // Column widths as "50,100" or "30%,70%"; empty: equal widths.

    // Adds a row whose first cell is text (more cells with SetCell).
    void AddRow(const QString& text);
    // Adds a row holding these cells.
    void AddRow(const QStringList& cells);
    void DeleteAllRows();
    int ListCount() const override { return int(m_rows.size()); }
    // The index of the last row added (-1 when none was added).
    int LastIndex() const { return m_lastIndex; }

    // The first cell of a row.
    QString List(int row) const { return Cell(row, 0); }
    // A cell's text; "" for a row or column that does not exist.
    QString Cell(int row, int column) const;
    void SetCell(int row, int column, const QString& text);


protected:
    void showIndex() override;

private:
    void showRow(int row);

    std::vector<QStringList> m_rows;
    int m_columnCount = 1;
    int m_lastIndex = -1;
};

using ListBox = Listbox;
