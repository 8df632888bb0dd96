/*
 * The seam's real opener hands a checked URL to the desktop; ShowURL goes through whichever opener
 * the seam holds.
 */
#include "desktop/UrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

#include "framework/Seam.h"

namespace {

class DesktopUrlOpener : public UrlOpener {
public:
    void OpenURL(const QString& url) override
    {
        // Strict parsing: an invalid address, or one without a scheme, is dropped silently.
        const QUrl address(url, QUrl::StrictMode);
        if (address.isValid() && !address.isRelative())
            QDesktopServices::openUrl(address);
    }
};

}

template <>
UrlOpener& Seam<UrlOpener>::real()
{
    static DesktopUrlOpener opener;
    return opener;
}

void ShowURL(const QString& url)
{
    Seam<UrlOpener>::get().OpenURL(url);
}
