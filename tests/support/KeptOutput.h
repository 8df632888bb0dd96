#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryFile>

// What a program a test starts beside the one under test says (a desktop's
// shell, a window manager, a session bus and the services it starts), kept
// in a file while it runs. When the test has failed by the time the object
// goes, the program's last words are written into the test's own output,
// below the failure: the next failure says why, not only that.
//
//   KeptOutput m_said { "plasmashell" };  // declared before the process
//   m_said.Into(m_process);                // before the process starts
class KeptOutput {
public:
    explicit KeptOutput(const QString& name);
    ~KeptOutput();
    KeptOutput(const KeptOutput&) = delete;
    KeptOutput& operator=(const KeptOutput&) = delete;

    // The process's standard output and error both go to the file, or only
    // its standard error (its output being the test's to read).
    enum class Channels { Both, ErrorOnly };
    void Into(QProcess& process, Channels channels = Channels::Both);
    // The last maxBytes of what it said so far.
    QByteArray Tail(qint64 maxBytes = kShownBytes) const;

private:
    static constexpr qint64 kShownBytes = 64 * 1024;

    QString m_name;
    QTemporaryFile m_file;
};
