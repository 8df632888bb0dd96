#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class Window;

// Pointer shapes a control can show while the pointer is over it.
enum class MouseCursor { Standard, Arrow, PointingFinger, IBeam, Cross, Wait };

// The base of every control. Controls are members of their window class,
// built in the window's constructor with Create(window, name, ...), which
// registers them with the window under their name. A control's events are
// public std::function members named as the event; the window's constructor
// hooks them. Every event runs synchronously.
class Control {
public:
    Control();
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    QString Name() const { return m_name; }
    // The member's index in a control array; -1 for a plain control.
    int Index() const { return m_index; }
    void SetIndex(int index) { m_index = index; }
    ::Window* ParentWindow() const { return m_window; }

    // Runs once while the window is built, after every control exists and
    // before the window's Event_Open.
    std::function<void()> Open;

protected:
    void registerWith(::Window* window, const QString& name);

private:
    ::Window* m_window = nullptr;
    QString m_name;
    int m_index = -1;
};

// A control with a place in the content area (every control but Timer).
//
// Containers: a control may belong to a group box or to a page of a tab
// panel (SetContainer); it is shown only while its own Visible flag is on,
// its container is shown and, on a tab panel, its page is the selected one.
// Coordinates stay content-area coordinates.
//
// Mouse events (for every such control):
//  - MouseDown(x, y): x, y relative to the control. Returning true claims
//    the click: the control's own handling of it is skipped and MouseDrag/
//    MouseUp go to this control. Returning false leaves the click to the
//    control (a text field places the caret) and no MouseUp follows.
//    A click whose handler popped up a menu (MenuItem::PopUp) ends with the
//    menu: the control does not handle it as well. After a contextual click
//    that popped up a menu or was claimed, the control never shows its own
//    contextual menu (a text field's Cut/Copy/Paste menu) besides; other
//    contextual clicks on a text field show that menu of the field's.
//  - MouseUp(x, y), MouseDrag(x, y): after a claimed MouseDown.
//  - MouseMove(x, y), MouseEnter(), MouseExit().
class RectControl : public Control {
public:
    RectControl();
    ~RectControl() override;

    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // The control's own visibility flag (kept while its window is hidden).
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);

    // The help tag: a plain-text tooltip, shown also while disabled.
    QString HelpTag() const { return m_helpTag; }
    void SetHelpTag(const QString& text);

    // Text style for controls that show text; 0 = the default size.
    int TextSize() const { return m_textSize; }
    void SetTextSize(int size);
    bool Bold() const { return m_bold; }
    void SetBold(bool on);
    bool Underline() const { return m_underline; }
    void SetUnderline(bool on);

    // Whether the control takes part in keyboard focus (Tab).
    bool TabStop() const { return m_tabStop; }
    void SetTabStop(bool on);

    MouseCursor Cursor() const { return m_cursor; }
    void SetMouseCursor(MouseCursor cursor);

    // Redraws the control at once.
    void Refresh();

    // The group box or tab panel this control belongs to (page: the tab
    // page, -1 for a group box).
    RectControl* Container() const { return m_container; }
    int ContainerPage() const { return m_containerPage; }
    void SetContainer(RectControl* container, int page = -1);
    // Whether the control is shown on screen now (own flag and containers,
    // and the window's visibility aside).
    bool EffectivelyVisible() const;

    std::function<bool(int x, int y)> MouseDown;
    std::function<void(int x, int y)> MouseUp;
    std::function<void(int x, int y)> MouseDrag;
    std::function<void(int x, int y)> MouseMove;
    std::function<void()> MouseEnter;
    std::function<void()> MouseExit;

    // The Qt widget behind the control (framework and tests only).
    QWidget* Widget() const { return m_widget; }

    // Framework internals: re-applies visibility (a container changed).
    virtual void updateVisibility();

protected:
    // Whether page of this container is the one shown (tab panels).
    virtual bool pageShown(int page) const { return true; }
    // Places widget in the window's content area and registers the control.
    void attach(::Window* window, const QString& name, QWidget* widget,
                int left, int top, int width, int height);
    // Applies font settings; controls override to add their own.
    virtual void applyFont();

private:
    friend class ControlEventFilter;
    void applyTooltip();
    void updateChildren();

    QPointer<QWidget> m_widget;
    std::unique_ptr<QObject> m_filter;
    RectControl* m_container = nullptr;
    int m_containerPage = -1;
    std::vector<RectControl*> m_members;
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_visible = true;
    bool m_enabled = true;
    QString m_helpTag;
    int m_textSize = 0;
    bool m_bold = false;
    bool m_underline = false;
    bool m_tabStop = true;
    bool m_mouseClaimed = false;
    MouseCursor m_cursor = MouseCursor::Standard;
};

// A control array: one name, members by index, sharing handlers that get
// the member's index (the window hooks each member's events with its index).
template <class T>
class ControlArray {
public:
    // Adds the member with the next index and returns it (to be created).
    T& Append()
    {
        m_members.push_back(std::make_unique<T>());
        m_members.back()->SetIndex(int(m_members.size()) - 1);
        return *m_members.back();
    }
    T& operator[](int index) { return *m_members.at(size_t(index)); }
    const T& operator[](int index) const { return *m_members.at(size_t(index)); }
    int Count() const { return int(m_members.size()); }
    // The highest index (-1 when empty).
    int LastIndex() const { return Count() - 1; }

private:
    std::vector<std::unique_ptr<T>> m_members;
};

// True while the mouse-down being handled is a contextual click (the right
// button, or Ctrl with the left button).
bool IsContextualClick();
