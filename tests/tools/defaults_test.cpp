/*
 * Drives the bundled defaults tool as a separate process and checks its exit status, its standard
 * output and error, and the property-list file it leaves under XDG_CONFIG_HOME. Each run goes
 * through defaults(), which waits for the tool to end and packs the results into an Outcome.
 * DefaultsTest gives each test its own domain, named after the test, and deletes that domain's
 * file first, so file() starts out absent. Exit 0 means success, 1 a missing key or a file that
 * cannot be read or written, and 2 a usage error.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

namespace {

struct Outcome {
    // Stays -1 unless the tool ends normally, so a crash fails every exit-code check, none of
    // which expects -1.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Outcome defaults(const QStringList& arguments)
{
    QProcess process;
    process.start(TestEnvironment::bundleDir() + "/Resources/Tools/defaults", arguments);
    // A timeout of -1 means no limit, so a tool that hangs also hangs the test.
    process.waitForFinished(-1);
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
             process.readAllStandardOutput(), process.readAllStandardError() };
}

// The folder a bare domain name is mapped into. It is empty when the variable is unset.
QString preferences() { return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")); }

QByteArray contents(const QString& path)
{
    QFile file(path);
    // "<missing>" lets a before-and-after comparison tell a deleted file from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class DefaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // For example, the test WriteByPathIsReadByName gets the domain
        // com.quorvane.test.WriteByPathIsReadByName.
        m_domain = QStringLiteral("com.quorvane.test.%1").arg(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Keeps any '/' in a test name from turning the domain into a path.
        m_domain.replace('/', '-');
        // Removes a file left by an earlier run, so the test starts with no file.
        QFile::remove(file());
    }
    QString file() const { return preferences() + "/" + m_domain + ".plist"; }
    QString m_domain;
};

TEST_F(DefaultsTest, WriteByNameReadsBackByPathOfTheSameDomain)
{
    ASSERT_EQ(defaults({ "write", m_domain, "location", "/home/u/Pictures" }).exitCode, 0);
    ASSERT_EQ(defaults({ "write", m_domain, "type", "png" }).exitCode, 0);
    EXPECT_TRUE(QFile::exists(file()));

    // There are four spellings: the full path with and without .plist, and the bare name with and
    // without it. All four must reach the one file written above.
    for (const QString& domain : { preferences() + "/" + m_domain, preferences() + "/" + m_domain + ".plist",
                                   m_domain, m_domain + ".plist" }) {
        const Outcome location = defaults({ "read", domain, "location" });
        EXPECT_EQ(location.exitCode, 0) << domain.toStdString();
        EXPECT_EQ(location.out, "/home/u/Pictures\n") << domain.toStdString();
        EXPECT_EQ(defaults({ "read", domain, "type" }).out, "png\n") << domain.toStdString();
    }
}

TEST_F(DefaultsTest, WriteByPathIsReadByName)
{
    ASSERT_EQ(defaults({ "write", preferences() + "/" + m_domain, "type", "tiff" }).exitCode, 0);
    EXPECT_EQ(defaults({ "read", m_domain, "type" }).out, "tiff\n");
}

TEST_F(DefaultsTest, MissingKeyPrintsNothingAndOneLineOfError)
{
    // Runs twice, first with no file and then with a file that lacks the key. Both runs must exit
    // 1 and print exactly one error line.
    for (bool fileExists : { false, true }) {
        if (fileExists) {
            ASSERT_EQ(defaults({ "write", m_domain, "type", "png" }).exitCode, 0);
        }
        const Outcome missing = defaults({ "read", preferences() + "/" + m_domain, "location" });
        EXPECT_EQ(missing.exitCode, 1);
        EXPECT_EQ(missing.out, "");
        EXPECT_EQ(missing.err.count('\n'), 1) << missing.err.constData();
        EXPECT_TRUE(missing.err.endsWith('\n'));
    }
}

TEST_F(DefaultsTest, UsageErrorsLeaveTheFileUntouched)
{
    ASSERT_EQ(defaults({ "write", m_domain, "location", "/kept" }).exitCode, 0);
    const QByteArray before = contents(file());
    // The lists have a wrong argument count, an unknown verb, or an empty, folder-like or ".."
    // domain. Each must exit 2, print nothing to standard output and leave the file byte for byte
    // as it was.
    const QList<QStringList> wrong {
        { "write", m_domain, "location" },
        { "write", m_domain, "location", "/new", "extra" },
        { "write", m_domain, "location", "/new", "" },
        { "write", m_domain },
        { "read", m_domain },
        { "read", m_domain, "location", "extra" },
        { "delete", m_domain, "location" },
        { "write", "", "location", "/new" },
        { "write", preferences() + "/", "location", "/new" },
        { "write", "..", "location", "/new" },
        {},
    };
    for (const QStringList& arguments : wrong) {
        const Outcome outcome = defaults(arguments);
        EXPECT_EQ(outcome.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_EQ(outcome.out, "") << arguments.join(' ').toStdString();
        EXPECT_FALSE(outcome.err.isEmpty());
        EXPECT_EQ(contents(file()), before) << arguments.join(' ').toStdString();
    }
    // The key written first is still readable after all the refused calls.
    EXPECT_EQ(defaults({ "read", m_domain, "location" }).out, "/kept\n");
}

TEST_F(DefaultsTest, HostileValuesAreStoredExactly)
{
    // The values hold quotes, shell syntax, option-like text, line ends, XML markup, non-ASCII
    // text and control characters. Each must read back exactly, with a single newline added.
    const QStringList values {
        "/home/u/it's a \"folder\"",
        "$(touch pwned) `touch pwned2` ; rm -rf x",
        "-n",
        "--help",
        "",
        "two\nlines",
        "ends with a line end\n",
        "carriage\rreturn\r\n",
        "  blanks around  ",
        "<string>&amp;</string> ]]> <!-- -->",
        "tab\there",
        QString::fromUtf8("\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac \xe2\x9c\x93"),
        QString("control") + QChar(1) + QChar(0x1b) + "[0m",
    };
    int n = 0;
    for (const QString& value : values) {
        const QString key = QStringLiteral("key%1").arg(n++);
        ASSERT_EQ(defaults({ "write", m_domain, key, value }).exitCode, 0) << value.toStdString();
    }
    n = 0;
    for (const QString& value : values) {
        const QString key = QStringLiteral("key%1").arg(n++);
        const Outcome read = defaults({ "read", preferences() + "/" + m_domain, key });
        EXPECT_EQ(read.exitCode, 0);
        EXPECT_EQ(read.out, value.toUtf8() + "\n") << value.toStdString();
    }
    // The shell substitutions in a value must never run, so no "pwned" file may appear in the
    // working folder or the preferences folder.
    EXPECT_FALSE(QFile::exists("pwned"));
    EXPECT_FALSE(QFile::exists(preferences() + "/pwned"));
}

TEST_F(DefaultsTest, WriteReplacesOneKeyAndKeepsTheOthers)
{
    ASSERT_EQ(defaults({ "write", m_domain, "location", "/one" }).exitCode, 0);
    ASSERT_EQ(defaults({ "write", m_domain, "type", "png" }).exitCode, 0);
    ASSERT_EQ(defaults({ "write", m_domain, "location", "/two" }).exitCode, 0);
    EXPECT_EQ(defaults({ "read", m_domain, "location" }).out, "/two\n");
    EXPECT_EQ(defaults({ "read", m_domain, "type" }).out, "png\n");
    // Rewriting a key replaces its entry rather than adding a second one.
    EXPECT_EQ(contents(file()).count("<key>location</key>"), 1);
}

TEST_F(DefaultsTest, UnreadableOrForeignFileIsNeverOverwritten)
{
    // The cases are plain text, a dictionary holding an array, and a document cut off midway. A
    // write must exit 1 and leave these bytes unchanged.
    const QList<QByteArray> foreign {
        "this is not a property list",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><array><string>x</string></array></dict></plist>",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><string>cut",
    };
    for (const QByteArray& bytes : foreign) {
        QFile out(file());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        const Outcome write = defaults({ "write", m_domain, "location", "/new" });
        EXPECT_EQ(write.exitCode, 1) << bytes.constData();
        EXPECT_EQ(contents(file()), bytes);
        // A read of key "a" prints nothing, even though the second document holds that key.
        EXPECT_EQ(defaults({ "read", m_domain, "a" }).out, "");
    }
}

TEST_F(DefaultsTest, UnwritableFolderFailsAndCreatesNothing)
{
    const QString folder = TestEnvironment::root() + "/locked";
    ASSERT_TRUE(QDir().mkpath(folder));
    // The owner can list and enter the folder but not write to it.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // If the probe can still write (rights that override modes), the check proves nothing, so the
    // test is skipped.
    if (QFile(folder + "/probe").open(QIODevice::WriteOnly)) {
        QFile::remove(folder + "/probe");
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    }
    const Outcome write = defaults({ "write", folder + "/com.x", "location", "/new" });
    EXPECT_EQ(write.exitCode, 1);
    EXPECT_FALSE(write.err.isEmpty());
    // A failed write must leave no file, not even a hidden temporary one.
    EXPECT_EQ(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList {});
    // Gives write permission back so the test root can be removed afterwards.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Writers running at once each keep their key: none works from a copy of
// the file another is replacing.
TEST_F(DefaultsTest, ParallelWritersKeepEveryKey)
{
    // All 24 writers are started before any is waited on, so they run at the same time. Each
    // writes a different key.
    constexpr int kWriters = 24;
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int i = 0; i < kWriters; ++i) {
        writers.push_back(std::make_unique<QProcess>());
        writers.back()->start(TestEnvironment::bundleDir() + "/Resources/Tools/defaults",
                              { "write", m_domain, QStringLiteral("key%1").arg(i), QStringLiteral("value %1").arg(i) });
    }
    for (auto& writer : writers) {
        // Allows up to 60 seconds for each writer.
        ASSERT_TRUE(writer->waitForFinished(60000));
        EXPECT_EQ(writer->exitCode(), 0) << writer->readAllStandardError().constData();
    }
    // Every key must survive, which shows no writer replaced the file with a copy that lacked
    // another writer's key.
    for (int i = 0; i < kWriters; ++i)
        EXPECT_EQ(defaults({ "read", m_domain, QStringLiteral("key%1").arg(i) }).out, QStringLiteral("value %1\n").arg(i).toUtf8());
}

// Declared entities are refused (an external one would pull another
// file's text into a value) with the read-error status, and the file is
// never written over; a plain document type is fine.
TEST_F(DefaultsTest, AFileDeclaringEntitiesIsRefused)
{
    const QString secret = TestEnvironment::root() + "/secret.txt";
    WriteTestFile(secret, "secret text");
    // The three cases are an external entity, an internal entity and an external DTD. For each, a
    // read must exit 1 with one error line, and a write must exit 1 and leave the bytes untouched.
    const QList<QByteArray> refused {
        "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [ <!ENTITY x SYSTEM \"file://" + secret.toUtf8() + "\"> ]>\n"
        "<plist version=\"1.0\"><dict><key>a</key><string>&x;</string></dict></plist>\n",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [ <!ENTITY x \"inner\"> ]>\n"
        "<plist version=\"1.0\"><dict><key>a</key><string>&x;</string></dict></plist>\n",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE plist SYSTEM \"file://" + secret.toUtf8() + "\">\n"
        "<plist version=\"1.0\"><dict><key>a</key><string>&x;</string></dict></plist>\n",
    };
    for (const QByteArray& bytes : refused) {
        SCOPED_TRACE(bytes.constData());
        WriteTestFile(file(), bytes);
        const Outcome read = defaults({ "read", m_domain, "a" });
        EXPECT_EQ(read.exitCode, 1);
        EXPECT_EQ(read.out, "");
        EXPECT_EQ(read.err.count('\n'), 1) << read.err.constData();
        EXPECT_EQ(defaults({ "write", m_domain, "a", "new" }).exitCode, 1);
        EXPECT_EQ(contents(file()), bytes);
    }

    // A standard public DOCTYPE with no internal subset is accepted, and &amp; is decoded as
    // usual.
    WriteTestFile(file(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                          "<plist version=\"1.0\"><dict><key>a</key><string>plain &amp; simple</string></dict></plist>\n");
    EXPECT_EQ(defaults({ "read", m_domain, "a" }).out, "plain & simple\n");
}

TEST(Defaults, HelpDescribesTheDomainMapping)
{
    // Help exits 0 and must name both the environment variable and the .plist suffix used to map a
    // domain to a file.
    const Outcome help = defaults({ "--help" });
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("XDG_CONFIG_HOME"));
    EXPECT_TRUE(help.out.contains(".plist"));
}

}
