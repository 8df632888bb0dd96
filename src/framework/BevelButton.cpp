/*
 * Builds a text-only QToolButton whose click runs Push. Caption, icon and background colour are
 * kept in fields: each setter stores its value, then applyLook copies them all onto the widget.
 * applyLook does nothing while no QToolButton is attached.
 */
#include "framework/BevelButton.h"

#include <QPixmap>
#include <QToolButton>

#include "framework/Application.h"

void BevelButton::Create(::Window* window, const QString& name, int left, int top, int width, int height)
{
    auto* button = new QToolButton;
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The button is the connection's context, so the connection ends when the button is destroyed.
    QObject::connect(button, &QToolButton::clicked, button, [this] { Push(); });
    attach(window, name, button, left, top, width, height);
}

void BevelButton::SetIcon(const PicturePtr& picture)
{
    m_icon = picture;
    applyLook();
}

void BevelButton::SetBackColor(const QColor& colour)
{
    m_backColor = colour;
    applyLook();
}

void BevelButton::SetHasBackColor(bool on)
{
    m_hasBackColor = on;
    applyLook();
}

void BevelButton::applyLook()
{
    auto* button = qobject_cast<QToolButton*>(Widget());
    if (!button)
        return;
    button->setText(m_caption);
    if (m_icon) {
        const QImage image = m_icon->Image();
        button->setIcon(QIcon(QPixmap::fromImage(image)));
        button->setIconSize(image.size());
    } else {
        button->setIcon(QIcon());
    }
    // An icon with an empty caption shows the icon only, an icon with a caption puts the text
    // under it, and no icon shows text only.
    if (m_icon && m_caption.isEmpty())
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    else if (m_icon)
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    else
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setStyleSheet(m_hasBackColor
            ? QStringLiteral("QToolButton { background-color: %1; border: 1px solid gray; }").arg(m_backColor.name())
            : QString());
}

void BevelButton::Push()
{
    if (Action)
        Application::Guard(std::function<void()>(Action));
}
