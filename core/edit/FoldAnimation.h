#pragma once
// The fold animation: how the flat parts fold up into the model. At fraction 0
// every part lies flat in the model's space, laid out as in the development;
// up to 0.5 each part folds up about its central face, which stays in its
// development place; from 0.5 to 1 the folded parts move into the model, where
// at 1 every face is back in its place. The 3D view draws each face with its
// fold transform while the document's animating flag is set.
//
// FoldAnimationController holds the state of the animation dialog (timer,
// position and speed sliders) without any window, so that the dialog only
// forwards its events and shows the members. The redo-unfold dialog's choices
// live here too.
#include <string_view>

class PMdoc;
class ModelFace;
class ModelHalfEdge;

// Sets the fold transform of every face of every part of the document's
// development (nothing without one) for the fraction f (0 flat, 1 in the
// model). A transform maps the face's vertex positions (column vectors, as
// Matrix4 does) to where the 3D view draws them.
void ComputeFoldTransforms(PMdoc& doc, double f);

// The root face's transform: from its place in the model (p = 0) towards its
// place in the flat development (p = 1): laid in the plane z = model centre z,
// centred on the model's centre, at the model's size. The face must lie in a
// part of a figure.
void PlaceRootFace(ModelFace* root, double p);

// Gives `child`, joined to `parent` across the side of the parent's corner
// `hinge`, its transform: the parent's, then the turn about the hinge by the
// fraction h of the angle that lays the two faces flat (h = 1 flat, h = 0 the
// model's shape). Then every face joined to the child that is not yet visited
// in the same way, depth first in corner order. A visited child is left alone.
void FoldChildFace(ModelFace* parent, ModelFace* child, ModelHalfEdge* hinge, double h);

// Animation dialog: control ranges and timing.
inline constexpr int kFoldTimerId = 11;
inline constexpr int kFoldTimerPeriodMs = 40;
inline constexpr int kFoldPositionMax = 100;  // position slider 0 .. 100
inline constexpr int kFoldPositionPage = 10;
inline constexpr int kFoldSpeedMax = 2;  // speed slider 0 .. 2
inline constexpr int kFoldPauseTicks = 10;

// Fraction step per tick of a speed index: 0 -> 0.005, 1 -> 0.01, 2 -> 0.05.
// An index outside 0 .. 2 counts as the nearest one.
double FoldStepForSpeed(int speedIndex);

// The slider values the dialog reads into the controller.
struct FoldSliderValues {
    int speedIndex = 0;
    int position = 0;
};

// The animation dialog's logic. The dialog calls these from its events, runs
// its kFoldTimerPeriodMs timer while timerRunning is set, and shows
// speedIndex and position in its sliders after each call. Each call is handed
// the document it animates (the current one).
class FoldAnimationController {
  public:
    int speedIndex = 0;
    int position = 0;
    int direction = +1;  // +1 towards the model, -1 back
    bool pausedAt0 = false;
    bool pausedAt1 = false;
    bool pausedAtHalf = false;
    int pauseCountdown = 0;
    bool halfPauseDone = false;
    bool timerRunning = false;

    // Slider set-up done by the dialog; then position 1, direction +1.
    void OnInitDialog();
    // Animation on from fraction 0 at the default speed (index 1, step 0.01),
    // position 0, pauses cleared.
    void StartAnimation(PMdoc& doc);
    // Play: pauses cleared, timer on.
    void OnPlay();
    // Stop: timer off.
    void OnStop();
    // One timer tick: holds kFoldPauseTicks ticks at 0, 0.5 and 1, else moves
    // the fraction by one step, turning at 0 and 1; then the views update and
    // position follows the fraction.
    void OnTimer(PMdoc& doc);
    // While animating: the members from the sliders, fraction = position / 100,
    // views updated.
    void OnPositionSlider(PMdoc& doc, const FoldSliderValues& sliders);
    // While animating: the members from the sliders, step from the speed index.
    void OnSpeedSlider(PMdoc& doc, const FoldSliderValues& sliders);
    // Close button: StopAnimation and a views update; the dialog then closes.
    void OnOK(PMdoc& doc);
    // Animation off, timer off.
    void StopAnimation(PMdoc& doc);

  private:
    bool AnyPause() const { return pausedAt0 || pausedAt1 || pausedAtHalf; }
    void ClearPauses();
};

// The redo-unfold dialog's two choices, both on when it opens.
struct UnfoldUndoChoices {
    int reuseTexts = 1;        // keep the development's texts for the next unfolding
    int applyCutsToModel = 1;  // carry the development's cuts over to the model
};

// Whether the redo-unfold dialog offers to reuse the texts: only when the
// document's development holds at least one text.
bool CanReuseTextsOnUnfoldUndo(const PMdoc& doc);

// Texts of the two dialogs.
inline constexpr std::string_view kFoldAnimationTitle = "展開アニメーション";
inline constexpr std::string_view kFoldAnimationClose = "閉じる";
inline constexpr std::string_view kFoldAnimationSpeed = "速度";
inline constexpr std::string_view kUnfoldUndoTitle = "展開をやり直す";
inline constexpr std::string_view kUnfoldUndoReuseTexts = "次に展開した時にテキストを再利用する";
inline constexpr std::string_view kUnfoldUndoApplyCuts = "展開図の切開情報を3Dモデルに反映する";
inline constexpr std::string_view kUnfoldUndoNotice =
    "展開図に対して行った編集内容は保存されません。\nこの操作はやり直せません。";
