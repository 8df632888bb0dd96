/*
 * Pins down how Val, RealToInteger and Str behave, through parameterized and plain gtest cases.
 * Val reads only a leading decimal number: hex, infinities, NaN, a leading newline and non-ASCII
 * digits all give 0, and overflow saturates to DBL_MAX. RealToInteger truncates toward zero and
 * clamps to the int range, with NaN giving 0.
 */
#include <QLocale>
#include <cfloat>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>

#include "framework/Text.h"

namespace {

struct ValCase {
    const char* text;
    double expected;
};

class ValTest : public ::testing::TestWithParam<ValCase> { };

TEST_P(ValTest, ReadsTheLeadingDecimalNumber)
{
    EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(GetParam().text)), GetParam().expected) << GetParam().text;
}

// Tabs and spaces are skipped but a newline is not; a comma ends the number, so "1,5" gives 1, and
// a dangling exponent as in "1e" is dropped.
INSTANTIATE_TEST_SUITE_P(Texts, ValTest,
                         ::testing::Values(ValCase { "", 0 }, ValCase { "12abc", 12 }, ValCase { "  -3.5", -3.5 },
                                           ValCase { "1e3", 1000 }, ValCase { "0x1F", 0 }, ValCase { "inf", 0 },
                                           ValCase { "nan", 0 }, ValCase { "-inf", 0 }, ValCase { "1,5", 1 },
                                           ValCase { "1.0", 1 }, ValCase { "\t+7", 7 }, ValCase { ".5", 0.5 },
                                           ValCase { "5.", 5 }, ValCase { "1e", 1 }, ValCase { "2e+2x", 200 },
                                           ValCase { "3E-1", 0.3 }, ValCase { "-", 0 }, ValCase { ".", 0 },
                                           ValCase { "abc12", 0 }, ValCase { "0480", 480 },
                                           ValCase { "\n12", 0 }, ValCase { "１２", 0 }));

TEST(Val, BeyondTheRangeOfADoubleGivesTheLargestFiniteValue)
{
    EXPECT_EQ(Val("1e999"), DBL_MAX);
    EXPECT_EQ(Val("-1e999"), -DBL_MAX);
    EXPECT_EQ(Val("1e-999"), 0.0);
}

TEST(Val, IgnoresTheLocale)
{
    // The default locale is saved and restored so that the German default, which writes a decimal
    // comma, does not leak into other tests.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_DOUBLE_EQ(Val("2.5"), 2.5);
    EXPECT_DOUBLE_EQ(Val("2,5"), 2.0);
    QLocale::setDefault(saved);
}

struct IntCase {
    double value;
    int expected;
};

class RealToIntegerTest : public ::testing::TestWithParam<IntCase> { };

TEST_P(RealToIntegerTest, TruncatesTowardZeroAndClamps)
{
    EXPECT_EQ(RealToInteger(GetParam().value), GetParam().expected) << GetParam().value;
}

// Out-of-range values clamp, so 2147483647.9 truncates to INT_MAX, and the infinities go to the
// nearest bound.
INSTANTIATE_TEST_SUITE_P(Values, RealToIntegerTest,
                         ::testing::Values(IntCase { 477.5, 477 }, IntCase { -2.5, -2 }, IntCase { 0.999, 0 },
                                           IntCase { -0.999, 0 }, IntCase { 3e9, INT_MAX }, IntCase { -3e9, INT_MIN },
                                           IntCase { 2147483647.9, INT_MAX }, IntCase { -2147483648.9, INT_MIN },
                                           IntCase { HUGE_VAL, INT_MAX }, IntCase { -HUGE_VAL, INT_MIN },
                                           IntCase { NAN, 0 }));

TEST(Str, WritesPlainDecimal)
{
    EXPECT_EQ(Str(0), "0");
    EXPECT_EQ(Str(480), "480");
    EXPECT_EQ(Str(-12), "-12");
    EXPECT_EQ(Str(INT_MIN), "-2147483648");
    EXPECT_EQ(EndOfLine, "\n");
}

}
