#pragma once

#include "framework/ListControl.h"

// A pop-up menu (a drop-down list of rows).
//
// - AddRow and DeleteAllRows fire nothing and never select a row:
//   an emptied pop-up has ListIndex -1 and keeps it while rows are added.
// - SetListIndex and the user's choices fire Change as ListControl says.
class PopupMenu : public ListControl {
public:
    void Create(::Window* window, const QString& name, int left, int top, int width, int height);

    void AddRow(const QString& text);
    void DeleteAllRows();
    int ListCount() const override;
    QString List(int row) const;

    // The selected row's text ("" when none).
    QString Text() const;

protected:
    void showIndex() override;
};
