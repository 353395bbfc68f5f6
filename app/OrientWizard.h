#pragma once
// The frame operations that run modal dialogs and then change the document
// data: the four-step model orientation wizard, the layout options dialog
// and the paper-and-print settings.
class CModelviewerDoc;
class Model3D;

namespace shell {

// Runs the orientation wizard over the current document's model. The
// model's orientation gains every turn and mirror the wizard applied (so a
// reload turns the fresh model the same way). False at once when the
// model has no object; otherwise true when a step turned or mirrored it.
// With `recordUndo` (the command, not the run after opening, whose caller
// takes the first entry) a run that flipped, turned or mirrored the model
// takes one model undo entry and marks the document modified.
bool ChangeModelCoordinates(CModelviewerDoc& doc, bool recordUndo = false);

// The layout options dialog, filled from the options and the document's
// model and development. True on OK (the options are then stored).
bool RunLayoutDialog();
// The scale the layout dialog starts from: the development's, else the
// user's default, else the one that makes the model's extent along its axis
// code 100 mm (1.0 for a model without extent).
double InitialLayoutScale();

// Command 32877: the paper and print settings. Redraws with hint 5 when the
// page grid changed, else hint 0; Cancel changes nothing.
void OnPaperAndPrintSettings(CModelviewerDoc& doc);

// The paper dialog's list position of a paper index and back (the list puts
// Letter and Legal after A1). An unknown index shows as A4.
int PaperListPosition(unsigned paperIndex);
unsigned PaperIndexAt(int position);

}  // namespace shell
