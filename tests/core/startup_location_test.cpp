// The stored main-window position: a coordinate that reads as 0 (also an
// empty text or one without a number) selects the default position for
// both; anything else is used as stored, unchecked against the screens.
#include <gtest/gtest.h>

#include "core/App.h"
#include "core/Module1.h"
#include "mainwindow/Window1.h"
#include "preferences/WindowP.h"
#include "support/AppFixture.h"

namespace {

struct LocationCase {
    const char* what;
    QString x1;
    QString x2;
    QPoint expected;
};

void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.what; }

class StartupLocationTest : public AppFixture, public ::testing::WithParamInterface<LocationCase> { };

TEST_P(StartupLocationTest, StoredTextGivesPosition)
{
    const LocationCase& c = GetParam();
    PrepareFiles({}, { c.x1, c.x2 });
    App& app = StartApp();
    ASSERT_FALSE(app.StartupFailed());
    EXPECT_EQ(QPoint(Window1::instance().Left(), Window1::instance().Top()), c.expected);
    EXPECT_EQ(QPoint(WindowP::instance().Left(), WindowP::instance().Top()), c.expected);
    EXPECT_EQ(QPoint(Module1::WindowLeft, Module1::WindowTop), c.expected);
    // Loading writes nothing back.
    EXPECT_EQ(LocationRow(), QStringList({ c.x1, c.x2 }));
}

const QPoint kDefault(734, 473);

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupLocationTest,
    ::testing::Values(
        LocationCase { "stored", "35", "80", QPoint(35, 80) },
        LocationCase { "left zero", "0", "300", kDefault },
        LocationCase { "top zero", "300", "0", kDefault },
        LocationCase { "empty", "", "300", kDefault },
        LocationCase { "not a number", "abc", "300", kDefault },
        LocationCase { "off every screen", "-200", "5000", QPoint(-200, 5000) },
        LocationCase { "fraction", "100.7", "50.2", QPoint(100, 50) },
        LocationCase { "negative fraction", "-100.7", "50", QPoint(-100, 50) },
        LocationCase { "hostile text", "'; DROP TABLE Location; --", "40", kDefault },
        LocationCase { "leading number", "120px", "40\n", QPoint(120, 40) }),
    [](const ::testing::TestParamInfo<LocationCase>& info) {
        QString name = QString::fromLatin1(info.param.what);
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        return name.toStdString();
    });

}
