#include "mainwindow/PopulateListBox.h"

#include <QWidget>

#include "framework/Listbox.h"
#include "framework/RecordSet.h"

void PopulateListBox(Listbox& list, RecordSet& records)
{
    list.DeleteAllRows();
    while (!records.Eof()) {
        list.AddRow(QString());
        const int row = list.LastIndex();
        for (int i = 1; i <= records.FieldCount(); ++i) {
            DatabaseField* field = records.IdxField(i);
            list.SetCell(row, i - 1, field ? field->StringValue() : QString());
        }
        records.MoveNext();
    }
    // The list boxes filled here have no sort column: rows keep record order.
}
