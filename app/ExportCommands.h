#pragma once
// The File menu's outputs: EPS, DXF (whole and per page), EMF, OBJ, the
// figure and page images, the bitmap for texture editing, the clipboard
// copy, printing and the print preview. Each asks for its file through the
// shell's file service and reports failures through its message service.
#include <QString>

class CommandTable;
class CModelviewerDoc;
class QWidget;
class QPrinter;
class CPaper;

namespace shell {

// Sets the handlers of the output commands (their update rules are the
// command table's).
void InstallExportCommands(CommandTable& table, CModelviewerDoc& doc, QWidget* parent);

// The shared file step: the save dialog with the format's filter and
// default extension, then the extension check (string 174 on a mismatch).
// Empty when cancelled or refused.
QString AskExportPath(const char* formatWord, const char* extension);

// The commands, callable from tests.
void ExportEpsCommand();
void ExportDxfCommand();
void ExportDxfPerPageCommand();
void ExportEmfCommand();
void ExportObjCommand();
void ExportImageCommand();
void ExportPageImagesCommand();
void CopyToClipboardCommand();
void ExportTextureBmpCommand(CModelviewerDoc& doc);
void PrintCommand(QWidget* parent, bool preview);
// The page set-up of the printer the next prints use, started on the
// document's paper.
void PrintSetupCommand(QWidget* parent);
// Sets the printer's sheet and orientation to the document's paper.
void StartOnDocumentPaper(QPrinter& printer, const CPaper& paper);

}  // namespace shell
