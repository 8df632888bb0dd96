// The main window's stored place after the screens changed (a second
// monitor gone, a smaller screen): on one 1366 x 768 screen a place that
// would leave the window partly or wholly off the screen is moved the least
// that brings the whole window on; a place that fits is used as stored.
// What is stored stays until the quit stores the place the window has.
#include "e2e/Driver.h"

using e2e::ContentPoint;
using e2e::XWindow;

namespace {

struct PlaceCase {
    const char* name;
    const char* left;
    const char* top;
    // Where the content area's top-left comes to stand; a coordinate of -1:
    // moved so that the frame ends at the screen's edge that way.
    QPoint placed;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class StoredPlaceE2e : public ProgramTest, public ::testing::WithParamInterface<PlaceCase> {
protected:
    StoredPlaceE2e() : ProgramTest(QStringLiteral("1366x768x24")) { }
};

TEST_P(StoredPlaceE2e, TheMainWindowOpensWhollyOnTheScreen)
{
    const PlaceCase& c = GetParam();
    const QRect screen(0, 0, 1366, 768);
    StartMain();
    QuitWithCtrlQ();
    const QStringList stored { QString::fromLatin1(c.left), QString::fromLatin1(c.top) };
    StoreMainWindowPlace(stored.at(0), stored.at(1));

    const XWindow main = StartMain();
    EXPECT_EQ(main.client.width(), kMainWidth) << "not the main window";
    EXPECT_TRUE(screen.contains(main.frame)) << "frame at " << main.frame.x() << "," << main.frame.y();
    const QPoint content = ContentPoint(main, kMainContentHeight, 0, 0);
    EXPECT_EQ(content.x(), c.placed.x() < 0 ? content.x() : c.placed.x());
    EXPECT_EQ(content.y(), c.placed.y() < 0 ? content.y() : c.placed.y());
    if (c.placed.x() < 0) {
        EXPECT_EQ(main.frame.right(), screen.right());
    }
    if (c.placed.y() < 0) {
        EXPECT_EQ(main.frame.bottom(), screen.bottom());
    }
    // The start keeps what is stored; the quit stores where the window stands.
    EXPECT_EQ(StoredMainWindowPlace(), stored);
    QuitWithCtrlQ();
    EXPECT_EQ(StoredMainWindowPlace(), QStringList({ QString::number(content.x()), QString::number(content.y()) }));
}

INSTANTIATE_TEST_SUITE_P(Places, StoredPlaceE2e,
    ::testing::Values(PlaceCase { "Fits", "300", "200", QPoint(300, 200) },
                      PlaceCase { "OnAMonitorToTheRightThatIsGone", "2200", "300", QPoint(-1, 300) },
                      PlaceCase { "NearTheRightEdgeOfALargerScreen", "1850", "900", QPoint(-1, -1) },
                      PlaceCase { "HalfOffTheBottom", "400", "690", QPoint(400, -1) }),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

} // namespace
