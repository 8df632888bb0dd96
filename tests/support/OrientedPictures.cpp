/*
 * Writes a test picture in a given orientation by running the Python helper script from the test
 * sources under the system Python. The result says whether it was written, or whether a tool is
 * missing so the caller can skip, or otherwise why it failed.
 */
#include "support/OrientedPictures.h"

#include <QFileInfo>
#include <QProcess>

OrientedWrite WriteOrientedPicture(const QString& writer, const QString& orientation, const QSize& uprightSize,
                                   const QString& path)
{
    OrientedWrite write;
    // The system's Python, where Debian's python3-pil is.
    const QString python = QStringLiteral("/usr/bin/python3");
    // Checked before starting, so a machine without this interpreter reports a missing tool and is
    // not counted as a failure.
    if (!QFileInfo(python).isExecutable()) {
        write.missingTool = true;
        write.why = QStringLiteral("missing tool: /usr/bin/python3 (python3-pil)");
        return write;
    }
    QProcess process;
    process.start(python, { QStringLiteral(QUORVANE_TEST_SOURCE_DIR "/tests/support/oriented_pictures.py"), writer,
                            orientation, QString::number(uprightSize.width()),
                            QString::number(uprightSize.height()), path });
    const bool finished = process.waitForFinished(60000);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
        write.written = true;
        return write;
    }
    // Exit code 3 or a failed PIL import counts as a missing tool; any other failure leaves
    // missingTool false, so the test fails and does not skip.
    write.missingTool = (finished && process.exitCode() == 3) || errors.contains(QLatin1String("No module named 'PIL'"));
    // When the script wrote nothing to standard error, QProcess's own error string gives the
    // reason, as for a timeout or a failed start.
    write.why = writer + u' ' + orientation + QStringLiteral(": ") + (errors.isEmpty() ? process.errorString() : errors);
    return write;
}
