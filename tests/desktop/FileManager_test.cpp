// Revealing a file without a session bus: no D-Bus call, the file's folder
// is opened instead.
#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

#include "desktop/FileManager.h"
#include "desktop/SessionBus.h"
#include "support/EnvGuard.h"

namespace {

// Stands in for the desktop's handler of file URLs, keeping each URL Qt's desktop services pass to
// it so the test can see what the reveal opened.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

TEST(FileManagerTest, WithoutASessionBusTheRevealOpensTheFilesFolder)
{
    EnvGuard guard { "DBUS_SESSION_BUS_ADDRESS" };
    qputenv("DBUS_SESSION_BUS_ADDRESS", SessionBus::DisabledAddress);
    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    Reveal(QStringLiteral("/tmp/pictures/My picture.png"));
    // The handler is unset before the assertions, because a failing ASSERT returns early and would
    // leave Qt holding a handler that points at the destroyed recorder.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls.front(), QUrl::fromLocalFile(QStringLiteral("/tmp/pictures")));
}

} // namespace

#include "FileManager_test.moc"
