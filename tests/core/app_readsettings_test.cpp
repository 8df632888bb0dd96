// Loading the settings row into the Preferences window: each stored text and
// the state it gives its control (switch, folder, picture name, choice,
// delay, dimension rules), including texts the program never stores.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <vector>

#include "core/App.h"
#include "preferences/WindowP.h"
#include "support/AppFixture.h"

namespace {

struct LoadCase {
    int column;         // x1..x40
    QString stored;
    QString expected;   // the control's state as text (see state())
};

// The state of the control that column n fills: "on"/"off" for a check box,
// the row for a pop-up, the text for a field ("text | help tag" for a
// folder field).
QString state(int column)
{
    WindowP& w = WindowP::instance();
    auto box = [](CheckBox& b) { return QString(b.Value() ? "on" : "off"); };
    auto row = [](PopupMenu& p) { return QString::number(p.ListIndex()); };
    auto folder = [](TextField& f) { return f.Text() + " | " + f.HelpTag(); };
    switch (column) {
    case 1: return box(w.CheckBoxA2);
    case 2: return folder(w.DestFieldB1);
    case 3: return w.PictFieldB1.Text();
    case 4: return row(w.PopupMenuB1);
    case 5: return box(w.CheckBoxB1);
    case 6: return box(w.CheckBoxB2);
    case 7: return folder(w.DestFieldC1);
    case 8: return w.PictFieldC1.Text();
    case 9: return row(w.PopupMenuC1);
    case 10: return box(w.CheckBoxC1);
    case 11: return box(w.CheckBoxC2);
    case 12: return w.EditFieldC3a.Text();
    case 13: return box(w.CheckBoxC3);
    case 14: return w.DimField1a.Text();
    case 15: return w.DimField1b.Text();
    case 16: return row(w.PopupMenuC2);
    case 17: return box(w.CheckBoxC4);
    case 18: return box(w.CheckBoxB4);
    case 19: return box(w.CheckBoxC6);
    case 20: return folder(w.DestFieldD1);
    case 21: return w.PictFieldD1.Text();
    case 22: return row(w.PopupMenuD1);
    case 23: return box(w.CheckBoxD1);
    case 24: return box(w.CheckBoxD2);
    case 25: return w.EditFieldD3a.Text();
    case 26: return box(w.CheckBoxD3);
    case 27: return box(w.CheckBoxD4);
    case 28: return box(w.CheckBoxD6);
    case 29: return folder(w.DefaultFieldA1);
    case 30: return box(w.CheckBoxA3);
    }
    return QString();
}

class ReadSettingsTest : public AppFixture { };

TEST_F(ReadSettingsTest, StoredTextGivesControlState)
{
    QTemporaryDir places;
    const QString folder = places.path() + "/Shots";
    const QString file = places.path() + "/note.txt";
    const QString gone = places.path() + "/Gone";
    QDir().mkpath(folder);
    QDir().mkpath(gone);
    QFile(file).open(QIODevice::WriteOnly);
    const QString data = DataFolderPath();
    const QString dataState = data + " | " + data;
    const QString hostile = "'; DROP TABLE Prefs; --";

    const std::vector<LoadCase> cases = {
        // Switch: on only for a stored number exactly 1.
        { 1, "1", "on" }, { 1, "1.0", "on" }, { 1, "2", "off" }, { 1, "0", "off" }, { 1, "", "off" },
        { 1, "abc", "off" }, { 1, " 1", "on" }, { 1, "0x1", "off" }, { 1, "1e999", "off" },
        { 5, "1", "on" }, { 6, "1", "on" }, { 10, "1", "on" }, { 11, "1", "on" }, { 13, "1", "on" },
        { 17, "1", "on" }, { 18, "1", "on" }, { 19, "1", "on" }, { 23, "1", "on" }, { 24, "1", "on" },
        { 26, "1", "on" }, { 27, "1", "on" }, { 28, "1", "on" }, { 30, "1", "on" },
        // Folder: an existing item's path, else the data folder (text and tag).
        { 2, folder, folder + " | " + folder }, { 2, "", dataState }, { 2, "0", dataState },
        { 2, gone, dataState }, { 2, "Pictures", dataState }, { 2, file, file + " | " + file },
        { 2, folder + "/", folder + " | " + folder }, { 2, hostile, dataState },
        { 7, folder, folder + " | " + folder }, { 20, "0", dataState }, { 29, folder, folder + " | " + folder },
        // Picture name: "" and "0" give "My picture", anything else as stored.
        { 3, "", "My picture" }, { 3, "0", "My picture" }, { 3, "Holiday", "Holiday" }, { 3, hostile, hostile },
        { 3, " 0", " 0" }, { 3, "two\nlines", "two\nlines" }, { 8, "0", "My picture" }, { 21, "0", "My picture" },
        { 21, "Bob's \"best\"", "Bob's \"best\"" },
        // Choice: 1..last selects that row; 0, above last, and texts the
        // program never stores give the default row.
        { 4, "9", "9" }, { 4, "10", "7" }, { 4, "0", "7" }, { 4, "1", "1" }, { 4, "-3", "7" }, { 4, "abc", "7" },
        { 4, "3.7", "3" }, { 4, "0.5", "7" }, { 4, "1e999", "7" }, { 4, hostile, "7" },
        { 9, "6", "6" }, { 9, "7", "3" }, { 16, "4", "4" }, { 16, "5", "1" }, { 22, "2", "2" }, { 22, "", "7" },
        // Delay: below 1 gives "5"; otherwise the text as stored (no limit).
        { 12, "0.5", "5" }, { 12, "abc", "5" }, { 12, "500", "500" }, { 12, "7abc", "7abc" }, { 12, "", "5" },
        { 12, "-4", "5" }, { 25, "-1", "5" }, { 25, "30", "30" },
        // Dimension: above 0 as stored; otherwise the screen's size.
        { 14, "-3", "1920" }, { 14, "0800", "0800" }, { 14, "", "1920" }, { 14, hostile, "1920" },
        { 15, "0", "1080" }, { 15, "480", "480" },
    };

    // One start per round; a round sets each column at most once.
    std::vector<std::map<int, const LoadCase*>> rounds;
    for (const LoadCase& c : cases) {
        auto round = std::find_if(rounds.begin(), rounds.end(), [&](auto& r) { return !r.count(c.column); });
        if (round == rounds.end()) {
            rounds.emplace_back();
            round = rounds.end() - 1;
        }
        (*round)[c.column] = &c;
    }

    PrepareFiles();
    QFile::remove(gone);
    QDir(gone).removeRecursively();
    for (const auto& round : rounds) {
        {
            DatabasePtr prefs = OpenPreferences2File();
            ASSERT_TRUE(prefs);
            ASSERT_TRUE(prefs->SQLExecute("DELETE FROM Prefs"));
            ASSERT_TRUE(prefs->InsertRecord("Prefs", [&] {
                DatabaseRecord row;
                for (int n = 1; n <= 40; ++n)
                    row.SetColumn(QStringLiteral("x%1").arg(n), round.count(n) ? round.at(n)->stored : "0");
                return row;
            }()));
        }
        App& app = StartApp();
        ASSERT_FALSE(app.StartupFailed());
        for (const auto& [column, c] : round)
            EXPECT_EQ(state(column), c->expected)
                << "x" << column << " stored as \"" << c->stored.toStdString() << "\"";
        EXPECT_TRUE(dialogs.messages.isEmpty());
        StopApp();
        // Loading writes nothing: the hostile texts are still only texts.
        EXPECT_EQ(SettingsRow().size(), 40);
    }
}

// Columns x31 to x40 set no control.
TEST_F(ReadSettingsTest, SpareColumnsAndAutoSelectSetNoControl)
{
    PrepareFiles({ { 31, "3" }, { 32, "1" }, { 33, "9" }, { 40, "1" } });
    App& app = StartApp();
    EXPECT_EQ(app.MyText31, "3");
    EXPECT_EQ(app.MyText32, "1");
    WindowP& w = WindowP::instance();
    EXPECT_EQ(w.PopupMenuD2.ListCount(), 0);
    EXPECT_EQ(w.EditFieldD7.Text(), "");
    for (int n = 1; n <= 30; ++n)
        EXPECT_EQ(state(n), [&] {
            switch (n) {
            case 2: case 7: case 20: case 29: return DataFolderPath() + " | " + DataFolderPath();
            case 3: case 8: case 21: return QString("My picture");
            case 4: case 22: return QString("7");
            case 9: return QString("3");
            case 16: return QString("1");
            case 12: case 25: return QString("5");
            case 14: return QString("1920");
            case 15: return QString("1080");
            default: return QString("off");
            }
        }()) << "x" << n;
}

// On a scaled screen the dimensions are counted in the screen's own pixels,
// the pixels of a capture of it: their defaults cut the whole screen.
TEST_F(ReadSettingsTest, DimensionDefaultsAreTheScaledScreensPixels)
{
    screen.geometry = QRect(0, 0, 1093, 614);
    screen.pixels = QRect(0, 0, 1366, 768);
    PrepareFiles({ { 14, "0" }, { 15, "0" } });
    StartApp();
    EXPECT_EQ(state(14), "1366");
    EXPECT_EQ(state(15), "768");
}

// Hostile or broken stored texts: the start-up goes on with the defaults
// and ranges, and a later save stores what the controls hold, as text.
TEST_F(ReadSettingsTest, HostileRowLoadsAndIsSavedBackAsText)
{
    const QString hostile = "'; DROP TABLE Prefs; --";
    PrepareFiles({ { 3, hostile }, { 4, "'); DELETE FROM Prefs; --" }, { 8, " \"quoted\" \n" },
                   { 12, "99999999999999999999" }, { 14, "-1e308" }, { 2, "../../etc" } });
    App& app = StartApp();
    ASSERT_FALSE(app.StartupFailed());
    WindowP& w = WindowP::instance();
    EXPECT_EQ(w.PictFieldB1.Text(), hostile);
    EXPECT_EQ(w.PopupMenuB1.ListIndex(), 7);
    EXPECT_EQ(w.EditFieldC3a.Text(), "99999999999999999999");
    EXPECT_EQ(w.DimField1a.Text(), "1920");
    EXPECT_EQ(w.DestFieldB1.Text(), DataFolderPath());

    w.RecordSettings();
    const QStringList row = SettingsRow();
    ASSERT_EQ(row.size(), 40);
    EXPECT_EQ(row[2], hostile);
    EXPECT_EQ(row[3], "7");
    EXPECT_EQ(row[7], "\"quoted\"");
    EXPECT_EQ(row[1], DataFolderPath());
}

// A settings row that was lost: the defaults apply and the next save has
// a row to store into.
TEST_F(ReadSettingsTest, LostRowIsStoredAgainByTheNextSave)
{
    PrepareFiles();
    ASSERT_TRUE(OpenPreferences2File()->SQLExecute("DELETE FROM Prefs"));
    StartApp();
    WindowP& w = WindowP::instance();
    w.PictFieldB1.SetText("Saved");
    w.RecordSettings();
    RecordSetPtr rows = OpenPreferences2File()->SQLSelect("SELECT x3 FROM Prefs");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->RecordCount(), 1);
    EXPECT_EQ(rows->IdxField(1)->StringValue(), "Saved");
}

}
