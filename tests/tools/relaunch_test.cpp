#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/TestEnvironment.h"

namespace {

// A bundle of its own in a temporary folder: Resources/Relaunch.app (the
// helper as built) and bin/quorvane (a copy of sleep, a harmless stand-in
// for the program). The helper starts a recorder script instead of the
// program; the recorder notes whether the watched process had ended.
class RelaunchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        root = m_dir.filePath("bundle");
        ASSERT_TRUE(QDir().mkpath(root + "/bin"));
        ASSERT_TRUE(QDir().mkpath(root + "/Resources"));
        ASSERT_TRUE(QFile::copy(TestEnvironment::bundleDir() + "/Resources/Relaunch.app", helper()));
        ASSERT_TRUE(QFile::copy("/bin/sleep", program()));
        QFile::setPermissions(program(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);

        QFile script(recorder());
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "state=$(sed 's/.*) //' /proc/\"$WATCHED_PID\"/stat 2>/dev/null | cut -c1)\n"
                     "case $state in ''|Z|X) verdict=ended ;; *) verdict=running ;; esac\n"
                     "printf '%s %s %s\\n' \"$verdict\" \"$#\" \"${QUORVANE_RELAUNCH_PID:-unset}\" > \"$RECORD\"\n");
        script.close();
        QFile::setPermissions(recorder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }

    void TearDown() override
    {
        for (QProcess* p : { &m_helper, &m_old }) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        }
    }

    QString helper() const { return root + "/Resources/Relaunch.app"; }
    QString program() const { return root + "/bin/quorvane"; }
    QString recorder() const { return m_dir.filePath("recorder"); }
    QString record() const { return m_dir.filePath("record"); }

    QByteArray recorded() const
    {
        QFile file(record());
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("not started");
    }

    // The process the helper must wait for.
    void startOld(const QString& path)
    {
        m_old.start(path, { "600" });
        ASSERT_TRUE(m_old.waitForStarted());
    }

    void startHelper(const QStringList& extraEnvironment)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUORVANE_RELAUNCH_PROGRAM", recorder());
        env.insert("WATCHED_PID", QString::number(m_old.processId()));
        env.insert("RECORD", record());
        env.remove("QUORVANE_RELAUNCH_PID");
        for (const QString& pair : extraEnvironment)
            env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        m_helper.setProcessEnvironment(env);
        m_helper.start(helper(), {});
        ASSERT_TRUE(m_helper.waitForStarted());
    }

    // The helper keeps waiting while the old process runs, and starts the
    // program (without arguments) once it has ended.
    void expectWaitsThenStarts()
    {
        EXPECT_FALSE(m_helper.waitForFinished(300));
        EXPECT_FALSE(QFile::exists(record()));
        m_old.kill();
        m_old.waitForFinished();
        ASSERT_TRUE(m_helper.waitForFinished(20000));
        EXPECT_EQ(m_helper.exitCode(), 0);
        EXPECT_EQ(recorded(), "ended 0 unset");
    }

    QTemporaryDir m_dir;
    QString root;
    QProcess m_old;
    QProcess m_helper;
};

TEST_F(RelaunchTest, WaitsForTheProcessNamedInTheEnvironment)
{
    startOld("/bin/sleep");
    startHelper({ "QUORVANE_RELAUNCH_PID=" + QString::number(m_old.processId()) });
    expectWaitsThenStarts();
}

TEST_F(RelaunchTest, WithoutAPidWaitsForTheBundlesProgram)
{
    // Started with no argument and no pid, as a plain launch does: the
    // helper finds the program of its own bundle still running.
    startOld(program());
    startHelper({});
    expectWaitsThenStarts();
}

TEST_F(RelaunchTest, StartsAtOnceWhenTheOldProcessHasEnded)
{
    startOld("/bin/sleep");
    const qint64 pid = m_old.processId();
    m_old.kill();
    m_old.waitForFinished();
    startHelper({ "QUORVANE_RELAUNCH_PID=" + QString::number(pid) });
    ASSERT_TRUE(m_helper.waitForFinished(20000));
    EXPECT_EQ(recorded(), "ended 0 unset");
}

TEST_F(RelaunchTest, GivesUpAfterTheTimeoutWithoutStarting)
{
    startOld("/bin/sleep");
    startHelper({ "QUORVANE_RELAUNCH_PID=" + QString::number(m_old.processId()), "QUORVANE_RELAUNCH_TIMEOUT=1" });
    ASSERT_TRUE(m_helper.waitForFinished(20000));
    EXPECT_EQ(m_helper.exitCode(), 1);
    EXPECT_FALSE(QFile::exists(record()));
    EXPECT_EQ(m_old.state(), QProcess::Running);
}

}
