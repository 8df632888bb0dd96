#include "framework/Control.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextDocument>
#include <QWidget>
#include <algorithm>

#include "framework/Application.h"
#include "framework/MenuItem.h"
#include "framework/Window.h"
#include "framework/WidgetSupport.h"

namespace {
bool g_contextualClick = false;

Qt::CursorShape shapeOf(MouseCursor cursor)
{
    switch (cursor) {
    case MouseCursor::Standard:
    case MouseCursor::Arrow:
        return Qt::ArrowCursor;
    case MouseCursor::PointingFinger:
        return Qt::PointingHandCursor;
    case MouseCursor::IBeam:
        return Qt::IBeamCursor;
    case MouseCursor::Cross:
        return Qt::CrossCursor;
    case MouseCursor::Wait:
        return Qt::WaitCursor;
    }
    return Qt::ArrowCursor;
}
}

bool IsContextualClick() { return g_contextualClick; }

// ---- Control ------------------------------------------------------------------

Control::Control() = default;
Control::~Control() = default;

void Control::registerWith(::Window* window, const QString& name)
{
    m_window = window;
    m_name = name;
    if (window)
        window->registerControl(this);
}

// ---- RectControl ---------------------------------------------------------------

// Delivers a control's mouse events to its handlers.
class ControlEventFilter : public QObject {
public:
    explicit ControlEventFilter(RectControl* control) : m_control(control) { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        RectControl* c = m_control;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint p = mouse->position().toPoint();
            const bool contextual = mouse->button() == Qt::RightButton
                || (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier));
            g_contextualClick = contextual;
            const int popUps = MenuItem::PopUpsShown();
            bool claimed = false;
            if (c->MouseDown) {
                auto handler = c->MouseDown;
                Application::Guard([&] { claimed = handler(p.x(), p.y()); });
            }
            g_contextualClick = false;
            c->m_mouseClaimed = claimed;
            // A click that popped up a menu is over once the menu has gone:
            // the control does not handle it too (a text field would move
            // its caret away from a selection just made in the menu).
            const bool poppedUp = MenuItem::PopUpsShown() != popUps;
            // Nor does a contextual click that showed a menu, or that the
            // handler took, show the control's own contextual menu as well.
            m_ownMenuTaken = contextual && (poppedUp || claimed);
            return claimed || poppedUp;
        }
        case QEvent::ContextMenu: {
            auto* menu = static_cast<QContextMenuEvent*>(event);
            if (menu->reason() != QContextMenuEvent::Mouse || !m_ownMenuTaken)
                return false;
            m_ownMenuTaken = false;
            return true;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint p = mouse->position().toPoint();
            // While a button is held the window system reports no leaving
            // or entering; handlers still expect to hear of it (a pressed
            // button turns back to its normal face when the pointer leaves).
            if (mouse->buttons() != Qt::NoButton) {
                auto* widget = static_cast<QWidget*>(watched);
                pointerInside(widget->rect().contains(p));
            }
            if (c->m_mouseClaimed) {
                if (c->MouseDrag) {
                    auto handler = c->MouseDrag;
                    Application::Guard([&] { handler(p.x(), p.y()); });
                }
                return true;
            }
            if (c->MouseMove) {
                auto handler = c->MouseMove;
                Application::Guard([&] { handler(p.x(), p.y()); });
            }
            return false;
        }
        case QEvent::MouseButtonRelease: {
            if (!c->m_mouseClaimed)
                return false;
            c->m_mouseClaimed = false;
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint p = mouse->position().toPoint();
            if (c->MouseUp) {
                auto handler = c->MouseUp;
                Application::Guard([&] { handler(p.x(), p.y()); });
            }
            return true;
        }
        case QEvent::Enter:
            pointerInside(true);
            return false;
        case QEvent::Leave:
            pointerInside(false);
            return false;
        default:
            return false;
        }
    }

private:
    // Reports a change of the pointer's being over the control once, however
    // it was learnt (enter and leave events, or moves during a press).
    void pointerInside(bool inside)
    {
        if (inside == m_inside)
            return;
        m_inside = inside;
        const std::function<void()> handler = inside ? m_control->MouseEnter : m_control->MouseExit;
        if (handler)
            Application::Guard(handler);
    }

    RectControl* m_control;
    bool m_inside = false;
    // The contextual click just handled showed a menu or was taken.
    bool m_ownMenuTaken = false;
};

RectControl::RectControl() = default;

RectControl::~RectControl()
{
    if (m_container) {
        auto& m = m_container->m_members;
        m.erase(std::remove(m.begin(), m.end(), this), m.end());
    }
    for (RectControl* member : m_members)
        member->m_container = nullptr;
    if (m_widget) {
        m_widget->removeEventFilter(m_filter.get());
        delete m_widget.data();
    }
}

void RectControl::attach(::Window* window, const QString& name, QWidget* widget,
                         int left, int top, int width, int height)
{
    m_widget = widget;
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    if (window)
        widget->setParent(window->Content());
    widget->setGeometry(left, top, width, height);
    widget->setMouseTracking(true);
    widget->setAttribute(Qt::WA_Hover, false);
    m_filter = std::make_unique<ControlEventFilter>(this);
    widget->installEventFilter(m_filter.get());
    registerWith(window, name);
    applyFont();
    updateVisibility();
}

void RectControl::SetVisible(bool visible)
{
    m_visible = visible;
    updateVisibility();
}

bool RectControl::EffectivelyVisible() const
{
    if (!m_visible)
        return false;
    if (!m_container)
        return true;
    return m_container->EffectivelyVisible() && m_container->pageShown(m_containerPage);
}

void RectControl::updateVisibility()
{
    if (m_widget)
        m_widget->setVisible(EffectivelyVisible());
    updateChildren();
}

void RectControl::updateChildren()
{
    for (RectControl* member : m_members)
        member->updateVisibility();
}

void RectControl::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    if (m_widget)
        m_widget->setEnabled(enabled);
}

void RectControl::SetHelpTag(const QString& text)
{
    // Timers set the same tag again and again: only a new text is shown.
    if (text == m_helpTag)
        return;
    m_helpTag = text;
    applyTooltip();
}

void RectControl::applyTooltip()
{
    if (!m_widget)
        return;
    // Help tags are plain text, whatever they hold, and keep their lines as
    // written: a line breaks neither at a space nor after a hyphen (a word
    // joiner after each hyphen keeps "full-size" whole).
    QString lines = m_helpTag;
    lines.replace(QLatin1Char('-'), QStringLiteral("-\u2060"));
    m_widget->setToolTip(m_helpTag.isEmpty() ? QString() : Qt::convertFromPlainText(lines, Qt::WhiteSpacePre));
}

void RectControl::SetTextSize(int size)
{
    m_textSize = size;
    applyFont();
}

void RectControl::SetBold(bool on)
{
    m_bold = on;
    applyFont();
}

void RectControl::SetUnderline(bool on)
{
    m_underline = on;
    applyFont();
}

void RectControl::applyFont()
{
    if (!m_widget)
        return;
    QFont font = m_widget->font();
    // Layouts give text sizes in points of a 72 dpi screen, where a point is
    // a pixel; as pixels they keep fitting the widths the layouts give.
    if (m_textSize > 0)
        font.setPixelSize(m_textSize);
    font.setBold(m_bold);
    font.setUnderline(m_underline);
    m_widget->setFont(font);
}

void RectControl::SetTabStop(bool on)
{
    m_tabStop = on;
    if (!m_widget)
        return;
    Qt::FocusPolicy policy = m_widget->focusPolicy();
    if (on && policy != Qt::NoFocus)
        policy = Qt::FocusPolicy(policy | Qt::TabFocus);
    else
        policy = Qt::FocusPolicy(policy & ~Qt::TabFocus);
    m_widget->setFocusPolicy(policy);
}

void RectControl::SetMouseCursor(MouseCursor cursor)
{
    m_cursor = cursor;
    if (!m_widget)
        return;
    if (cursor == MouseCursor::Standard)
        m_widget->unsetCursor();
    else
        m_widget->setCursor(shapeOf(cursor));
}

void RectControl::Refresh()
{
    if (m_widget)
        m_widget->repaint();
}

void RectControl::SetContainer(RectControl* container, int page)
{
    if (m_container) {
        auto& m = m_container->m_members;
        m.erase(std::remove(m.begin(), m.end(), this), m.end());
    }
    m_container = container;
    m_containerPage = page;
    if (container) {
        container->m_members.push_back(this);
        if (m_widget)
            m_widget->raise();
    }
    updateVisibility();
}
