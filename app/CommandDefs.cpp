/*
 * Holds the program's command list and turns it into table entries, live state and the menu bar.
 * DefineCommands has to run before BuildMainMenu, which looks actions up by id and leaves out ids
 * the table does not know. A row pairs an enable rule with an optional check rule, and
 * DefineCommands wraps both in a callback that works on a CommandState. That state comes from
 * ReadCommandState, which joins the current document with the caller's queries. Lock, animation
 * and drag are no part of the enable rules: they are handed to the table separately, as gate bits.
 */
#include "app/CommandDefs.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/DevImageCommands.h"
#include "app/ToolState.h"
#include "app/settings/ShellOptions.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/base/Options.h"
#include "views/DisplayState.h"

// The icons live in the library's resources, which a static library must
// register itself.
static void InitIconResources() {
    // The macro declares a function of the global namespace and so cannot be used inside another
    // one; this wrapper has to stay outside shell.
    Q_INIT_RESOURCE(icons);
}

namespace shell {
namespace {

using E = Enable;

// A null document counts as having no model, so the rules below can pass the document on without
// testing it first.
bool HasModel(const PMdoc* d) {
    return d && d->model;
}
// Tested apart from the model, because the rules treat the two as independent: Dev asks for a
// development alone, Both asks for the two together.
bool HasDev(const PMdoc* d) {
    return d && d->development;
}

// Answers one rule from the snapshot and changes nothing, so it can run as often as the table
// likes. The snapshot's lock, animation and drag fields are not read here: true means only that
// the document and the view offer what the command works on.
bool Enabled(E r, const CommandState& s) {
    const PMdoc* d = s.doc;
    switch (r) {
        case E::Always: return true;
        case E::Model: return HasModel(d);
        case E::Dev: return HasDev(d);
        // Open only until the model is unfolded. With a model alone, Model and ModelOnly are true;
        // once a development exists as well, ModelOnly turns false while Model, Dev and Both are
        // true.
        case E::ModelOnly: return HasModel(d) && !HasDev(d);
        case E::Both: return HasModel(d) && HasDev(d);
        case E::Sel: return d && !d->selection.empty();
        // Grouping needs at least two elements; a single selected one passes Sel but not this
        // rule.
        case E::Sel2: return d && d->selection.size() >= 2;
        case E::Group:
            // The loop below reads the selection, so the null document has to be turned away
            // first.
            if (!d) return false;
            // One element of kind 4 anywhere in the selection is enough: three elements with one
            // such among them pass, an empty selection does not.
            for (const TKelement* e : d->selection) {
                if (e->kind == 4) return true;
            }
            return false;
        case E::Undo:
            // A development decides which history counts: while there is one, the model's list is
            // not consulted, even if the development's list has nothing to offer. Undo needs two
            // entries, so a list holding one leaves the command closed and a second entry opens
            // it.
            if (HasDev(d)) return d->undoDevelopment.size() > 1;
            return HasModel(d) && d->undoModel.size() > 1;
        case E::Redo:
            // The redo lists need just one entry, unlike the undo lists above. The choice between
            // development and model has to match Undo's, or the two commands would speak for
            // different histories.
            if (HasDev(d)) return !d->redoDevelopment.empty();
            return HasModel(d) && !d->redoModel.empty();
        // Having a development is not enough here; the view that shows it must be present as well.
        case E::DevView: return HasDev(d) && s.devView;
        // ReadCommandState sets flapSidePicked only with devView, so the middle test repeats what
        // a state from there already guarantees; a state filled in elsewhere is still judged
        // correctly.
        case E::FlapSide: return HasDev(d) && s.devView && s.flapSidePicked;
        // Only the first selected element counts. With a text first and an image second this rule
        // is true and FirstImage false; in the other order it is the reverse. The empty test must
        // come before front(), which has no meaning on an empty selection.
        case E::FirstText:
            return HasDev(d) && s.devView && !d->selection.empty() &&
                   d->selection.front()->kind == kElementText;
        case E::FirstImage:
            return HasDev(d) && s.devView && !d->selection.empty() &&
                   d->selection.front()->kind == kElementImage;
    }
    // Reached only by a value that none of the cases names; such a command stays closed.
    return false;
}

// The check marks: each reads the switch its command toggles.
template <DevTool T>
bool ToolIs(const CommandState&) {
    // The tool is a template argument, so each row gets a function of its own that needs no
    // captured value. All tool rows compare against the same variable, so at most one of them is
    // marked.
    return shell::toolState().devTool == T;
}
// Works like ToolIs, on the model's edit mode. The four mode rows each name a different mode, so
// marking one unmarks the others.
template <ModelEditMode M>
bool ModeIs(const CommandState&) {
    return shell::toolState().modelMode == M;
}
// The single-edge row is marked at 0 and the shortest-path row at 1; any other value leaves both
// unmarked.
template <int N>
bool EdgePickIs(const CommandState&) {
    return displayState().EdgeSelectionMethod == N;
}
// Kept in a switch of its own, so it can be marked together with either way of picking edges.
bool SymmetricOn(const CommandState&) { return shell::toolState().symmetricEdgeEdit; }
bool LightingOn(const CommandState&) { return displayState().ModelLightingOn; }
bool FacesShown(const CommandState&) { return displayState().ShowModelFaces; }
// The opposite of FacesShown on the same switch, so exactly one of the two rows is marked at any
// time.
bool FacesHidden(const CommandState&) { return !displayState().ShowModelFaces; }
bool EdgesShown(const CommandState&) { return displayState().ShowModelEdges; }
// Marked for mode 0 alone; every other colour mode shows the row unmarked.
bool TexturedFaces(const CommandState&) { return displayState().FaceColorMode == 0; }
bool FoldsEmphasized(const CommandState&) { return displayState().EmphasizeFoldLines; }
// This switch belongs to the document, not to the display state, so it differs from one document
// to the next and reads as off when none is open. FlapsShown follows the same pattern.
bool EdgeNumbersShown(const CommandState& s) { return s.doc && s.doc->settings.bDrawNumber != 0; }
bool FoldAnglesShown(const CommandState&) { return displayState().ShowFoldAngles; }
bool PageNumbersShown(const CommandState&) { return displayState().ShowCheckPageNumbers; }
bool FlapsShown(const CommandState& s) { return s.doc && s.doc->settings.bDrawFlap != 0; }
bool OverflowPainted(const CommandState&) { return displayState().OverflowPaint; }
bool PartNamesShown(const CommandState&) { return shellOptions().bDispPartsName != 0; }
bool LineAlphaOn(const CommandState&) { return shellOptions().bApplyTransparencyToEdgeDraw != 0; }
bool InterferenceOn(const CommandState&) { return displayState().InterferenceCheckOn; }
bool GridShown(const CommandState&) { return displayState().ShowGrid; }
bool GuidesShown(const CommandState&) { return displayState().ShowGuides; }
bool SnapOn(const CommandState&) { return shellOptions().bSnapToGrid != 0; }
// The option is an index rather than a plain switch; any value but 0 counts as on.
bool SeamsHighlighted(const CommandState&) { return options().iPartsSeparateIndex != 0; }
// Taken from the snapshot, because whether the list is visible is known only through a query of
// the caller. A missing query leaves the row unmarked.
bool PartsListShown(const CommandState& s) { return s.partsListVisible; }

// Which central gates close a row, by what the command does.
// Changes the model, the development or the document's data.
constexpr unsigned kEdits = kGateLock | kGateAnimation | kGateDrag;
// Changes the textures, which a lock of level 1 still allows.
constexpr unsigned kTextures = kGateFullLock | kGateAnimation | kGateDrag;
// Replaces the document or rebuilds what the animation and a drag work on
// (figure extent, overlaps, the model's display positions), or switches to
// a tool that only looks.
constexpr unsigned kBusy = kGateAnimation | kGateDrag;

// clang-format off
const CommandDef kDefs[] = {
    // id, menu text, status tip, key, enable rule, check, gates, icon
    // File
    {cmd::kFileNew, "新規作成(&N)", "新しい作品を作成します", "Ctrl+N", E::Always, nullptr, kBusy, nullptr},
    {cmd::kFileOpen, "開く(&O)...", "3Dモデルまたは作品ファイルを開きます", "Ctrl+O", E::Always, nullptr, kBusy, "open"},
    {cmd::kReloadModel, "3Dモデルの再読み込み(&R)...", "展開図を保ったまま3Dモデルを読み込み直します", nullptr, E::Dev, nullptr, kEdits, nullptr},
    {cmd::kSave, "上書き保存(&S)", "作品を保存します", "Ctrl+S", E::Model, nullptr, 0, "save"},
    {cmd::kSaveAs, "名前を付けて保存(&A)...", "作品に名前を付けて保存します", nullptr, E::Model, nullptr, 0, nullptr},
    {cmd::kExportPreviousVersion, "旧バージョン形式で保存(&V)...", "前のバージョンで読める形式で保存します", nullptr, E::Model, nullptr, 0, nullptr},
    {cmd::kExportEditProtected, "編集禁止ファイルとして書き出す(&L)...", "編集を禁止した作品ファイルを書き出します", nullptr, E::Model, nullptr, 0, nullptr},
    {cmd::kImportWorkFile, "作品ファイルを追加で読み込む(&I)...", "別の作品ファイルを現在の作品に追加します", nullptr, E::Model, nullptr, kEdits, nullptr},
    {cmd::kExportEps, "EPS形式(&E)...", "展開図をEPSファイルに書き出します", nullptr, E::Both, nullptr, 0, nullptr},
    {cmd::kExportDxf, "DXF形式(&D)...", "展開図をDXFファイルに書き出します", nullptr, E::Both, nullptr, 0, nullptr},
    {cmd::kExportDxfPerPage, "DXF形式・ページ毎(&G)...", "展開図をページ毎のDXFファイルに書き出します", nullptr, E::Both, nullptr, 0, nullptr},
    {cmd::kExportEmf, "EMF形式(&M)...", "展開図をEMFファイルに書き出します", nullptr, E::Both, nullptr, 0, nullptr},
    {cmd::kExportObj, "OBJ形式(&O)...", "展開図をテクスチャ座標とした3DモデルをOBJファイルに書き出します", nullptr, E::Dev, nullptr, 0, nullptr},
    {cmd::kExportTextureBmp, "テクスチャ編集用ビットマップ(&B)...", "テクスチャを描くためのビットマップを書き出します", nullptr, E::Both, nullptr, 0, nullptr},
    {cmd::kExportImage, "単一の展開図画像(&S)...", "展開図全体を1枚の画像に書き出します", nullptr, E::Both, nullptr, 0, "export_image"},
    {cmd::kExportPageImages, "ページ毎の展開図画像(&P)...", "展開図をページ毎の画像に書き出します", nullptr, E::Both, nullptr, 0, nullptr},
    {cmd::kFilePrint, "印刷(&P)...", "展開図を印刷します", "Ctrl+P", E::Both, nullptr, 0, "print"},
    {cmd::kFilePrintPreview, "印刷プレビュー(&V)", "印刷結果を画面で確認します", nullptr, E::Dev, nullptr, 0, nullptr},
    {cmd::kFilePrintSetup, "プリンターの設定(&R)...", "プリンターを選びます", nullptr, E::Always, nullptr, 0, nullptr},
    {cmd::kPaperAndPrint, "用紙と印刷の設定(&U)...", "用紙の大きさと向き、余白、印刷の設定を変更します", nullptr, E::Always, nullptr, kBusy, nullptr},
    {cmd::kWorkInfo, "作品情報(&T)...", "作者とコメントを編集します", nullptr, E::Model, nullptr, kEdits, nullptr},
    {cmd::kModelInfo, "モデル情報(&M)...", "3Dモデルの頂点数と面数を表示します", nullptr, E::Model, nullptr, 0, nullptr},
    {cmd::kAppExit, "終了(&X)", "プログラムを終了します", nullptr, E::Always, nullptr, 0, nullptr},
    // Edit
    {cmd::kUndo, "直前の操作を取り消す(&Z)", "直前の操作を取り消します", "Ctrl+Z", E::Undo, nullptr, kEdits, "undo"},
    {cmd::kRedo, "直前の操作をやり直す(&R)", "取り消した操作をやり直します", "Ctrl+Y", E::Redo, nullptr, kEdits, "redo"},
    {cmd::kCopy, "展開図をクリップボードにコピー(&C)", "展開図を画像としてクリップボードにコピーします", nullptr, E::Both, nullptr, 0, "copy"},
    {cmd::kPasteImage, "画像の貼り付け(&I)...", "画像ファイルを展開図に貼り付けます", nullptr, E::DevView, nullptr, kEdits, "paste_image"},
    {cmd::kGroup, "グループ化(&G)", "選択した要素をまとめます", "Ctrl+G", E::Sel2, nullptr, kEdits, "group"},
    {cmd::kUngroup, "グループ解除(&U)", "選択したグループを解除します", nullptr, E::Group, nullptr, kEdits, "ungroup"},
    {cmd::kAlignLeft, "左揃え(&L)", "選択した要素の左端を揃えます", nullptr, E::Sel, nullptr, kEdits, "align_left"},
    {cmd::kAlignHCenter, "左右中央揃え(&C)", "選択した要素の左右の中心を揃えます", nullptr, E::Sel, nullptr, kEdits, "align_hcenter"},
    {cmd::kAlignRight, "右揃え(&R)", "選択した要素の右端を揃えます", nullptr, E::Sel, nullptr, kEdits, "align_right"},
    {cmd::kAlignTop, "上揃え(&T)", "選択した要素の上端を揃えます", nullptr, E::Sel, nullptr, kEdits, "align_top"},
    {cmd::kAlignVCenter, "上下中央揃え(&M)", "選択した要素の上下の中心を揃えます", nullptr, E::Sel, nullptr, kEdits, "align_vcenter"},
    {cmd::kAlignBottom, "下揃え(&B)", "選択した要素の下端を揃えます", nullptr, E::Sel, nullptr, kEdits, "align_bottom"},
    {cmd::kRotateLeft, "左に90度回転(&E)", "選択したパーツを左に90度回転します", nullptr, E::Sel, nullptr, kEdits, "rotate_left"},
    {cmd::kRotateRight, "右に90度回転(&I)", "選択したパーツを右に90度回転します", nullptr, E::Sel, nullptr, kEdits, "rotate_right"},
    // 3D model
    {cmd::kLighting, "照光オン(&L)", "3Dモデルに光を当てて表示します", nullptr, E::Model, LightingOn, 0, "lighting"},
    {cmd::kShowFaces, "面を表示する(&A)", "3Dモデルの面を表示します", nullptr, E::Model, FacesShown, 0, nullptr},
    {cmd::kShowEdges, "辺を表示する(&E)", "3Dモデルの辺を表示します", nullptr, E::Model, EdgesShown, 0, nullptr},
    {cmd::kHideFaces, "面を表示しない(&H)", "面を表示しない", nullptr, E::Model, FacesHidden, 0, nullptr},
    {cmd::kTexturedFaces, "面の描画にテクスチャと色を使用する(&X)", "面をテクスチャと材質の色で描きます", nullptr, E::Model, TexturedFaces, 0, "textured"},
    {cmd::kRenderSettings, "描画設定(&O)...", "3Dモデルの描画設定を表示します", nullptr, E::Always, nullptr, 0, nullptr},
    {cmd::kObjectList, "オブジェクトリストを表示(&O)...", "3Dモデルのオブジェクトの一覧を表示します", nullptr, E::Model, nullptr, 0, nullptr},
    {cmd::kTextureSettings, "テクスチャの設定(&T)...", "材質とテクスチャを設定します", nullptr, E::Model, nullptr, kTextures, nullptr},
    {cmd::kResetModelPosition, "モデルの位置を初期状態に戻す(&S)", "3Dモデルの表示位置と向きを元に戻します", nullptr, E::Model, nullptr, 0, "reset_position"},
    {cmd::kRotationCentre, "回転中心を変更(&C)", "クリックした点を回転の中心にします", "Ctrl+W", E::Always, nullptr, kBusy, nullptr},
    {cmd::kChangeCoordinates, "モデルの座標系を変更する(&M)...", "3Dモデルの向きを変更します", nullptr, E::ModelOnly, nullptr, kEdits, nullptr},
    {cmd::kModeCutEdges, "切開する辺を指定(&K)", "展開の際に切り開く辺を指定します", nullptr, E::ModelOnly, ModeIs<ModelEditMode::CutEdges>, kEdits, "mode_cut"},
    {cmd::kModeAvoidCutEdges, "切開しない辺を指定(&N)", "展開の際に切り開かない辺を指定します", nullptr, E::ModelOnly, ModeIs<ModelEditMode::AvoidCutEdges>, kEdits, nullptr},
    {cmd::kModeSplitSmooth, "辺を分割して滑らかにする(&D)", "指定した辺を分割して形を滑らかにします", nullptr, E::ModelOnly, ModeIs<ModelEditMode::SplitSmooth>, kEdits, "mode_split"},
    {cmd::kModeShapeOps, "簡易形状編集(&E)", "頂点の移動や辺の分割などで形を編集します", nullptr, E::ModelOnly, ModeIs<ModelEditMode::ShapeOps>, kEdits, "mode_shape"},
    {cmd::kEdgePickSingle, "辺を1つずつ指定(&S)", "辺を1つずつクリックして指定します", nullptr, E::ModelOnly, EdgePickIs<0>, kEdits, "edge_single"},
    {cmd::kEdgePickShortestPath, "2点を結ぶ最短経路で指定(&P)", "2つの頂点を結ぶ最短経路の辺を指定します", nullptr, E::ModelOnly, EdgePickIs<1>, kEdits, "edge_path"},
    {cmd::kSymmetricSelection, "左右対称な辺も同時に指定する(&S)", "左右対称な位置にある辺も同時に指定します", nullptr, E::ModelOnly, SymmetricOn, kEdits, "symmetric"},
    {cmd::kResetEdgeAttributes, "辺の属性をリセットする(&R)", "辺の切開指定を全て解除します", nullptr, E::ModelOnly, nullptr, kEdits, nullptr},
    {cmd::kCutAllEdges, "全ての辺を切開する辺に指定する(&A)", "全ての辺を切開する辺に指定します", nullptr, E::ModelOnly, nullptr, kEdits, nullptr},
    {cmd::kJoinOrphanEdges, "互いに隣接する孤立辺を接合する(&G)", "接続されていない隣り合う辺を接合します", nullptr, E::ModelOnly, nullptr, kEdits, nullptr},
    {cmd::kFlipTextureU, "テクスチャのU座標を反転する(&U)", "テクスチャを左右に反転します", nullptr, E::ModelOnly, nullptr, kEdits, nullptr},
    {cmd::kFlipTextureV, "テクスチャのV座標を反転する(&V)", "テクスチャを上下に反転します", nullptr, E::ModelOnly, nullptr, kEdits, nullptr},
    {cmd::kFlipFaces, "面の向きを反転(&I)", "表示中のオブジェクトの面の表裏を反転します", nullptr, E::ModelOnly, nullptr, kEdits, nullptr},
    {cmd::kMirrorX, "X軸方向に鏡映反転", nullptr, nullptr, E::ModelOnly, nullptr, kEdits, nullptr},
    {cmd::kMirrorY, "Y軸方向に鏡映反転", nullptr, nullptr, E::ModelOnly, nullptr, kEdits, nullptr},
    {cmd::kMirrorZ, "Z軸方向に鏡映反転", nullptr, nullptr, E::ModelOnly, nullptr, kEdits, nullptr},
    {cmd::kMirrorBoth, "3Dモデルと展開図を鏡映反転する(&T)", "3Dモデルと展開図を左右反転します", nullptr, E::Both, nullptr, kEdits, nullptr},
    // Development
    {cmd::kUnfold, "展開する(&G)", "3Dモデルを展開します", nullptr, E::ModelOnly, nullptr, kEdits, nullptr},
    {cmd::kUnfoldButton, "展開", "3Dモデルを展開します", nullptr, E::Model, nullptr, kEdits, nullptr},
    {cmd::kRedoUnfold, "展開をやり直す(&R)...", "展開図を破棄して展開前に戻ります", nullptr, E::Dev, nullptr, kEdits, nullptr},
    {cmd::kAnimation, "アニメーション(&A)", "展開図を組み立てるアニメーションを表示します", "Ctrl+Shift+A", E::Dev, nullptr, kGateDrag, nullptr},
    {cmd::kToolSelect, "選択と移動(&S)", "展開図の要素を選択して移動します", nullptr, E::Dev, ToolIs<DevTool::Select>, kEdits, "tool_select"},
    {cmd::kToolRotate, "パーツの回転(&R)", "パーツを回転します", nullptr, E::Dev, ToolIs<DevTool::Rotate>, kEdits, "tool_rotate"},
    {cmd::kToolSeparateJoin, "面の分離と接続(&J)", "辺で面を切り離したり接続したりします", nullptr, E::Dev, ToolIs<DevTool::SeparateJoin>, kEdits, "tool_separate"},
    {cmd::kToolEdgeColour, "辺の色の指定(&C)", "辺の色を指定します", nullptr, E::Dev, ToolIs<DevTool::EdgeColour>, kEdits, "tool_edge_colour"},
    {cmd::kToolFlap, "のりしろの編集(&F)", "のりしろの有無と形を編集します", nullptr, E::Dev, ToolIs<DevTool::Flap>, kEdits, "tool_flap"},
    {cmd::kToolText, "文字の入力(&T)", "展開図に文字を配置します", nullptr, E::Dev, ToolIs<DevTool::Text>, kEdits, "tool_text"},
    {cmd::kToolPartsList, "対応する面の確認(&K)", "展開図と3Dモデルの対応する面を確認します", nullptr, E::Dev, ToolIs<DevTool::PartsList>, kBusy, "tool_parts_list"},
    {cmd::kToolMeasure, "距離の計測(&M)", "2点間の距離を計測します", nullptr, E::Dev, ToolIs<DevTool::Measure>, kBusy, nullptr},
    {cmd::kAutoLayout, "自動レイアウト(&L)", "パーツを用紙に自動で配置します", nullptr, E::Dev, nullptr, kEdits, "auto_layout"},
    {cmd::kFigureScale, "展開図のサイズ変更(&Z)...", "展開図の大きさを変更します", nullptr, E::Dev, nullptr, kEdits, nullptr},
    {cmd::kFigureEnlarge, "展開図を10%拡大する(&E)", "展開図を10%拡大します", nullptr, E::Dev, nullptr, kEdits, nullptr},
    {cmd::kFigureShrink, "展開図を10%縮小する(&H)", "展開図を10%縮小します", nullptr, E::Dev, nullptr, kEdits, nullptr},
    {cmd::kJoinNearEdges, "近接する辺と辺の接合(&J)...", "近くにある辺どうしを接合します", nullptr, E::Dev, nullptr, kEdits, nullptr},
    {cmd::kFigureInfo, "展開図情報(&I)...", "展開図のパーツ数と大きさを表示します", nullptr, E::Dev, nullptr, 0, nullptr},
    {cmd::kLineTypes, "線種の設定(&Y)...", "山折り線、谷折り線、切り取り線の線種を設定します", nullptr, E::Model, nullptr, kEdits, nullptr},
    // Flap commands of the development view's edge menus (on the side the flap tool picked)
    {32946, "のりしろの付く位置を切り替える(&C)", nullptr, nullptr, E::FlapSide, nullptr, kEdits, nullptr},
    {33050, "のりしろ無し(&W)", nullptr, nullptr, E::FlapSide, nullptr, kEdits, nullptr},
    {33046, "のりしろ有り(山折)(&M)", nullptr, nullptr, E::FlapSide, nullptr, kEdits, nullptr},
    {33047, "のりしろ有り(谷折)(&V)", nullptr, nullptr, E::FlapSide, nullptr, kEdits, nullptr},
    {33048, "のりしろ有り(折り無し)(&N)", nullptr, nullptr, E::FlapSide, nullptr, kEdits, nullptr},
    {33021, "有・無 （こちら側にのりしろを作る）(&T)", nullptr, nullptr, E::FlapSide, nullptr, kEdits, nullptr},
    {33020, "無・有 （相手側にのりしろを作る）(&O)", nullptr, nullptr, E::FlapSide, nullptr, kEdits, nullptr},
    {33024, "有・有 （両方にのりしろを作る）(&B)", nullptr, nullptr, E::FlapSide, nullptr, kEdits, nullptr},
    {33023, "無・無 （どちらにものりしろを作らない）(&N)", nullptr, nullptr, E::FlapSide, nullptr, kEdits, nullptr},
    // The image menu's commands (on the first selected element, when it is an image)
    {imagecmd::kToTop, "一番上へ(&T)", nullptr, nullptr, E::FirstImage, nullptr, kEdits, nullptr},
    {imagecmd::kUp, "1つ上へ(&A)", nullptr, nullptr, E::FirstImage, nullptr, kEdits, nullptr},
    {imagecmd::kDown, "1つ下へ(&L)", nullptr, nullptr, E::FirstImage, nullptr, kEdits, nullptr},
    {imagecmd::kToBottom, "一番下へ(&B)", nullptr, nullptr, E::FirstImage, nullptr, kEdits, nullptr},
    {imagecmd::kBelowParts, "展開図の下側へ移動(&D)", nullptr, nullptr, E::FirstImage, nullptr, kEdits, nullptr},
    {imagecmd::kAboveParts, "展開図の上側へ移動(&U)", nullptr, nullptr, E::FirstImage, nullptr, kEdits, nullptr},
    {imagecmd::kProperties, "プロパティ...(&R)", nullptr, nullptr, E::FirstImage, nullptr, kEdits, nullptr},
    {imagecmd::kDelete, "削除(&D)", nullptr, nullptr, E::FirstImage, nullptr, kEdits, nullptr},
    // The text menu of the development view (on the text made the selection)
    {32903, "編集(&E)", "選択した文字を編集します", nullptr, E::FirstText, nullptr, kEdits, nullptr},
    {32905, "削除(&D)", "選択した文字を削除します", nullptr, E::FirstText, nullptr, kEdits, nullptr},
    {33052, "複製(&C)", "選択した文字を複製します", nullptr, E::FirstText, nullptr, kEdits, nullptr},
    // View
    {cmd::kSplitView, "分割ウィンドウ表示(&S)", "3Dモデルと展開図を並べて表示します", nullptr, E::Always, nullptr, 0, "split_view"},
    {cmd::kDevelopmentOnly, "展開図ウィンドウのみ表示(&U)", "展開図だけを表示します", nullptr, E::Always, nullptr, 0, "dev_only"},
    {cmd::kWholeFigure, "全体表示(&H)", "展開図全体が見えるように表示します", nullptr, E::Dev, nullptr, 0, "whole"},
    {cmd::kShowGrid, "グリッドを表示(&G)", "グリッドを表示します", "Ctrl+B", E::Always, GridShown, 0, nullptr},
    {cmd::kShowGuides, "ガイドを表示(&D)", "ガイドを表示します", nullptr, E::Always, GuidesShown, 0, nullptr},
    {cmd::kSnapToGrid, "グリッドにスナップ(&S)", "要素の移動をグリッドに合わせます", nullptr, E::Always, SnapOn, 0, nullptr},
    {cmd::kEmphasizeFolds, "折り線の強調表示(&F)", "折り線を強調して表示します", nullptr, E::Dev, FoldsEmphasized, 0, "emphasize_folds"},
    {cmd::kShowEdgeNumbers, "辺の接続番号を表示する(&N)", "のりしろで貼り合わせる辺の番号を表示します", nullptr, E::Both, EdgeNumbersShown, 0, nullptr},
    {cmd::kShowFoldAngles, "辺の曲げ角度を表示する(&L)", "折り線の曲げ角度を表示します", nullptr, E::Both, FoldAnglesShown, 0, nullptr},
    {cmd::kShowPageNumbers, "確認用のページ番号を表示する(&G)", "確認用のページ番号を表示します", nullptr, E::Dev, PageNumbersShown, 0, "page_numbers"},
    {cmd::kShowFlaps, "のりしろを表示する(&P)", "のりしろを表示します", nullptr, E::Dev, FlapsShown, kBusy, nullptr},
    {cmd::kOverflowPaint, "はみ出し塗りを行う(&O)", "面の色を外側にはみ出して塗ります", nullptr, E::Dev, OverflowPainted, 0, nullptr},
    {cmd::kOverflowPaintPrompt, "はみ出し塗り", "はみ出し塗り", nullptr, E::Dev, OverflowPainted, 0, nullptr},
    {cmd::kShowPartNames, "パーツ名を表示する(&A)", "パーツ名を表示します", nullptr, E::Dev, PartNamesShown, 0, nullptr},
    {cmd::kLineAlphaOnScreen, "印刷設定の線の濃さを反映する(&B)", "印刷設定の線の濃さで表示します", nullptr, E::Dev, LineAlphaOn, 0, nullptr},
    {cmd::kInterferenceCheck, "パーツ移動時に干渉チェックを行う(&K)", "パーツどうしの重なりを調べます", nullptr, E::Dev, InterferenceOn, kBusy, nullptr},
    {cmd::kHighlightSeams, "切開部分を強調表示する(&E)", "切開部分を強調表示する", nullptr, E::Dev, SeamsHighlighted, kBusy, nullptr},
    {cmd::kPartsListDialog, "パーツの一覧を表示する(&T)", "パーツの一覧を表示する", nullptr, E::Dev, PartsListShown, 0, nullptr},
    // Settings and help
    {cmd::kOptions, "各種設定(&O)...", "プログラムの各種設定を変更します", nullptr, E::Always, nullptr, 0, nullptr},
    {cmd::kResetSettings, "設定を初期状態に戻す(&R)...", "次回の起動時に各種設定を初期状態に戻します", nullptr, E::Always, nullptr, 0, nullptr},
    {cmd::kHelp, "ヘルプ(&H)", "ヘルプを表示します", "F1", E::Always, nullptr, 0, nullptr},
    {cmd::kHomePage, "ホームページ(&W)", "ホームページを開きます", nullptr, E::Always, nullptr, 0, nullptr},
    {cmd::kCheckUpdate, "ソフトウェアの更新を確認(&C)...", "新しいバージョンが公開されていないか確認します", nullptr, E::Always, nullptr, 0, nullptr},
    {cmd::kAppAbout, "バージョン情報(&A)...", "プログラムのバージョンを表示します", nullptr, E::Always, nullptr, 0, nullptr},
};
// clang-format on

}  // namespace

// The span points at the constant array itself, so it stays valid for the whole run and gives the
// rows in the order written above.
std::span<const CommandDef> CommandDefinitions() {
    return kDefs;
}

// Gives the lock that applies now as 0, 1 or 2. The stored level alone is not enough to tell,
// since a document that holds a pass counts as unlocked whatever its level.
int EditLockInForce(const PMdoc& d) {
    // A document opened from a locked file after its pass was entered keeps
    // its lock level; only a lock without the pass entered protects it.
    if (d.lockLevel == 0 || !d.pass.empty()) return 0;
    // Levels above 2 are folded into 2. Without a pass, level 1 gives 1 and level 3 gives 2; with
    // a pass, both have already left with 0 above.
    return d.lockLevel >= 2 ? 2 : 1;
}

// Builds a new snapshot on each call and keeps nothing between calls, so rules working on one
// state all see the same answers from the document and the queries.
CommandState ReadCommandState(const CommandQueries& q) {
    CommandState s;
    s.doc = CurrentDocument();
    // Without a document the lock and animation fields keep the values CommandState starts with.
    if (s.doc) {
        s.editLock = EditLockInForce(*s.doc);
        s.animating = s.doc->animating != 0;
    }
    // Each query is optional. Testing it before the call lets a caller leave it unset, and an
    // unset query counts as no.
    s.dragging = q.dragInProgress && q.dragInProgress();
    s.partsListVisible = q.partsListVisible && q.partsListVisible();
    s.devView = q.devViewPresent && q.devViewPresent();
    // Must follow the line above, as it uses devView. Without a development view the caller is not
    // asked about a picked flap side at all.
    s.flapSidePicked = s.devView && q.flapSidePicked && q.flapSidePicked();
    return s;
}

// Adds every row to the table and then gives the table its source of state. The queries are kept
// inside that source, so whatever they refer to has to live as long as the table can still ask.
void DefineCommands(CommandTable& table, CommandQueries queries) {
    // Comes before the loop, because the loop hands icon names to the table and the names resolve
    // only once the resources are registered.
    InitIconResources();
    for (const CommandDef& d : kDefs) {
        const QString text = QString::fromUtf8(d.text);
        // A row without a status tip shows its menu text instead; kMirrorX is one such row.
        QString tip = d.tip ? QString::fromUtf8(d.tip) : text;
        // The two rules are copied out so that the callback holds just them and not the whole row.
        const E enable = d.enable;
        const CheckRule check = d.check;
        // A row counts as checkable exactly when it has a check rule. Missing keys and icons are
        // passed as empty strings, and the gates go along unchanged for the table to apply.
        table.Add(d.id, text, tip, d.key ? QString::fromLatin1(d.key) : QString(), check != nullptr,
                  d.icon ? QString::fromLatin1(d.icon) : QString(), d.gates,
                  [enable, check](const CommandState& s, CmdUI& ui) {
                      // Both fields are written on every call, so nothing is left over from an
                      // earlier state.
                      ui.enabled = Enabled(enable, s);
                      // Testing the rule first leaves rows without one unmarked instead of calling
                      // through null.
                      ui.checked = check && check(s);
                  });
    }
    // The move is the last use of the parameter; from here on the table's source holds the queries
    // and reads the state anew whenever it is called.
    table.SetStateSource([queries = std::move(queries)] { return ReadCommandState(queries); });
}

// Builds the menus in the order they appear on the bar. Not every row of the table has a place
// here: kUnfoldButton, kMirrorX and kOverflowPaintPrompt, for instance, are defined above but
// listed in no menu. The menus share the table's own actions, so a command's state and text are
// kept in one place.
QMenu* BuildMainMenu(QMenuBar& bar, CommandTable& table) {
    // Appends to the end of the menu, so a menu can be filled in several calls with submenus added
    // in between. The position of each call decides where its entries land.
    auto fill = [&](QMenu* menu, std::initializer_list<int> ids) {
        for (int id : ids) {
            // 0 stands for a separator and so can never be used as a command id. An id the table
            // does not know is passed over silently: a misspelt or undefined command shows up as a
            // missing entry, not as an error.
            if (id == 0) menu->addSeparator();
            else if (QAction* a = table.action(id)) menu->addAction(a);
        }
    };
    // Adds a menu to the bar and registers it with the table in one step. Submenus do not come
    // through here and need their own WatchMenu call.
    auto top = [&](const char* title) {
        QMenu* m = bar.addMenu(QString::fromUtf8(title));
        table.WatchMenu(m);
        return m;
    };

    QMenu* file = top("ファイル(&F)");
    // Stops after kImportWorkFile so that the export submenu can be added at this point; the rest
    // of the menu follows in later calls. New and Open stay available under an edit lock, since
    // their gates cover only animation and dragging, while reloading and importing are closed by
    // it.
    fill(file, {cmd::kFileNew, cmd::kFileOpen, cmd::kReloadModel, 0, cmd::kSave, cmd::kSaveAs,
                cmd::kExportPreviousVersion, cmd::kExportEditProtected, 0, cmd::kImportWorkFile});
    QMenu* exports = file->addMenu(QStringLiteral("エクスポート(&E)"));
    table.WatchMenu(exports);
    // None of these rows has a gate, so a locked document can still be exported. kExportObj asks
    // for a development alone; the others need the model as well.
    fill(exports, {cmd::kExportEps, cmd::kExportDxf, cmd::kExportDxfPerPage, cmd::kExportEmf, 0,
                   cmd::kExportObj, cmd::kExportTextureBmp, 0, cmd::kExportImage,
                   cmd::kExportPageImages});
    // The leading 0 parts the print commands from the export submenu, and the trailing one parts
    // the information commands from the recent-file submenu added next.
    fill(file, {0, cmd::kFilePrint, cmd::kFilePrintPreview, cmd::kFilePrintSetup,
                cmd::kPaperAndPrint, 0, cmd::kWorkInfo, cmd::kModelInfo, 0});
    // Left empty and not registered with the table, because its entries are file names and not
    // commands. Whoever receives the returned pointer has to fill it.
    QMenu* recent = file->addMenu(QStringLiteral("最近使ったファイル(&F)"));
    fill(file, {0, cmd::kAppExit});

    QMenu* edit = top("編集(&E)");
    // With one group selected, kGroup is closed because it needs two elements, while kUngroup is
    // open. The trailing 0 sets off the submenu that follows.
    fill(edit, {cmd::kUndo, cmd::kRedo, 0, cmd::kCopy, cmd::kPasteImage, 0, cmd::kGroup,
                cmd::kUngroup, 0});
    QMenu* align = edit->addMenu(QStringLiteral("整列と回転(&A)"));
    table.WatchMenu(align);
    // All eight entries use the Sel rule, so a single selected element already opens them.
    fill(align, {cmd::kAlignLeft, cmd::kAlignHCenter, cmd::kAlignRight, 0, cmd::kAlignTop,
                 cmd::kAlignVCenter, cmd::kAlignBottom, 0, cmd::kRotateLeft, cmd::kRotateRight});

    QMenu* view = top("表示(&V)");
    // With no document open, the split view, development-only view, grid, guide and snap entries
    // still pass their rules. The edge numbers and fold angles need model and development; the
    // remaining entries need the development alone.
    fill(view, {cmd::kSplitView, cmd::kDevelopmentOnly, 0, cmd::kWholeFigure, cmd::kShowGrid,
                cmd::kShowGuides, cmd::kSnapToGrid, 0, cmd::kEmphasizeFolds,
                cmd::kShowEdgeNumbers, cmd::kShowFoldAngles, cmd::kShowPageNumbers,
                cmd::kShowFlaps, cmd::kOverflowPaint, cmd::kShowPartNames,
                cmd::kLineAlphaOnScreen, cmd::kInterferenceCheck, cmd::kHighlightSeams, 0,
                cmd::kPartsListDialog});

    QMenu* model = top("3Dモデル(&M)");
    // Unfolding changes much of this menu: the coordinate change and the entries from
    // kModeCutEdges to kFlipFaces close, as their rule is ModelOnly, and kMirrorBoth opens.
    // kShowFaces and kHideFaces stand side by side as a pair with opposite marks.
    fill(model, {cmd::kLighting, cmd::kShowFaces, cmd::kShowEdges, cmd::kHideFaces,
                 cmd::kTexturedFaces, 0, cmd::kRenderSettings, cmd::kObjectList,
                 cmd::kTextureSettings, 0, cmd::kResetModelPosition, cmd::kRotationCentre,
                 cmd::kChangeCoordinates, 0, cmd::kModeCutEdges, cmd::kModeAvoidCutEdges,
                 cmd::kModeSplitSmooth, cmd::kModeShapeOps, 0, cmd::kEdgePickSingle,
                 cmd::kEdgePickShortestPath, cmd::kSymmetricSelection, 0,
                 cmd::kResetEdgeAttributes, cmd::kCutAllEdges, cmd::kJoinOrphanEdges, 0,
                 cmd::kFlipTextureU, cmd::kFlipTextureV, cmd::kFlipFaces, cmd::kMirrorBoth});

    QMenu* dev = top("展開図(&D)");
    // With a model but no development, just kUnfold and kLineTypes pass their rules. Once a
    // development exists kUnfold closes and the rest open, so kUnfold and kRedoUnfold are never
    // available together.
    fill(dev, {cmd::kUnfold, cmd::kRedoUnfold, cmd::kAnimation, 0, cmd::kToolSelect,
               cmd::kToolRotate, cmd::kToolSeparateJoin, cmd::kToolEdgeColour, cmd::kToolFlap,
               cmd::kToolText, cmd::kToolPartsList, cmd::kToolMeasure, 0, cmd::kAutoLayout,
               cmd::kFigureScale, cmd::kFigureEnlarge, cmd::kFigureShrink, cmd::kJoinNearEdges,
               0, cmd::kFigureInfo, cmd::kLineTypes});

    QMenu* settingsMenu = top("設定(&C)");
    // Neither entry depends on a document or a gate. What kResetSettings does is set in
    // CModelviewerApp::InitInstance; only its text and rules come from here.
    fill(settingsMenu, {cmd::kOptions, 0, cmd::kResetSettings});

    QMenu* help = top("ヘルプ(&H)");
    // These rows are always enabled and have no gates, so they stay usable during an animation or
    // a drag. The handlers of kCheckUpdate and kAppAbout are also set in InitInstance.
    fill(help, {cmd::kHelp, cmd::kHomePage, 0, cmd::kCheckUpdate, 0, cmd::kAppAbout});
    // The one menu the caller needs afterwards; the others are reached through the bar.
    return recent;
}

}  // namespace shell
