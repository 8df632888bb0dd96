#pragma once

#include <QString>
#include <QTemporaryDir>

// The built program installed as a user installs it, `cmake --install` of
// the test's own build folder, into a temporary staging folder (DESTDIR)
// under a prefix. The files lie in Root(); the installed programs only know
// the prefix and find each other relative to where they lie.
//
//   InstalledCopy installed;            // prefix /usr
//   ASSERT_TRUE(installed.Valid()) << installed.Log();
//   installed.Path("bin/quorvane");
class InstalledCopy {
public:
    explicit InstalledCopy(const QString& prefix = QStringLiteral("/usr"));
    InstalledCopy(const InstalledCopy&) = delete;
    InstalledCopy& operator=(const InstalledCopy&) = delete;

    // The install ran and ended with success.
    bool Valid() const { return m_valid; }
    // What the install printed, for a failure's message.
    QString Log() const { return m_log; }

    QString Prefix() const { return m_prefix; }
    // The prefix inside the staging folder.
    QString Root() const { return m_stage.path() + m_prefix; }
    // A path below the prefix: Path("bin/quorvane").
    QString Path(const QString& relative) const { return Root() + QLatin1Char('/') + relative; }
    // The bundle's root below the prefix.
    QString Bundle() const { return Path(QStringLiteral("lib/quorvane")); }

private:
    QTemporaryDir m_stage;
    QString m_prefix;
    QString m_log;
    bool m_valid = false;
};
