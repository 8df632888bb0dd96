// The settings row writer and the switch and choice mirrors.
#include <gtest/gtest.h>

#include "PrefsFixture.h"
#include "framework/Text.h"

namespace {

class RecordSettingsTest : public PrefsTest { };

// The field each of x1 to x31 is written from.
TextField& columnField(WindowP& w, int n)
{
    // Element n-1 is the field written to column xn, so the order must follow the row's column
    // order. For example, n = 3 gives PictFieldB1, which is why expected[2] is replaced below.
    TextField* const fields[31] = {
        &w.EditFieldA2, &w.DestFieldB1, &w.PictFieldB1, &w.EditFieldB1, &w.EditFieldB2, &w.EditFieldB3,
        &w.DestFieldC1, &w.PictFieldC1, &w.EditFieldC10, &w.EditFieldC2, &w.EditFieldC3, &w.EditFieldC3a,
        &w.EditFieldC4, &w.DimField1a, &w.DimField1b, &w.EditFieldC11, &w.EditFieldC5, &w.EditFieldB4,
        &w.EditFieldC6, &w.DestFieldD1, &w.PictFieldD1, &w.EditFieldD1, &w.EditFieldD2, &w.EditFieldD3,
        &w.EditFieldD3a, &w.EditFieldD4, &w.EditFieldD5, &w.EditFieldD6, &w.DefaultFieldA1, &w.EditFieldA3,
        &w.EditFieldD7,
    };
    // n must be 1 to 31; any other value reads outside the array.
    return *fields[n - 1];
}

// RecordSettings must trim each field, keep quotes and SQL syntax as plain text, and clear x32 to
// x40 even when they hold values.
TEST_F(RecordSettingsTest, WritesX1ToX31TrimmedAndX32ToX40Empty)
{
    // Spare columns hold something before the write.
    ASSERT_TRUE(app().myDB1->SQLExecute(QStringLiteral("UPDATE Prefs SET x32='a', x35='b', x40='c'")));
    WindowP& w = prefs();
    QStringList expected;
    for (int n = 1; n <= 31; ++n) {
        // Each value is padded with a space and a tab before it and a space and a newline after
        // it. For n = 5 the field holds " \tvalue 5 \n" and the row must read "value 5".
        columnField(w, n).SetText(QStringLiteral(" \tvalue ") + Str(n) + QStringLiteral(" \n"));
        expected << QStringLiteral("value ") + Str(n);
    }
    // Text that must reach the row as text, never as SQL.
    const QString hostile = QStringLiteral("'; DROP TABLE Prefs; -- \"quoted\"\nsecond line");
    // This is set after the loop, so it replaces the padded text for x3. It has no surrounding
    // whitespace, so trimming must leave it unchanged.
    w.PictFieldB1.SetText(hostile);
    expected[2] = hostile;
    // x32, x35 and x40 held 'a', 'b' and 'c' before the write; the write must leave all nine spare
    // columns empty, which makes 40 expected entries.
    for (int n = 32; n <= 40; ++n)
        expected << QString();

    w.RecordSettings();

    // A successful write shows no message.
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(SettingsRow(), expected);
}

// Pushing Close writes the row from what start-up loaded into the fields, so every value checked
// here is a default.
TEST_F(RecordSettingsTest, FirstCloseAfterAFreshStartStoresTheLoadedDefaults)
{
    prefs().Show();
    prefs().CloseButton1.Push();

    const QStringList row = SettingsRow();
    ASSERT_EQ(row.size(), 40);
    const QString dataFolder = DataFolderPath();
    for (int n : { 2, 7, 20, 29 })
        EXPECT_EQ(row[n - 1], dataFolder) << "x" << n;
    for (int n : { 3, 8, 21 })
        EXPECT_EQ(row[n - 1], "My picture") << "x" << n;
    // row is zero-based. row[3] is x4 (EditFieldB1, 7), row[8] is x9 (EditFieldC10, 3), row[15] is
    // x16 (EditFieldC11, 1) and row[21] is x22 (EditFieldD1, 7).
    EXPECT_EQ(row[3], "7");
    EXPECT_EQ(row[8], "3");
    EXPECT_EQ(row[15], "1");
    EXPECT_EQ(row[21], "7");
    // row[11] is x12 (EditFieldC3a) and row[24] is x25 (EditFieldD3a); both default to 5.
    EXPECT_EQ(row[11], "5");
    EXPECT_EQ(row[24], "5");
    // x14 and x15 come from DimField1a and DimField1b, which default to the screen's width and
    // height.
    EXPECT_EQ(row[13], Str(screen.geometry.width()));
    EXPECT_EQ(row[14], Str(screen.geometry.height()));
    for (int n = 32; n <= 40; ++n)
        EXPECT_EQ(row[n - 1], "") << "x" << n;
}

TEST_F(RecordSettingsTest, AMissingTableIsReportedAndNothingIsWritten)
{
    // After the rename, the write to Prefs fails. Kept still holding its x3 of "My picture" shows
    // that nothing reached the row.
    ASSERT_TRUE(app().myDB1->SQLExecute(QStringLiteral("ALTER TABLE Prefs RENAME TO Kept")));
    prefs().PictFieldB1.SetText(QStringLiteral("changed"));

    prefs().RecordSettings();

    EXPECT_EQ(dialogs.messages, QStringList { "An error has occured" });
    const QStringList kept = FirstRow(app().myDB1, QStringLiteral("SELECT x3 FROM Kept"));
    EXPECT_EQ(kept, QStringList { "My picture" });
}

// With the row deleted, an update would change no rows; RecordSettings must report that as an
// error, not treat it as done.
TEST_F(RecordSettingsTest, ARowThatCannotBeWrittenIsReportedNotPassedOver)
{
    ASSERT_TRUE(app().myDB1->SQLExecute(QStringLiteral("DELETE FROM Prefs")));

    prefs().RecordSettings();

    EXPECT_EQ(dialogs.messages, QStringList { "An error has occured" });
    // No row is inserted in place of the missing one.
    EXPECT_TRUE(FirstRow(app().myDB1, QStringLiteral("SELECT x1 FROM Prefs")).isEmpty());
}

// Check boxes and their mirrors.
struct SwitchMirror {
    // Control names, looked up with ControlNamed at run time.
    const char* box;
    const char* mirror;
};

class SwitchMirrorTest : public PrefsTest, public ::testing::WithParamInterface<SwitchMirror> { };

TEST_P(SwitchMirrorTest, FollowsCodeChangesOfTheCheckBox)
{
    WindowP& w = prefs();
    // dynamic_cast gives null when no control has that name or when the control is of another
    // kind; the asserts below catch both cases.
    auto* box = dynamic_cast<CheckBox*>(w.ControlNamed(QString::fromLatin1(GetParam().box)));
    auto* mirror = dynamic_cast<TextField*>(w.ControlNamed(QString::fromLatin1(GetParam().mirror)));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(mirror, nullptr);
    // Mirrors are hidden fields holding the "1" or "0" text that goes into the row.
    EXPECT_FALSE(mirror->Visible());

    // Setting the value from code, not by a click, must still update the mirror. Switching back to
    // true checks that it follows every change, not only the first.
    box->SetValue(true);
    EXPECT_EQ(mirror->Text(), "1");
    box->SetValue(false);
    EXPECT_EQ(mirror->Text(), "0");
    box->SetValue(true);
    EXPECT_EQ(mirror->Text(), "1");
}

// Each mirror here is also one of columnField's fields, so a check box's state reaches its column
// through its mirror.
INSTANTIATE_TEST_SUITE_P(All, SwitchMirrorTest,
                         ::testing::Values(SwitchMirror { "CheckBoxA2", "EditFieldA2" },
                                           SwitchMirror { "CheckBoxB1", "EditFieldB2" },
                                           SwitchMirror { "CheckBoxB2", "EditFieldB3" },
                                           SwitchMirror { "CheckBoxC1", "EditFieldC2" },
                                           SwitchMirror { "CheckBoxC2", "EditFieldC3" },
                                           SwitchMirror { "CheckBoxC3", "EditFieldC4" },
                                           SwitchMirror { "CheckBoxC4", "EditFieldC5" },
                                           SwitchMirror { "CheckBoxB4", "EditFieldB4" },
                                           SwitchMirror { "CheckBoxC6", "EditFieldC6" },
                                           SwitchMirror { "CheckBoxD1", "EditFieldD2" },
                                           SwitchMirror { "CheckBoxD2", "EditFieldD3" },
                                           SwitchMirror { "CheckBoxD3", "EditFieldD4" },
                                           SwitchMirror { "CheckBoxD4", "EditFieldD5" },
                                           SwitchMirror { "CheckBoxD6", "EditFieldD6" },
                                           SwitchMirror { "CheckBoxA3", "EditFieldA3" }));

class ChoiceMirrorTest : public PrefsTest { };

TEST_F(ChoiceMirrorTest, FollowCodeChangesOfThePopups)
{
    WindowP& w = prefs();
    // As loaded from a row as created: the defaults.
    EXPECT_EQ(w.EditFieldB1.Text(), "7");
    EXPECT_EQ(w.EditFieldC10.Text(), "3");
    EXPECT_EQ(w.EditFieldC11.Text(), "1");
    EXPECT_EQ(w.EditFieldD1.Text(), "7");
    // EditFieldD7 is empty because PopupMenuD2 starts with no rows to select.
    EXPECT_EQ(w.EditFieldD7.Text(), "");

    const struct {
        PopupMenu& popup;
        TextField& mirror;
        // The highest list index of the pop-up, so ListCount must be last + 1.
        int last;
    } choices[] = { { w.PopupMenuB1, w.EditFieldB1, 9 }, { w.PopupMenuC1, w.EditFieldC10, 6 },
                    { w.PopupMenuC2, w.EditFieldC11, 4 }, { w.PopupMenuD1, w.EditFieldD1, 9 } };
    for (const auto& c : choices) {
        EXPECT_EQ(c.popup.ListCount(), c.last + 1);
        c.popup.SetListIndex(c.last);
        // The mirror holds the selected index as text; for example, index 9 gives "9".
        EXPECT_EQ(c.mirror.Text(), Str(c.last));
        c.popup.SetListIndex(0);
        EXPECT_EQ(c.mirror.Text(), "0");
    }
}

TEST_F(ChoiceMirrorTest, AutoSelectReachesItsMirrorAndTheApplicationAtOnce)
{
    WindowP& w = prefs();
    // The pop-up has no rows at start, so three are added here to have something to select.
    EXPECT_EQ(w.PopupMenuD2.ListCount(), 0);
    for (const char* row : { "Off", "one.png", "two.png" })
        w.PopupMenuD2.AddRow(QString::fromLatin1(row));
    EXPECT_EQ(w.EditFieldD7.Text(), "");

    // Selecting index 2 updates both the mirror and App::MyText31 at once, without any write of
    // the row.
    w.PopupMenuD2.SetListIndex(2);
    EXPECT_EQ(w.EditFieldD7.Text(), "2");
    EXPECT_EQ(app().MyText31, "2");

    w.PopupMenuD2.SetListIndex(0);
    EXPECT_EQ(w.EditFieldD7.Text(), "0");
    EXPECT_EQ(app().MyText31, "0");
}

}
