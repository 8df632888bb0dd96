#pragma once

class Listbox;
class RecordSet;

// Fills a list box from a record set: all rows are deleted, then one row per
// record, the record's fields in columns 0, 1, 2 ... (also beyond the columns
// the list box shows), in record order. The record set is left at its end
// and not closed.
void PopulateListBox(Listbox& list, RecordSet& records);
