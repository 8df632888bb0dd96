#pragma once

#include <QStringList>

#include "framework/Control.h"

// A tab panel. Controls belong to one page (SetContainer(&panel, page)) and
// are shown only while their page is the selected one. Value is the
// selected page; setting it (by code or a click) fires Change when it
// changes. The selection persists while the window is hidden.
class TabPanel : public RectControl {
public:
    void Create(::Window* window, const QString& name, int left, int top, int width, int height);

    void AppendTab(const QString& caption);
    int TabCount() const;
    QString TabCaption(int page) const;

    int Value() const { return m_value; }
    void SetValue(int page);

    std::function<void()> Change;

    void updateVisibility() override;

protected:
    bool pageShown(int page) const override;

private:
    int m_value = 0;
    int m_quiet = 0;
};
