/*
 * Builds a container that takes no focus, holding two arrow tool buttons stacked with no margins
 * or spacing and stretched to fill it. Each button's click goes through ClickUp or ClickDown,
 * which run Up or Down under Application::Guard when set. Code can call those two as well.
 */
#include "framework/UpDownArrows.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include "framework/Application.h"

void UpDownArrows::Create(::Window* window, const QString& name, int left, int top, int width, int height)
{
    auto* box = new QWidget;
    box->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto makeArrow = [box, layout](Qt::ArrowType type) {
        auto* arrow = new QToolButton(box);
        arrow->setArrowType(type);
        arrow->setFocusPolicy(Qt::NoFocus);
        // Auto-repeat makes a held button emit clicked again and again, so Up or Down fires
        // repeatedly.
        arrow->setAutoRepeat(true);
        arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(arrow);
        return arrow;
    };
    QToolButton* up = makeArrow(Qt::UpArrow);
    QToolButton* down = makeArrow(Qt::DownArrow);
    QObject::connect(up, &QToolButton::clicked, up, [this] { ClickUp(); });
    QObject::connect(down, &QToolButton::clicked, down, [this] { ClickDown(); });
    attach(window, name, box, left, top, width, height);
    SetTabStop(false);
}

void UpDownArrows::ClickUp()
{
    if (Up)
        Application::Guard(std::function<void()>(Up));
}

void UpDownArrows::ClickDown()
{
    if (Down)
        Application::Guard(std::function<void()>(Down));
}
