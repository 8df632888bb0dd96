#pragma once

#include <QColor>

#include "framework/Control.h"
#include "framework/Picture.h"

// A bevel button: a caption and/or an icon picture, centred, on an optional
// background colour. Action runs on a click and on Push().
class BevelButton : public RectControl {
public:
    void Create(::Window* window, const QString& name, int left, int top, int width, int height);

    QString Caption() const { return m_caption; }

    // The icon, drawn centred at its own size (none: no icon).
    PicturePtr Icon() const { return m_icon; }
    void SetIcon(const PicturePtr& picture);

    // Background colour, used while HasBackColor is on.
    void SetBackColor(const QColor& colour);
    void SetHasBackColor(bool on);

    // Runs Action at once, whether the button is enabled, disabled or hidden.
    void Push();

    std::function<void()> Action;

private:
    void applyLook();

    QString m_caption;
    PicturePtr m_icon;
    QColor m_backColor { Qt::white };
    bool m_hasBackColor = false;
};
