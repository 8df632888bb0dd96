/*
 * Checks the wrappers that run numbered desktop scripts, using a fake desktop that records each
 * run's number and parameters and returns preset result text. Each wrapper must run its own
 * script, pass its arguments in order as text or integer parameters, and hand back the script's
 * result text.
 */
#include <QVariant>
#include <gtest/gtest.h>

#include "core/ScriptWrappers.h"
#include "support/FakeDesktop.h"

namespace {

TEST(ScriptWrappers, EachWrapperRunsItsOwnScript)
{
    FakeDesktop desktop;
    MeOut();
    QuickPict0({});
    QuickPict1({ QString("/p/a.png") });
    Tlucent0({});
    Tlucent1({});
    TlucentX({});
    // Called in this order, the six wrappers give the consecutive numbers 170 to 175.
    EXPECT_EQ(desktop.scripts.numbers(), QList<int>({ 170, 171, 172, 173, 174, 175 }));
}

TEST(ScriptWrappers, AnEmptyListRunsTheScriptDirectly)
{
    FakeDesktop desktop;
    // An explicitly empty list still runs the script once, with no parameters.
    Tlucent1(QVariantList {});
    ASSERT_EQ(desktop.scripts.runs.size(), 1);
    EXPECT_TRUE(desktop.scripts.runs[0].params.isEmpty());
}

TEST(ScriptWrappers, ArgumentsPassWithTheirTypesInOrder)
{
    const struct {
        QVariantList args;
        QList<ScriptParam> expected;
    } cases[] = {
        { { QString("/Users/u/My \"pics\"/it's $(x).png") }, { ScriptParam::Text("/Users/u/My \"pics\"/it's $(x).png") } },
        { { QString("123") }, { ScriptParam::Text("123") } },
        { { 5 }, { ScriptParam::Integer(5) } },
        { { -7 }, { ScriptParam::Integer(-7) } },
        { { true, 1.5 }, { ScriptParam::Text("True"), ScriptParam::Text("1.5") } },
        { { false }, { ScriptParam::Text("False") } },
        { { qint64(5) }, { ScriptParam::Text("5") } },
        { { QString("a"), 2, QString("") }, { ScriptParam::Text("a"), ScriptParam::Integer(2), ScriptParam::Text("") } },
    };
    for (const auto& c : cases) {
        // A fresh fake per case makes runs[0] this case's only run.
        FakeDesktop desktop;
        QuickPict1(c.args);
        ASSERT_EQ(desktop.scripts.runs.size(), 1);
        EXPECT_EQ(desktop.scripts.runs[0].number, 172);
        EXPECT_TRUE(desktop.scripts.runs[0].params == c.expected)
            << QVariant(c.args).toStringList().join(',').toStdString();
    }
}

TEST(ScriptWrappers, FunctionsReturnTheScriptsText)
{
    FakeDesktop desktop;
    desktop.scripts.results[171] = "alias /home/u/Pictures/sky.jpg";
    desktop.scripts.results[175] = " true ";
    EXPECT_EQ(QuickPict0(), "alias /home/u/Pictures/sky.jpg");
    // The result comes back untrimmed, surrounding spaces included.
    EXPECT_EQ(TlucentX(), " true ");
    desktop.scripts.results.clear();
    // A script with no preset result gives an empty string.
    EXPECT_EQ(QuickPict0(), "");
}

}
