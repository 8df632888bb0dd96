#include "capture/AutoNumber.h"

#include "capture/FileNames.h"

namespace {
constexpr int kLastNumber = 1000000;
}

QString NumberedName(const QString& base, int n, const QString& extension)
{
    return base + u'_' + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')) + u'.' + extension;
}

FolderItemPtr FirstFreeNumberedFile(const FolderItemPtr& chosen, const QString& base)
{
    const FolderItemPtr folder = chosen ? chosen->Parent() : nullptr;
    if (!folder)
        return nullptr;
    const QString extension = GetExtension(chosen);
    FolderItemPtr candidate;
    for (int n = 1; n <= kLastNumber; ++n) {
        candidate = folder->Child(NumberedName(base, n, extension));
        if (!candidate || !candidate->Exists())
            return candidate;
        // The program runs no background tasks, so there is nothing to
        // yield to between two candidates; running the event loop here
        // would let timers and clicks into the middle of a capture.
    }
    return candidate;
}

FolderItemPtr CaptureTarget(const FolderItemPtr& chosen, const QString& base, bool autoNumber)
{
    if (autoNumber && chosen && chosen->Exists())
        return FirstFreeNumberedFile(chosen, base);
    return chosen;
}
