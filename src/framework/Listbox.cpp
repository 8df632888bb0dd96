/*
 * Shows Listbox rows in a one-level QTreeWidget with its header hidden. m_rows holds every cell,
 * and showRow copies the first m_columnCount cells of a row into its item. Changes made by code go
 * through quietly, so the selection signal does not reach indexChosen; a user's selection does,
 * mapped back to a top-level row index.
 */
#include "framework/Listbox.h"

#include <QHeaderView>
#include <QTreeWidget>

namespace {
QTreeWidget* treeOf(QWidget* widget) { return qobject_cast<QTreeWidget*>(widget); }
}

void Listbox::Create(::Window* window, const QString& name, int left, int top, int width, int height)
{
    auto* tree = new QTreeWidget;
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setSortingEnabled(false);
    // The connection belongs to tree and ends with it; an empty selection is reported as -1.
    QObject::connect(tree, &QTreeWidget::itemSelectionChanged, tree, [this, tree] {
        const QList<QTreeWidgetItem*> selected = tree->selectedItems();
        indexChosen(selected.isEmpty() ? -1 : tree->indexOfTopLevelItem(selected.first()));
    });
    attach(window, name, tree, left, top, width, height);
}

void Listbox::SetColumnCount(int count)
{
    // A count below 1 becomes 1, so the first cell always shows; existing rows are redrawn to fill
    // or drop columns.
    m_columnCount = std::max(1, count);
    if (QTreeWidget* tree = treeOf(Widget())) {
        tree->setColumnCount(m_columnCount);
        for (int r = 0; r < ListCount(); ++r)
            showRow(r);
    }
}

void Listbox::showRow(int row)
{
    QTreeWidget* tree = treeOf(Widget());
    if (!tree || row < 0 || row >= ListCount())
        return;
    QTreeWidgetItem* item = tree->topLevelItem(row);
    if (!item)
        return;
    const QStringList& cells = m_rows[size_t(row)];
    // Cells past the row's own list show as empty: a row {"a"} with 3 columns shows "a", "", "".
    for (int c = 0; c < m_columnCount; ++c)
        item->setText(c, c < cells.size() ? cells[c] : QString());
}

void Listbox::AddRow(const QString& text) { AddRow(QStringList { text }); }

void Listbox::AddRow(const QStringList& cells)
{
    m_rows.push_back(cells);
    m_lastIndex = ListCount() - 1;
    if (QTreeWidget* tree = treeOf(Widget())) {
        // The item is added blank and quietly; showRow then fills it from m_rows, which already
        // holds the new row.
        quietly(tree, [tree] { tree->addTopLevelItem(new QTreeWidgetItem); });
        showRow(m_lastIndex);
    }
}

void Listbox::DeleteAllRows()
{
    m_rows.clear();
    // The index is cleared directly rather than through SetListIndex, so Change does not fire.
    m_index = -1;
    if (QTreeWidget* tree = treeOf(Widget()))
        quietly(tree, [tree] { tree->clear(); });
}

QString Listbox::Cell(int row, int column) const
{
    if (row < 0 || row >= ListCount() || column < 0)
        return QString();
    const QStringList& cells = m_rows[size_t(row)];
    return column < cells.size() ? cells[column] : QString();
}

void Listbox::SetCell(int row, int column, const QString& text)
{
    if (row < 0 || row >= ListCount() || column < 0)
        return;
    QStringList& cells = m_rows[size_t(row)];
    // Pads the row with empty cells up to column: SetCell(0, 3, "x") on a one-cell row leaves four
    // cells.
    while (cells.size() <= column)
        cells << QString();
    cells[column] = text;
    showRow(row);
}

void Listbox::showIndex()
{
    QTreeWidget* tree = treeOf(Widget());
    if (!tree)
        return;
    // The selection is rebuilt with signals blocked, so the itemSelectionChanged handler does not
    // report it as a user's choice.
    quietly(tree, [this, tree] {
        tree->clearSelection();
        if (m_index >= 0) {
            if (QTreeWidgetItem* item = tree->topLevelItem(m_index)) {
                item->setSelected(true);
                tree->setCurrentItem(item);
            }
        }
    });
    tree->viewport()->update();
}
