/*
 * Wraps a QLineEdit and keeps its text in m_text, updated by typing through the textChanged
 * handler and by SetText. SetText raises m_settingText while it writes the widget, so that handler
 * and selectionMoved stay silent and SetText fires TextChange itself, once. Cursor and selection
 * signals both go to selectionMoved, which compares against the last recorded start and length and
 * fires SelChange only on a real move. An event filter hands each key press to KeyDown before the
 * field sees it. Perform carries out edit commands only when CanPerform allows them.
 */
#include "framework/TextField.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

#include "framework/Application.h"
#include "framework/WidgetSupport.h"

namespace {
QLineEdit* editOf(QWidget* widget) { return qobject_cast<QLineEdit*>(widget); }
}

void TextField::Create(::Window* window, const QString& name, int left, int top, int width, int height)
{
    auto* edit = new QLineEdit;
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this, edit](const QString&) {
        if (m_settingText)
            return;
        // Typing: the field's text is what the user sees.
        m_text = edit->text();
        if (TextChange)
            Application::Guard(std::function<void()>(TextChange));
    });
    QObject::connect(edit, &QLineEdit::cursorPositionChanged, edit, [this](int, int) { selectionMoved(); });
    QObject::connect(edit, &QLineEdit::selectionChanged, edit, [this] { selectionMoved(); });
    auto* keys = new FunctionFilter([this](QObject*, QEvent* event) {
        if (event->type() != QEvent::KeyPress || !KeyDown)
            return false;
        const QString key = KeyText(static_cast<QKeyEvent*>(event));
        bool handled = false;
        // A copy is called, so the function stays alive even if the handler replaces KeyDown. A
        // true result stops the key from reaching the field.
        auto handler = KeyDown;
        Application::Guard([&] { handled = handler(key); });
        return handled;
    }, edit);
    edit->installEventFilter(keys);
    attach(window, name, edit, left, top, width, height);
}

QString TextField::Text() const { return m_text; }

void TextField::SetText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    if (QLineEdit* edit = editOf(Widget())) {
        ++m_settingText;
        edit->setText(text);
        --m_settingText;
        // Recorded after the write, so the caret move that setText causes is not later taken for a
        // user move.
        m_lastSelStart = SelStart();
        m_lastSelLength = SelLength();
    }
    if (TextChange)
        Application::Guard(std::function<void()>(TextChange));
}

namespace {

// Up to a number of the digits 0 to 9, nothing else. Checked by hand: the
// Preferences window is built at every start, and a pattern would load the
// regular-expression engine for it.
class DigitsValidator : public QValidator {
public:
    DigitsValidator(int digits, QObject* parent) : QValidator(parent), m_digits(digits) { }

    State validate(QString& input, int&) const override
    {
        // An Invalid result makes QLineEdit refuse the edit. With "###", "12a" and "1234" are
        // refused, while "" and "07" are kept.
        if (input.size() > m_digits)
            return Invalid;
        for (QChar c : input) {
            if (c < u'0' || c > u'9')
                return Invalid;
        }
        return Acceptable;
    }

private:
    int m_digits;
};

}

void TextField::SetMask(const QString& mask)
{
    m_mask = mask;
    QLineEdit* edit = editOf(Widget());
    if (!edit)
        return;
    const qsizetype digits = mask.count(QLatin1Char('#'));
    // For "##-#", digits is 3 against a size of 4, so no validator is set.
    if (mask.isEmpty() || digits != mask.size()) {
        // Only digit masks are used; anything else leaves typing free.
        edit->setValidator(nullptr);
        return;
    }
    edit->setValidator(new DigitsValidator(int(digits), edit));
}

void TextField::SetAlignment(Align align)
{
    m_align = align;
    if (QLineEdit* edit = editOf(Widget()))
        edit->setAlignment(HorizontalAlignment(align) | Qt::AlignVCenter);
}


int TextField::SelStart() const
{
    QLineEdit* edit = editOf(Widget());
    if (!edit)
        return 0;
    // With no selection, the start is the caret position and SelLength gives 0.
    return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}

int TextField::SelLength() const
{
    QLineEdit* edit = editOf(Widget());
    return edit && edit->hasSelectedText() ? int(edit->selectedText().size()) : 0;
}

QString TextField::SelText() const
{
    QLineEdit* edit = editOf(Widget());
    return edit ? edit->selectedText() : QString();
}

bool TextField::CanPerform(EditCommand command) const
{
    QLineEdit* edit = editOf(Widget());
    if (!edit || !edit->isEnabled())
        return false;
    const bool editable = !edit->isReadOnly();
    switch (command) {
    case EditCommand::Undo:
        return editable && edit->isUndoAvailable();
    case EditCommand::Redo:
        return editable && edit->isRedoAvailable();
    // Clear deletes the selection with del(), so like Cut it needs a selection and an editable
    // field.
    case EditCommand::Cut:
    case EditCommand::Clear:
        return editable && edit->hasSelectedText();
    case EditCommand::Copy:
        // Copy only reads, so it needs no editable field.
        return edit->hasSelectedText();
    case EditCommand::Paste:
        // Paste needs non-empty text on the clipboard.
        return editable && !QGuiApplication::clipboard()->text().isEmpty();
    case EditCommand::SelectAll:
        return !edit->text().isEmpty();
    }
    return false;
}

void TextField::Perform(EditCommand command)
{
    QLineEdit* edit = editOf(Widget());
    // CanPerform is checked again, so a command not allowed now does nothing even for a caller
    // that skipped the check.
    if (!edit || !CanPerform(command))
        return;
    switch (command) {
    case EditCommand::Undo:
        edit->undo();
        break;
    case EditCommand::Redo:
        edit->redo();
        break;
    case EditCommand::Cut:
        edit->cut();
        break;
    case EditCommand::Copy:
        edit->copy();
        break;
    case EditCommand::Paste:
        edit->paste();
        break;
    case EditCommand::Clear:
        edit->del();
        break;
    case EditCommand::SelectAll:
        edit->selectAll();
        break;
    }
}

void TextField::selectionMoved()
{
    // m_inSelChange keeps a handler that moves the selection from firing SelChange again inside
    // itself.
    if (m_settingText || m_inSelChange)
        return;
    const int start = SelStart();
    const int length = SelLength();
    if (start == m_lastSelStart && length == m_lastSelLength)
        return;
    m_lastSelStart = start;
    m_lastSelLength = length;
    if (!SelChange)
        return;
    m_inSelChange = true;
    Application::Guard(std::function<void()>(SelChange));
    m_inSelChange = false;
}
