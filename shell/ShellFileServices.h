// What the file commands need of the shell: the file dialogs, the printer of the print setup, the
// print configuration dialog and the loader of a project named on the command line.
#pragma once

#include "shell/CPrintConfigDlg.h"

#include <QString>

#include <optional>
#include <string>

class QPrinter;

// The shell's printer, made from the preferences' print setup on first use (UI thread). Without a
// printer on the desktop it prints to a PDF file, which the print setup can change.
QPrinter& ShellPrinter();
// Its page and printable area in printer pixels; none when it is not usable.
std::optional<PrinterMetrics> ShellPrinterMetrics();
// The file commands' filter "Description(*.a,*.b)|*.a;*.b|...||" as Qt's name filters, one a format:
// "Description (*.a *.b);;...". The patterns come from the second field, so the dialog shows exactly
// the files each entry stands for.
QString QtNameFilters(const std::string& filter);
// Installs the services above; the program calls it once at start-up.
void InstallShellFileServices();
