#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

typedef struct _XDisplay Display;

// The X server's root window, where a plain window manager's desktop
// picture is painted, and the properties that tell what is painted there
// (the root pixmap's id, as feh and other setters publish it).
class RootBackground {
public:
    // The display named; $DISPLAY's when none is.
    explicit RootBackground(const QByteArray& display = {});
    ~RootBackground();
    RootBackground(const RootBackground&) = delete;
    RootBackground& operator=(const RootBackground&) = delete;

    bool IsOpen() const { return m_display != nullptr; }

    // The pixmap painted as the background (_XROOTPMAP_ID); none without one.
    std::optional<unsigned long> BackgroundPixmap() const;
    // That pixmap's pixels; a null image when there is none or it cannot
    // be read.
    QImage BackgroundPicture() const;

    // A short text that tells pictures apart by their size and pixels,
    // the same for the same pixels wherever they were read; empty for a
    // null picture.
    static QString Digest(const QImage& picture);

    // A text property of the root window; empty when it is not set.
    QByteArray Text(const char* property) const;
    void SetText(const char* property, const QByteArray& text);
    void Remove(const char* property);

    // Gives the root window the server's default background again: the
    // published pixmap properties are removed and the pixmap that a setter
    // left on the server for them is freed.
    void ResetBackground();

private:
    unsigned long atom(const char* name) const;
    Display* m_display = nullptr;
    unsigned long m_root = 0;
};
