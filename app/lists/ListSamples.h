#pragma once
// The three list windows over a small sample document, for the dialog
// screenshots.
#include <vector>

class QDialog;
class QWidget;

// The object list, the parts list (every part selected) and the material
// list (a textured material selected), filled from a sample document that
// becomes the current one.
std::vector<QDialog*> MakeListSamples(QWidget* parent);
