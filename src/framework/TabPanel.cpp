/*
 * Keeps the selected page in m_value and mirrors it into a QTabWidget whose pages are empty
 * widgets. A click reaches the currentChanged handler, which records the page and fires Change.
 * Code-driven index changes go through SetValue or AppendTab, which block the widget's signals and
 * raise m_quiet so that the handler does not echo them.
 */
#include "framework/TabPanel.h"

#include <QSignalBlocker>
#include <QTabWidget>

#include "framework/Application.h"

namespace {
QTabWidget* tabsOf(QWidget* widget) { return qobject_cast<QTabWidget*>(widget); }
}

void TabPanel::Create(::Window* window, const QString& name, int left, int top, int width, int height)
{
    auto* tabs = new QTabWidget;
    QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [this](int page) {
        // QTabWidget reports -1 when it has no current tab; m_quiet skips changes the code itself
        // makes.
        if (m_quiet || page < 0 || page == m_value)
            return;
        m_value = page;
        updateVisibility();
        if (Change)
            Application::Guard(std::function<void()>(Change));
    });
    attach(window, name, tabs, left, top, width, height);
}

void TabPanel::AppendTab(const QString& caption)
{
    QTabWidget* tabs = tabsOf(Widget());
    if (!tabs)
        return;
    // Adding the first tab would move the widget's current index. Blocking signals and setting
    // m_value back keeps the selection that the code holds.
    ++m_quiet;
    {
        const QSignalBlocker blocker(tabs);
        tabs->addTab(new QWidget, caption);
        tabs->setCurrentIndex(m_value);
    }
    --m_quiet;
    updateVisibility();
}

int TabPanel::TabCount() const
{
    QTabWidget* tabs = tabsOf(Widget());
    return tabs ? tabs->count() : 0;
}

QString TabPanel::TabCaption(int page) const
{
    QTabWidget* tabs = tabsOf(Widget());
    return tabs ? tabs->tabText(page) : QString();
}

void TabPanel::SetValue(int page)
{
    // With no widget, TabCount is 0, so every page is refused.
    if (page < 0 || page >= TabCount() || page == m_value)
        return;
    m_value = page;
    if (QTabWidget* tabs = tabsOf(Widget())) {
        ++m_quiet;
        const QSignalBlocker blocker(tabs);
        tabs->setCurrentIndex(page);
        --m_quiet;
    }
    updateVisibility();
    if (Change)
        Application::Guard(std::function<void()>(Change));
}

void TabPanel::updateVisibility() { RectControl::updateVisibility(); }

bool TabPanel::pageShown(int page) const { return page < 0 || page == m_value; }
