#pragma once
// Every dialog of the shell, made for the screenshot mode.
#include <QString>
#include <utility>
#include <vector>

class QDialog;
class QWidget;

// The modal dialogs, the edit-protection and unfold-undo windows and the two
// check-box message boxes, each loaded with sample values: (object name,
// dialog).
std::vector<std::pair<QString, QDialog*>> MakeDialogGallery(QWidget* parent);
