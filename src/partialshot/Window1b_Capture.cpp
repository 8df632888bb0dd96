// Window1b: Start, which captures the screen, cuts the rectangle at the
// chosen corner and exports it.
#include "partialshot/Window1b.h"

#include <memory>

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

// Saves the picture as target through the graphics exporter of the
// format's file type. False when it was not saved, with the exporter's
// reason in *error when it gave one.
bool exportPicture(Picture& picture, const ExportFormat& format, const FolderItemPtr& target, QString* error)
{
    std::unique_ptr<GraphicsExporter> exporter = GraphicsExporter::ForFileType(format.fileType);
    if (!exporter || !target)
        return false;
    if (format.quality != kNoQuality)
        exporter->SetCompressionQuality(format.quality);
    exporter->SetOutputFileType(format.fileType);
    exporter->SetOutputFileCreator(kExportFileCreator);
    if (exporter->SaveToFile(picture.Image(), target->AbsolutePath()))
        return true;
    *error = exporter->LastError();
    return false;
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

    capture = captureFile();
    const PicturePtr screen = capture && capture->Exists() ? capture->OpenAsPicture() : nullptr;
    if (!screen) {
        MsgBox(kNoCapture);
        return;
    }

    // The rectangle at the corner, pixel for pixel; a cut of the whole
    // capture is the capture itself.
    const QRect cut = CornerCut(corner, screen->Width(), screen->Height(), width, height);
    PicturePtr picture = screen;
    if (cut.size() != QSize(screen->Width(), screen->Height())) {
        picture = std::make_shared<Picture>(cut.width(), cut.height());
        picture->GetGraphics().DrawPicture(*screen, 0, 0, cut.width(), cut.height(), cut.x(), cut.y(), cut.width(),
                                           cut.height());
    }

    const FolderItemPtr target = form.Target(CheckBox5.Value());
    QString error;
    if (!exportPicture(*picture, ExportFormatTable()[size_t(format)], target, &error)) {
        // Not a finished picture: no sound, no reveal. The system's reason
        // follows, as after a capture the tool could not write.
        MsgBox(MessageWithReason(QStringLiteral("The picture could not be saved as \"")
                                     + (target ? target : form.Dest1)->AbsolutePath() + QStringLiteral("\"."),
                                 error));
        return;
    }
    // The reveal shows the chosen file, also after a numbered save.
    FinishCapture(CheckBox4.Value(), CheckBox3.Value(), form.Dest1, form.Dest1);
}
