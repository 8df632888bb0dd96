#pragma once

#include "framework/Canvas.h"
#include "framework/Label.h"
#include "framework/PushButton.h"
#include "framework/Window.h"

class FolderItem;
class MenuItem;

// The picture import window: opened by File > Open... of the Quick shot
// window, over it. A picture file dropped on its drop box, or chosen with
// File > Import..., becomes a quick picture (a new row of table Quick); the
// Quick shot window then reloads its slots and this window closes. Cancel,
// Escape and the close box close it without an import.
class Window1c2 : public ImplicitWindow<Window1c2> {
public:
    Window1c2();
    ~Window1c2() override;

    PushButton CancelButton1;
    Canvas Canvas1;   // the drop box
    Label Label1;

    // The items of the menu bar the window's own code uses.
    MenuItem& HelpMenu() const;
    MenuItem& HelpPrefs() const;
    MenuItem& FileNew() const;
    MenuItem& FileQuit() const;
    MenuItem& FileImport() const;

    // Control events.
    void CancelButton1_Action();
    void Canvas1_DropObject(DragItem& item, int action);
    void Canvas1_Open();

    // Window events.
    void Event_Open() override;
    bool Event_KeyDown(const QString& key) override;
    void Event_EnableMenuItems() override;
    void Event_Close() override;

    // File > Import...; answers false.
    bool _FileImport_Action();

    // The import both ways share: the picture becomes a quick picture, the
    // Quick shot window reloads its slots and this window closes. A file
    // that holds no readable picture, a thumbnail that could not be written
    // or a row that could not be stored is reported and leaves everything as
    // it was, this window open.
    void ImportQuickPicture(const FolderItem& file);

protected:
    void AddMenuHandlers() override;

private:
    void _CreateControls0();
    // The import's message for a file it cannot read.
    void NotFound();
};
