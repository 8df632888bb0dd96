#pragma once

#include <QColor>

#include "framework/Control.h"

// A one-line text field.
//
// - Text round-trips exactly (line ends included). SetText fires TextChange
//   when the text changes, never SelChange, and is not held to the Mask.
// - TextChange fires for every change of the text, by typing or by code.
// - SelChange fires when the user moves the insertion point or the
//   selection (clicks, arrow keys, typing); never for code-set text, and
//   never re-entrantly.
// - Mask: "###" / "####" (only "#" characters) lets the user type at most
//   that many digits; "" removes the limit. Changing it keeps the text.
// - KeyDown(key) sees every key typed in the field first (key texts as for
//   Window::Event_KeyDown); true swallows the key.
// - Disabled: shown greyed, no typing, no focus; the help tag still shows.
// - The standard editing commands (the Edit menu's, see MenuBar) act on
//   the field as typing does: TextChange and SelChange follow.
class TextField : public RectControl {
public:
    enum class Align { Default, Left, Center, Right };
    enum class EditCommand { Undo, Redo, Cut, Copy, Paste, Clear, SelectAll };

    void Create(::Window* window, const QString& name, int left, int top, int width, int height);

    QString Text() const;
    void SetText(const QString& text);

    QString Mask() const { return m_mask; }
    void SetMask(const QString& mask);

    Align Alignment() const { return m_align; }
    void SetAlignment(Align align);


    // Selection: start (0-based caret position) and length.
    int SelStart() const;
    int SelLength() const;
    QString SelText() const;

    // Whether the field allows command now: Undo and Redo when typing left
    // something to undo or redo; Cut and Clear with a selection in an
    // editable field; Copy with a selection; Paste with text on the
    // clipboard in an editable field; Select All with text.
    bool CanPerform(EditCommand command) const;
    // Carries command out on the field and the clipboard; nothing when the
    // field does not allow it now.
    void Perform(EditCommand command);

    std::function<void()> TextChange;
    std::function<void()> SelChange;
    std::function<bool(const QString& key)> KeyDown;

private:
    void selectionMoved();

    QString m_text;
    QString m_mask;
    Align m_align = Align::Default;
    int m_settingText = 0;
    bool m_inSelChange = false;
    int m_lastSelStart = 0;
    int m_lastSelLength = 0;
};
