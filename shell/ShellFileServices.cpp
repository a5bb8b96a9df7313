/*
 * Provides the shell's file and print services: a Qt file chooser, a printer opener, the
 * print-setup dialog factory and the frame's openProject hook, all put in place by
 * InstallShellFileServices. One shared QPrinter holds the print setup. Each job gets a new
 * QPrinter copied from it, so a job's document name and output file leave the setup unchanged.
 * QtNameFilters turns pipe-separated filter strings into Qt's filter syntax.
 */
#include "shell/ShellFileServices.h"

#include "commands/FileChooserDialog.h"
#include "commands/FileCommands.h"
#include "commands/PrintJob.h"
#include "drawing/Preference.h"
#include "shell/CMainFrm.h"
#include "shell/MainFrameHooks.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>

QPrinter& ShellPrinter()
{
    // The printer is made once, on the first call, from the preference's print setup; every caller
    // then shares this same printer and can change it.
    static QPrinter* printer = [] {
        auto* made = new QPrinter(QPrinter::HighResolution);
        const PrintSetupRecord& setup = GetPreference().PrintSetup;
        if (!setup.printerName.empty())
            made->setPrinterName(QString::fromStdString(setup.printerName));
        if (QPrinterInfo::availablePrinters().isEmpty() || !made->isValid()) {
            // No printer on this desktop: print to a PDF file, which the print setup can change.
            made->setOutputFormat(QPrinter::PdfFormat);
            made->setOutputFileName(QDir::home().filePath("kespcad-print.pdf"));
        }
        // Only a valid saved page layout replaces the printer's default one.
        if (setup.pageLayout.isValid())
            made->setPageLayout(setup.pageLayout);
        return made;
    }();
    return *printer;
}

std::optional<PrinterMetrics> ShellPrinterMetrics()
{
    QPrinter& printer = ShellPrinter();
    // An invalid printer gives no metrics, so callers receive an empty optional.
    if (!printer.isValid())
        return std::nullopt;
    const int resolution = printer.resolution();
    const QRect full = printer.pageLayout().fullRectPixels(resolution);
    const QRect paint = printer.pageLayout().paintRectPixels(resolution);
    PrinterMetrics metrics;
    metrics.printableWidth = paint.width();
    metrics.printableHeight = paint.height();
    metrics.pixelsPerInch = resolution;
    metrics.physicalWidth = full.width();
    metrics.physicalHeight = full.height();
    // The offsets give where the printable area starts inside the full page, in device pixels at
    // the printer's resolution.
    metrics.physicalOffsetX = paint.left();
    metrics.physicalOffsetY = paint.top();
    return metrics;
}

namespace {

OpenedPrinter OpenShellPrinter(const std::string& jobName)
{
    const QPrinter& setup = ShellPrinter();
    // A default OpenedPrinter, with no device, tells the caller there is nothing to print on.
    if (!setup.isValid())
        return {};
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(setup.outputFormat());
    OpenedPrinter opened;
    if (setup.outputFormat() == QPrinter::NativeFormat) {
        printer->setPrinterName(setup.printerName());
    } else {
        // Each job gets a file of its own: an earlier page is never overwritten.
        opened.outputFile = ReservePrintFile(setup.outputFileName().toStdString());
        // When no file can be reserved, the setup's own file name is reported, but no device is
        // returned.
        if (opened.outputFile.empty()) {
            opened.outputFile = setup.outputFileName().toStdString();
            return opened;
        }
        printer->setOutputFileName(QString::fromStdString(opened.outputFile));
    }
    printer->setPageLayout(setup.pageLayout());
    printer->setCopyCount(setup.copyCount());
    printer->setDocName(QString::fromStdString(jobName));
    opened.device = std::move(printer);
    return opened;
}


bool ChooseFile(FileChooserDialog& dialog)
{
    QWidget* parent = QApplication::activeWindow();
    const QString start = QString::fromStdString(dialog.fileName);
    QString chosen;
    if (dialog.kind == FileChooserDialog::Kind::kOpen) {
        // The extra ";;*" filter lets any file be picked when opening.
        chosen = QFileDialog::getOpenFileName(parent, QString(), start, QtNameFilters(dialog.filter) + ";;*");
    } else {
        chosen = QFileDialog::getSaveFileName(parent, QString(), start, QtNameFilters(dialog.filter));
        // A name saved without a suffix gets the default extension appended as given; for example,
        // ".ksp" turns "plan" into "plan.ksp".
        if (!chosen.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
            chosen += QString::fromStdString(dialog.defaultExtension);
    }
    if (chosen.isEmpty())
        return false;
    dialog.fileName = chosen.toStdString();
    return true;
}

std::unique_ptr<CommandDialog> MakePrintConfigDialog()
{
    return std::make_unique<CPrintConfigDlg>();
}

}  // namespace

QString QtNameFilters(const std::string& filter)
{
    const QStringList fields = QString::fromStdString(filter).split('|');
    QStringList filters;
    // The fields alternate between a description and its patterns; the loop stops at an unpaired
    // last field or at an empty description. For example, "Drawings (*.ksp)|*.ksp;*.bak|" gives
    // "Drawings (*.ksp *.bak)".
    for (qsizetype i = 0; i + 1 < fields.size() && !fields[i].isEmpty(); i += 2) {
        // The description's own "(*.a,*.b)" is dropped: Qt reads the patterns from the parentheses.
        QString description = fields[i];
        const qsizetype open = description.lastIndexOf('(');
        if (open > 0 && description.endsWith(')'))
            description = description.left(open).trimmed();
        QStringList patterns = fields[i + 1].split(';', Qt::SkipEmptyParts);
        filters << description + " (" + patterns.join(' ') + ")";
    }
    return filters.join(";;");
}

void InstallShellFileServices()
{
    InstallFileChooser(&ChooseFile);
    InstallPrinterOpener(&OpenShellPrinter);
    RegisterCommandDialog(kPrintConfigDialog, &MakePrintConfigDialog);
    GetMainFrameHooks().openProject = [](CMainFrm& frame, const std::string& path) {
        // The view is refreshed whatever the open returns, and the open's code is passed back to
        // the frame.
        const int code = OpenProjectFile(path);
        frame.Engine().RefreshView(true);
        return code;
    };
}
