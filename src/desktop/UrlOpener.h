#pragma once

#include <QString>

// The seam in front of the default web browser. Tests install a fake that
// records the addresses.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Opens url with the desktop's default application, not waiting for it.
    virtual void OpenURL(const QString& url) = 0;
};

// Opens the web page in the default browser (through the seam); the outcome
// is not examined.
void ShowURL(const QString& url);
