// A picture dragged into Quick shot's import window from another program's
// window, as from a file manager: one whose file name is not valid UTF-8
// (byte 0xff) is refused with the import's message and nothing is stored,
// even where a file whose name has U+FFFD in that place exists; an ordinary
// one is imported.
#include "e2e/Driver.h"

#include <QFile>
#include <QImage>
#include <QUrl>
#include <fcntl.h>
#include <unistd.h>

#include "support/TestFiles.h"

using e2e::XWindow;

namespace {

class DroppedNameTest : public ProgramTest {
protected:
    static constexpr int kImportContentHeight = 230;

    QString Picture(const QString& name) const
    {
        QImage image(64, 40, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path = home.Home() + QLatin1Char('/') + name;
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    // Drags url from a window of the drag source onto the import window's
    // drop area.
    void DragOntoTheImportWindow(const QByteArray& url)
    {
        ASSERT_TRUE(desktop.Launch(QStringLiteral(QUORVANE_DRAG_SOURCE), { QString::fromLatin1(url) }));
        const std::optional<XWindow> source = desktop.WaitForWindowTitled(QStringLiteral("Drag source"));
        ASSERT_TRUE(source) << "no drag source";
        const std::optional<XWindow> import = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Untitled"));
        ASSERT_TRUE(import) << "no import window";
        // As a hand does: the drop waits until the target has answered.
        const QPoint from = source->client.center();
        const QPoint to = e2e::ContentPoint(*import, kImportContentHeight, 104, 84);
        desktop.Press(from);
        e2e::Pause(300);
        for (int i = 1; i <= 10; ++i) {
            desktop.MoveMouse(from + (to - from) * i / 10);
            e2e::Pause(50);
        }
        e2e::Pause(300);
        desktop.Release(to);
    }
};

TEST_F(DroppedNameTest, APictureWhoseNameIsNotUtf8IsRefusedWithTheImportsMessage)
{
    // Its bytes written with a raw call; beside it, the name its text
    // would give.
    QFile png(Picture(QStringLiteral("any.png")));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    const QByteArray bytes = png.readAll();
    const QByteArray raw = QFile::encodeName(home.Home()) + "/slot\xff.png";
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
    Picture(QString::fromUtf8("slot\xef\xbf\xbd.png"));

    const XWindow quick = OpenQuickShot();
    ASSERT_TRUE(OpenImportWindow());
    DragOntoTheImportWindow("file://" + raw.toPercentEncoding("/"));
    ASSERT_TRUE(DismissMessage(quorvane.Pid(), 5000)) << "no message came";
    EXPECT_EQ(QuickPictures(), 0);

    // The import window is still there, and takes an ordinary picture.
    DragOntoTheImportWindow(QUrl::fromLocalFile(Picture(QStringLiteral("ordinary 100%.png"))).toEncoded());
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Untitled")));
    EXPECT_TRUE(e2e::WaitUntil([&] { return QuickPictures() == 1; }));
    // The drag source had the focus last: Quick shot's title bar clicked.
    desktop.Click(QPoint(quick.frame.center().x(), quick.frame.top() + (quick.client.top() - quick.frame.top()) / 2));
    QuitWithCtrlQ();
}

} // namespace
