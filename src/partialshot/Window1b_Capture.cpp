// Window1b: Start, which captures the screen, cuts the rectangle at the
// chosen corner and exports it.
#include "partialshot/Window1b.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <memory>
#include <optional>

#include "capture/CaptureRun.h"
#include "capture/FieldChecks.h"
#include "core/App.h"
#include "desktop/GraphicsExporter.h"
#include "framework/Dialogs.h"
#include "framework/Graphics.h"
#include "framework/Picture.h"
#include "framework/Text.h"
#include "partialshot/CornerCut.h"
#include "partialshot/ExportFormatTable.h"

namespace {

const QString kNoCapture = QStringLiteral("An error has occured");

// The capture file: "Pict.png" in the data folder, taken anew at each use.
FolderItemPtr captureFile()
{
    const FolderItemPtr folder = App::instance().dFdr;
    return folder ? folder->Child(QStringLiteral("Pict.png")) : nullptr;
}

// The exporter of the format's file type, set as every export sets it: the
// quality where the format has one, the output type and the creator.
std::unique_ptr<GraphicsExporter> exporterFor(const ExportFormat& format)
{
    std::unique_ptr<GraphicsExporter> exporter = GraphicsExporter::ForFileType(format.fileType);
    if (!exporter)
        return nullptr;
    if (format.quality != kNoQuality)
        exporter->SetCompressionQuality(format.quality);
    exporter->SetOutputFileType(format.fileType);
    exporter->SetOutputFileCreator(kExportFileCreator);
    return exporter;
}

// The bytes of the capture file; none when it cannot be read.
std::optional<QByteArray> captureBytes(const FolderItemPtr& capture)
{
    if (!capture || !capture->Exists())
        return std::nullopt;
    QFile in(capture->AbsolutePath());
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// The width and height that a picture file's header gives, read without
// decoding the picture; an empty size when it gives none.
QSize headerSize(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QSize();
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    return size.isValid() ? size : QSize();
}

} // namespace

void Window1b::OkayButton1_Action()
{
    CapturePass pass;
    if (!pass.Acquired())
        return;
    // Return pushes Start even while it is disabled: without a corner, a
    // size, a format or a target nothing is captured.
    const int corner = PopupMenu1.ListIndex();
    const int width = RealToInteger(Val(DimField1a.Text()));
    const int height = RealToInteger(Val(DimField1b.Text()));
    const int format = SelectedFormat();
    if (corner < 1 || corner > 4 || width < 1 || height < 1 || format < 0 || !form.Dest1)
        return;

    // The last capture goes first. One that cannot be removed would pass for
    // a new one should the capture tool write nothing, so the pass ends here.
    // Its place is taken by an empty file private to the user, whose mode
    // the capture tool keeps: a capture of the screen is nobody else's.
    FolderItemPtr capture = captureFile();
    if (capture && capture->Exists())
        capture->Delete();
    if (!capture || capture->Exists() || !capture->CreatePrivateFile()) {
        MsgBox(kNoCapture);
        return;
    }

    // The whole screen as PNG, after the delay when it is on. Only the
    // delay's whole number (1 to 120) and the quoted path reach the shell.
    QString line;
    if (CheckBox2.Value()) {
        line = QStringLiteral("screencapture -T") + DelaySeconds(EditField2a.Text()) + u' ' + TheCursor
            + QStringLiteral(" -tpng ") + capture->ShellPath();
    } else {
        line = QStringLiteral("screencapture") + TheCursor + QStringLiteral(" -tpng ") + capture->ShellPath();
    }
    // A cancel ends the pass quietly; a failure is this window's one error,
    // followed by the tool's reason when it gave one.
    if (!CaptureWritten(RunCaptureCommand(line), kNoCapture))
        return;

    const std::optional<QByteArray> captured = captureBytes(captureFile());
    if (!captured) {
        MsgBox(kNoCapture);
        return;
    }

    // A cut of the whole capture, to be saved in the capture's own type
    // with nothing the exporter would change, is the capture itself: its
    // bytes are saved as they are, not decoded and encoded again.
    std::unique_ptr<GraphicsExporter> exporter = exporterFor(ExportFormatTable()[size_t(format)]);
    const QSize captureSize = headerSize(*captured);
    const bool asItIs = exporter && !captureSize.isEmpty()
        && CornerCut(corner, captureSize.width(), captureSize.height(), width, height).size() == captureSize
        && exporter->TakesAsItIs(*captured);

    // Otherwise the rectangle at the corner, pixel for pixel; a cut of the
    // whole capture is the capture's picture.
    PicturePtr picture;
    if (!asItIs) {
        const PicturePtr screen = Picture::FromData(*captured);
        if (!screen) {
            MsgBox(kNoCapture);
            return;
        }
        const QRect cut = CornerCut(corner, screen->Width(), screen->Height(), width, height);
        picture = screen;
        if (cut.size() != QSize(screen->Width(), screen->Height())) {
            picture = std::make_shared<Picture>(cut.width(), cut.height());
            picture->GetGraphics().DrawPicture(*screen, 0, 0, cut.width(), cut.height(), cut.x(), cut.y(),
                                               cut.width(), cut.height());
        }
    }

    const FolderItemPtr target = form.Target(CheckBox5.Value());
    const bool saved = exporter && target
        && (asItIs ? exporter->SaveAsItIs(*captured, target->AbsolutePath())
                   : exporter->SaveToFile(picture->Image(), target->AbsolutePath()));
    if (!saved) {
        // Not a finished picture: no sound, no reveal. The system's reason
        // follows, as after a capture the tool could not write.
        MsgBox(MessageWithReason(QStringLiteral("The picture could not be saved as \"")
                                     + (target ? target : form.Dest1)->AbsolutePath() + QStringLiteral("\"."),
                                 exporter && target ? exporter->LastError() : QString()));
        return;
    }
    // The reveal shows the chosen file, also after a numbered save.
    FinishCapture(CheckBox4.Value(), CheckBox3.Value(), form.Dest1, form.Dest1);
}
