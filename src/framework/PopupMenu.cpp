#include "framework/PopupMenu.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "framework/Application.h"

namespace {
QComboBox* comboOf(QWidget* widget) { return qobject_cast<QComboBox*>(widget); }
}

void PopupMenu::Create(::Window* window, const QString& name, int left, int top, int width, int height)
{
    auto* combo = new QComboBox;
    // Only the user's choices reach this: code changes block the signals.
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [this](int index) {
        if (m_quiet || index == m_index)
            return;
        m_index = index;
        if (Change)
            Application::Guard(std::function<void()>(Change));
    });
    attach(window, name, combo, left, top, width, height);
}

void PopupMenu::showIndex()
{
    QComboBox* combo = comboOf(Widget());
    if (!combo)
        return;
    ++m_quiet;
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(m_index);
    --m_quiet;
}

void PopupMenu::AddRow(const QString& text)
{
    QComboBox* combo = comboOf(Widget());
    if (!combo)
        return;
    ++m_quiet;
    {
        const QSignalBlocker blocker(combo);
        combo->addItem(text);
    }
    --m_quiet;
    showIndex(); // a first row is never selected by itself
}

void PopupMenu::RemoveRow(int row)
{
    QComboBox* combo = comboOf(Widget());
    if (!combo || row < 0 || row >= combo->count())
        return;
    ++m_quiet;
    {
        const QSignalBlocker blocker(combo);
        combo->removeItem(row);
    }
    --m_quiet;
    if (row == m_index)
        m_index = -1;
    else if (row < m_index)
        --m_index;
    showIndex();
}

void PopupMenu::DeleteAllRows()
{
    QComboBox* combo = comboOf(Widget());
    if (!combo)
        return;
    ++m_quiet;
    {
        const QSignalBlocker blocker(combo);
        combo->clear();
    }
    --m_quiet;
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
    return combo && row >= 0 && row < combo->count() ? combo->itemText(row) : QString();
}

void PopupMenu::SetListIndex(int index)
{
    if (index < 0 || index >= ListCount())
        index = -1;
    if (index == m_index)
        return;
    m_index = index;
    showIndex();
    if (Change)
        Application::Guard(std::function<void()>(Change));
}

QString PopupMenu::Text() const { return List(m_index); }
