/*
 * A pop-up menu built on a QComboBox. Row changes made by code run inside quietly, so only the
 * user's own picks reach indexChosen. After each change, showIndex pushes the stored m_index back
 * into the combo, so the shown selection follows m_index rather than whatever the combo chose by
 * itself.
 */
#include "framework/PopupMenu.h"

#include <QComboBox>

namespace {
// Null when there is no widget or it is not a combo box; each method then does nothing or returns
// 0 or "".
QComboBox* comboOf(QWidget* widget) { return qobject_cast<QComboBox*>(widget); }
}

void PopupMenu::Create(::Window* window, const QString& name, int left, int top, int width, int height)
{
    auto* combo = new QComboBox;
    // Only the user's choices reach this: code changes block the signals.
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [this](int index) { indexChosen(index); });
    attach(window, name, combo, left, top, width, height);
}

void PopupMenu::showIndex()
{
    QComboBox* combo = comboOf(Widget());
    if (!combo)
        return;
    quietly(combo, [this, combo] { combo->setCurrentIndex(m_index); });
}

void PopupMenu::AddRow(const QString& text)
{
    QComboBox* combo = comboOf(Widget());
    if (!combo)
        return;
    quietly(combo, [combo, &text] { combo->addItem(text); });
    showIndex(); // a first row is never selected by itself
}

void PopupMenu::DeleteAllRows()
{
    QComboBox* combo = comboOf(Widget());
    if (!combo)
        return;
    quietly(combo, [combo] { combo->clear(); });
    // Reset before showIndex, so an emptied menu shows no selection and reports -1.
    m_index = -1;
    showIndex();
}

int PopupMenu::ListCount() const
{
    QComboBox* combo = comboOf(Widget());
    return combo ? combo->count() : 0;
}

QString PopupMenu::List(int row) const
{
    QComboBox* combo = comboOf(Widget());
    // Out-of-range rows give "", so Text with m_index -1 is "".
    return combo && row >= 0 && row < combo->count() ? combo->itemText(row) : QString();
}

QString PopupMenu::Text() const { return List(m_index); }
