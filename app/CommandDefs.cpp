#include "app/CommandDefs.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/settings/ShellOptions.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"

// The icons live in the library's resources, which a static library must
// register itself.
static void InitIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace shell {
namespace {

// The shared enable rules of the commands.
enum class Rule { Always, Model, Dev, ModelOnly, Both, Sel, Sel2, Group, Undo, Redo };

bool HasModel(const PMdoc* d) {
    return d && d->model;
}
bool HasDev(const PMdoc* d) {
    return d && d->development;
}

bool Enabled(Rule r) {
    const PMdoc* d = CurrentDocument();
    switch (r) {
        case Rule::Always: return true;
        case Rule::Model: return HasModel(d);
        case Rule::Dev: return HasDev(d);
        case Rule::ModelOnly: return HasModel(d) && !HasDev(d);
        case Rule::Both: return HasModel(d) && HasDev(d);
        case Rule::Sel: return d && !d->selection.empty();
        case Rule::Sel2: return d && d->selection.size() >= 2;
        case Rule::Group:
            if (!d) return false;
            for (const TKelement* e : d->selection) {
                if (e->kind == 4) return true;
            }
            return false;
        case Rule::Undo:
            if (HasDev(d)) return d->undoDevelopment.size() > 1;
            return HasModel(d) && d->undoModel.size() > 1;
        case Rule::Redo:
            if (HasDev(d)) return !d->redoDevelopment.empty();
            return HasModel(d) && !d->redoModel.empty();
    }
    return false;
}

struct Def {
    int id;
    const char* text;
    const char* tip;  // status bar text; null: the menu text
    const char* key;
    Rule rule;
    bool checkable;
    const char* icon;
};

// clang-format off
const Def kDefs[] = {
    // File
    {cmd::kFileNew, "新規作成(&N)", "新しい作品を作成します", "Ctrl+N", Rule::Always, false, nullptr},
    {cmd::kFileOpen, "開く(&O)...", "3Dモデルまたは作品ファイルを開きます", "Ctrl+O", Rule::Always, false, "open"},
    {cmd::kReloadModel, "3Dモデルの再読み込み(&R)...", "展開図を保ったまま3Dモデルを読み込み直します", nullptr, Rule::Dev, false, nullptr},
    {cmd::kSave, "上書き保存(&S)", "作品を保存します", "Ctrl+S", Rule::Model, false, "save"},
    {cmd::kSaveAs, "名前を付けて保存(&A)...", "作品に名前を付けて保存します", nullptr, Rule::Model, false, nullptr},
    {cmd::kExportPreviousVersion, "旧バージョン形式で保存(&V)...", "前のバージョンで読める形式で保存します", nullptr, Rule::Model, false, nullptr},
    {cmd::kExportEditProtected, "編集禁止ファイルとして書き出す(&L)...", "編集を禁止した作品ファイルを書き出します", nullptr, Rule::Model, false, nullptr},
    {cmd::kImportWorkFile, "作品ファイルを追加で読み込む(&I)...", "別の作品ファイルを現在の作品に追加します", nullptr, Rule::Model, false, nullptr},
    {cmd::kExportEps, "EPS形式(&E)...", "展開図をEPSファイルに書き出します", nullptr, Rule::Both, false, nullptr},
    {cmd::kExportDxf, "DXF形式(&D)...", "展開図をDXFファイルに書き出します", nullptr, Rule::Both, false, nullptr},
    {cmd::kExportDxfPerPage, "DXF形式・ページ毎(&G)...", "展開図をページ毎のDXFファイルに書き出します", nullptr, Rule::Both, false, nullptr},
    {cmd::kExportEmf, "EMF形式(&M)...", "展開図をEMFファイルに書き出します", nullptr, Rule::Both, false, nullptr},
    {cmd::kExportObj, "OBJ形式(&O)...", "展開図をテクスチャ座標とした3DモデルをOBJファイルに書き出します", nullptr, Rule::Dev, false, nullptr},
    {cmd::kExportTextureBmp, "テクスチャ編集用ビットマップ(&B)...", "テクスチャを描くためのビットマップを書き出します", nullptr, Rule::Both, false, nullptr},
    {cmd::kExportImage, "単一の展開図画像(&S)...", "展開図全体を1枚の画像に書き出します", nullptr, Rule::Both, false, "export_image"},
    {cmd::kExportPageImages, "ページ毎の展開図画像(&P)...", "展開図をページ毎の画像に書き出します", nullptr, Rule::Both, false, nullptr},
    {cmd::kFilePrint, "印刷(&P)...", "展開図を印刷します", "Ctrl+P", Rule::Both, false, "print"},
    {cmd::kFilePrintPreview, "印刷プレビュー(&V)", "印刷結果を画面で確認します", nullptr, Rule::Dev, false, nullptr},
    {cmd::kFilePrintSetup, "プリンターの設定(&R)...", "プリンターを選びます", nullptr, Rule::Always, false, nullptr},
    {cmd::kPaperAndPrint, "用紙と印刷の設定(&U)...", "用紙の大きさと向き、余白、印刷の設定を変更します", nullptr, Rule::Always, false, nullptr},
    {cmd::kWorkInfo, "作品情報(&T)...", "作者とコメントを編集します", nullptr, Rule::Model, false, nullptr},
    {cmd::kModelInfo, "モデル情報(&M)...", "3Dモデルの頂点数と面数を表示します", nullptr, Rule::Model, false, nullptr},
    {cmd::kAppExit, "終了(&X)", "プログラムを終了します", nullptr, Rule::Always, false, nullptr},
    // Edit
    {cmd::kUndo, "直前の操作を取り消す(&Z)", "直前の操作を取り消します", "Ctrl+Z", Rule::Undo, false, "undo"},
    {cmd::kRedo, "直前の操作をやり直す(&R)", "取り消した操作をやり直します", "Ctrl+Y", Rule::Redo, false, "redo"},
    {cmd::kCopy, "展開図をクリップボードにコピー(&C)", "展開図を画像としてクリップボードにコピーします", nullptr, Rule::Both, false, "copy"},
    {cmd::kPasteImage, "画像の貼り付け(&I)...", "画像ファイルを展開図に貼り付けます", nullptr, Rule::Both, false, "paste_image"},
    {cmd::kGroup, "グループ化(&G)", "選択した要素をまとめます", "Ctrl+G", Rule::Sel2, false, "group"},
    {cmd::kUngroup, "グループ解除(&U)", "選択したグループを解除します", nullptr, Rule::Group, false, "ungroup"},
    {cmd::kAlignLeft, "左揃え(&L)", "選択した要素の左端を揃えます", nullptr, Rule::Sel, false, "align_left"},
    {cmd::kAlignHCenter, "左右中央揃え(&C)", "選択した要素の左右の中心を揃えます", nullptr, Rule::Sel, false, "align_hcenter"},
    {cmd::kAlignRight, "右揃え(&R)", "選択した要素の右端を揃えます", nullptr, Rule::Sel, false, "align_right"},
    {cmd::kAlignTop, "上揃え(&T)", "選択した要素の上端を揃えます", nullptr, Rule::Sel, false, "align_top"},
    {cmd::kAlignVCenter, "上下中央揃え(&M)", "選択した要素の上下の中心を揃えます", nullptr, Rule::Sel, false, "align_vcenter"},
    {cmd::kAlignBottom, "下揃え(&B)", "選択した要素の下端を揃えます", nullptr, Rule::Sel, false, "align_bottom"},
    {cmd::kRotateLeft, "左に90度回転(&E)", "選択したパーツを左に90度回転します", nullptr, Rule::Sel, false, "rotate_left"},
    {cmd::kRotateRight, "右に90度回転(&I)", "選択したパーツを右に90度回転します", nullptr, Rule::Sel, false, "rotate_right"},
    // 3D model
    {cmd::kLighting, "照光オン(&L)", "3Dモデルに光を当てて表示します", nullptr, Rule::Model, true, "lighting"},
    {cmd::kShowFaces, "面を表示する(&A)", "3Dモデルの面を表示します", nullptr, Rule::Model, true, nullptr},
    {cmd::kShowEdges, "辺を表示する(&E)", "3Dモデルの辺を表示します", nullptr, Rule::Model, true, nullptr},
    {cmd::kHideFaces, "面を表示しない(&H)", "面を表示しない", nullptr, Rule::Model, true, nullptr},
    {cmd::kTexturedFaces, "面の描画にテクスチャと色を使用する(&X)", "面をテクスチャと材質の色で描きます", nullptr, Rule::Model, true, "textured"},
    {cmd::kRenderSettings, "描画設定(&O)...", "3Dモデルの描画設定を表示します", nullptr, Rule::Always, false, nullptr},
    {cmd::kObjectList, "オブジェクトリストを表示(&O)...", "3Dモデルのオブジェクトの一覧を表示します", nullptr, Rule::Model, false, nullptr},
    {cmd::kTextureSettings, "テクスチャの設定(&T)...", "材質とテクスチャを設定します", nullptr, Rule::Model, false, nullptr},
    {cmd::kResetModelPosition, "モデルの位置を初期状態に戻す(&S)", "3Dモデルの表示位置と向きを元に戻します", nullptr, Rule::Model, false, "reset_position"},
    {cmd::kRotationCentre, "回転中心を変更(&C)", "クリックした点を回転の中心にします", "Ctrl+W", Rule::Always, false, nullptr},
    {cmd::kChangeCoordinates, "モデルの座標系を変更する(&M)...", "3Dモデルの向きを変更します", nullptr, Rule::ModelOnly, false, nullptr},
    {cmd::kModeCutEdges, "切開する辺を指定(&K)", "展開の際に切り開く辺を指定します", nullptr, Rule::ModelOnly, true, "mode_cut"},
    {cmd::kModeAvoidCutEdges, "切開しない辺を指定(&N)", "展開の際に切り開かない辺を指定します", nullptr, Rule::ModelOnly, true, nullptr},
    {cmd::kModeSplitSmooth, "辺を分割して滑らかにする(&D)", "指定した辺を分割して形を滑らかにします", nullptr, Rule::ModelOnly, true, "mode_split"},
    {cmd::kModeShapeOps, "簡易形状編集(&E)", "頂点の移動や辺の分割などで形を編集します", nullptr, Rule::ModelOnly, true, "mode_shape"},
    {cmd::kEdgePickSingle, "辺を1つずつ指定(&S)", "辺を1つずつクリックして指定します", nullptr, Rule::ModelOnly, true, "edge_single"},
    {cmd::kEdgePickShortestPath, "2点を結ぶ最短経路で指定(&P)", "2つの頂点を結ぶ最短経路の辺を指定します", nullptr, Rule::ModelOnly, true, "edge_path"},
    {cmd::kSymmetricSelection, "左右対称な辺も同時に指定する(&S)", "左右対称な位置にある辺も同時に指定します", nullptr, Rule::ModelOnly, true, "symmetric"},
    {cmd::kResetEdgeAttributes, "辺の属性をリセットする(&R)", "辺の切開指定を全て解除します", nullptr, Rule::ModelOnly, false, nullptr},
    {cmd::kCutAllEdges, "全ての辺を切開する辺に指定する(&A)", "全ての辺を切開する辺に指定します", nullptr, Rule::ModelOnly, false, nullptr},
    {cmd::kJoinOrphanEdges, "互いに隣接する孤立辺を接合する(&G)", "接続されていない隣り合う辺を接合します", nullptr, Rule::ModelOnly, false, nullptr},
    {cmd::kFlipTextureU, "テクスチャのU座標を反転する(&U)", "テクスチャを左右に反転します", nullptr, Rule::ModelOnly, false, nullptr},
    {cmd::kFlipTextureV, "テクスチャのV座標を反転する(&V)", "テクスチャを上下に反転します", nullptr, Rule::ModelOnly, false, nullptr},
    {cmd::kFlipFaces, "面の向きを反転(&I)", "表示中のオブジェクトの面の表裏を反転します", nullptr, Rule::ModelOnly, false, nullptr},
    {cmd::kMirrorX, "X軸方向に鏡映反転", nullptr, nullptr, Rule::ModelOnly, false, nullptr},
    {cmd::kMirrorY, "Y軸方向に鏡映反転", nullptr, nullptr, Rule::ModelOnly, false, nullptr},
    {cmd::kMirrorZ, "Z軸方向に鏡映反転", nullptr, nullptr, Rule::ModelOnly, false, nullptr},
    {cmd::kMirrorBoth, "3Dモデルと展開図を鏡映反転する(&T)", "3Dモデルと展開図を左右反転します", nullptr, Rule::Both, false, nullptr},
    // Development
    {cmd::kUnfold, "展開する(&G)", "3Dモデルを展開します", nullptr, Rule::ModelOnly, false, nullptr},
    {cmd::kUnfoldButton, "展開", "3Dモデルを展開します", nullptr, Rule::Model, false, nullptr},
    {cmd::kRedoUnfold, "展開をやり直す(&R)...", "展開図を破棄して展開前に戻ります", nullptr, Rule::Dev, false, nullptr},
    {cmd::kAnimation, "アニメーション(&A)", "展開図を組み立てるアニメーションを表示します", "Ctrl+Shift+A", Rule::Dev, false, nullptr},
    {cmd::kToolSelect, "選択と移動(&S)", "展開図の要素を選択して移動します", nullptr, Rule::Dev, true, "tool_select"},
    {cmd::kToolRotate, "パーツの回転(&R)", "パーツを回転します", nullptr, Rule::Dev, true, "tool_rotate"},
    {cmd::kToolSeparateJoin, "面の分離と接続(&J)", "辺で面を切り離したり接続したりします", nullptr, Rule::Dev, true, "tool_separate"},
    {cmd::kToolEdgeColour, "辺の色の指定(&C)", "辺の色を指定します", nullptr, Rule::Dev, true, "tool_edge_colour"},
    {cmd::kToolFlap, "のりしろの編集(&F)", "のりしろの有無と形を編集します", nullptr, Rule::Dev, true, "tool_flap"},
    {cmd::kToolText, "文字の入力(&T)", "展開図に文字を配置します", nullptr, Rule::Dev, true, "tool_text"},
    {cmd::kToolPartsList, "対応する面の確認(&K)", "展開図と3Dモデルの対応する面を確認します", nullptr, Rule::Dev, true, "tool_parts_list"},
    {cmd::kToolMeasure, "距離の計測(&M)", "2点間の距離を計測します", nullptr, Rule::Dev, true, nullptr},
    {cmd::kAutoLayout, "自動レイアウト(&L)", "パーツを用紙に自動で配置します", nullptr, Rule::Dev, false, "auto_layout"},
    {cmd::kFigureScale, "展開図のサイズ変更(&Z)...", "展開図の大きさを変更します", nullptr, Rule::Dev, false, nullptr},
    {cmd::kFigureEnlarge, "展開図を10%拡大する(&E)", "展開図を10%拡大します", nullptr, Rule::Dev, false, nullptr},
    {cmd::kFigureShrink, "展開図を10%縮小する(&H)", "展開図を10%縮小します", nullptr, Rule::Dev, false, nullptr},
    {cmd::kJoinNearEdges, "近接する辺と辺の接合(&J)...", "近くにある辺どうしを接合します", nullptr, Rule::Dev, false, nullptr},
    {cmd::kFigureInfo, "展開図情報(&I)...", "展開図のパーツ数と大きさを表示します", nullptr, Rule::Dev, false, nullptr},
    {cmd::kLineTypes, "線種の設定(&Y)...", "山折り線、谷折り線、切り取り線の線種を設定します", nullptr, Rule::Model, false, nullptr},
    // View
    {cmd::kSplitView, "分割ウィンドウ表示(&S)", "3Dモデルと展開図を並べて表示します", nullptr, Rule::Always, false, "split_view"},
    {cmd::kDevelopmentOnly, "展開図ウィンドウのみ表示(&U)", "展開図だけを表示します", nullptr, Rule::Always, false, "dev_only"},
    {cmd::kWholeFigure, "全体表示(&H)", "展開図全体が見えるように表示します", nullptr, Rule::Dev, false, "whole"},
    {cmd::kShowGrid, "グリッドを表示(&G)", "グリッドを表示します", "Ctrl+B", Rule::Always, true, nullptr},
    {cmd::kShowGuides, "ガイドを表示(&D)", "ガイドを表示します", nullptr, Rule::Always, true, nullptr},
    {cmd::kSnapToGrid, "グリッドにスナップ(&S)", "要素の移動をグリッドに合わせます", nullptr, Rule::Always, true, nullptr},
    {cmd::kEmphasizeFolds, "折り線の強調表示(&F)", "折り線を強調して表示します", nullptr, Rule::Dev, true, "emphasize_folds"},
    {cmd::kShowEdgeNumbers, "辺の接続番号を表示する(&N)", "のりしろで貼り合わせる辺の番号を表示します", nullptr, Rule::Both, true, nullptr},
    {cmd::kShowFoldAngles, "辺の曲げ角度を表示する(&L)", "折り線の曲げ角度を表示します", nullptr, Rule::Both, true, nullptr},
    {cmd::kShowPageNumbers, "確認用のページ番号を表示する(&G)", "確認用のページ番号を表示します", nullptr, Rule::Dev, true, "page_numbers"},
    {cmd::kShowFlaps, "のりしろを表示する(&P)", "のりしろを表示します", nullptr, Rule::Dev, true, nullptr},
    {cmd::kOverflowPaint, "はみ出し塗りを行う(&O)", "面の色を外側にはみ出して塗ります", nullptr, Rule::Dev, true, nullptr},
    {cmd::kOverflowPaintPrompt, "はみ出し塗り", "はみ出し塗り", nullptr, Rule::Dev, true, nullptr},
    {cmd::kShowPartNames, "パーツ名を表示する(&A)", "パーツ名を表示します", nullptr, Rule::Dev, true, nullptr},
    {cmd::kLineAlphaOnScreen, "印刷設定の線の濃さを反映する(&B)", "印刷設定の線の濃さで表示します", nullptr, Rule::Dev, true, nullptr},
    {cmd::kInterferenceCheck, "パーツ移動時に干渉チェックを行う(&K)", "パーツどうしの重なりを調べます", nullptr, Rule::Dev, true, nullptr},
    {cmd::kHighlightSeams, "切開部分を強調表示する(&E)", "切開部分を強調表示する", nullptr, Rule::Dev, true, nullptr},
    {cmd::kPartsListDialog, "パーツの一覧を表示する(&T)", "パーツの一覧を表示する", nullptr, Rule::Dev, true, nullptr},
    // Settings and help
    {cmd::kOptions, "各種設定(&O)...", "プログラムの各種設定を変更します", nullptr, Rule::Always, false, nullptr},
    {cmd::kResetSettings, "設定を初期状態に戻す(&R)...", "次回の起動時に各種設定を初期状態に戻します", nullptr, Rule::Always, false, nullptr},
    {cmd::kHelp, "ヘルプ(&H)", "ヘルプを表示します", "F1", Rule::Always, false, nullptr},
    {cmd::kHomePage, "ホームページ(&W)", "ホームページを開きます", nullptr, Rule::Always, false, nullptr},
    {cmd::kCheckUpdate, "ソフトウェアの更新を確認(&C)...", "新しいバージョンが公開されていないか確認します", nullptr, Rule::Always, false, nullptr},
    {cmd::kAppAbout, "バージョン情報(&A)...", "プログラムのバージョンを表示します", nullptr, Rule::Always, false, nullptr},
};
// clang-format on

// Check states that follow program state this shell already holds.
bool CheckOf(int id, bool& checked) {
    const int tool = CurrentDevTool;
    const int mode = CurrentModelEditMode;
    switch (id) {
        case cmd::kToolSelect: checked = tool == 1; return true;
        case cmd::kToolFlap: checked = tool == 2; return true;
        case cmd::kToolRotate: checked = tool == 3; return true;
        case cmd::kToolSeparateJoin: checked = tool == 4; return true;
        case cmd::kToolText: checked = tool == 5; return true;
        case cmd::kToolPartsList: checked = tool == 6; return true;
        case cmd::kToolEdgeColour: checked = tool == 7; return true;
        case cmd::kToolMeasure: checked = tool == 8; return true;
        case cmd::kModeCutEdges: checked = mode == 1; return true;
        case cmd::kModeAvoidCutEdges: checked = mode == 2; return true;
        case cmd::kModeSplitSmooth: checked = mode == 3; return true;
        case cmd::kModeShapeOps: checked = mode == 4; return true;
        case cmd::kEdgePickSingle: checked = shellOptions().EdgeSelectionMethod == 0; return true;
        case cmd::kEdgePickShortestPath:
            checked = shellOptions().EdgeSelectionMethod == 1;
            return true;
        case cmd::kSymmetricSelection: checked = bSymmetricEdgeEdit; return true;
        case cmd::kLighting: checked = shellOptions().ModelLightingOn != 0; return true;
        case cmd::kTexturedFaces: checked = shellOptions().FaceColorMode == 0; return true;
        case cmd::kSnapToGrid: checked = shellOptions().bSnapToGrid != 0; return true;
        case cmd::kShowPartNames: checked = shellOptions().bDispPartsName != 0; return true;
        case cmd::kLineAlphaOnScreen:
            checked = shellOptions().bApplyTransparencyToEdgeDraw != 0;
            return true;
        default: return false;
    }
}

}  // namespace

void DefineCommands(CommandTable& table) {
    InitIconResources();
    for (const Def& d : kDefs) {
        const QString text = QString::fromUtf8(d.text);
        QString tip = d.tip ? QString::fromUtf8(d.tip) : text;
        table.Add(d.id, text, tip, d.key ? QString::fromLatin1(d.key) : QString(), d.checkable,
                  d.icon ? QString::fromLatin1(d.icon) : QString());
        const Rule rule = d.rule;
        const int id = d.id;
        table.SetUpdate(id, [rule, id](CmdUI& ui) {
            ui.enabled = Enabled(rule);
            CheckOf(id, ui.checked);
        });
    }
}

QMenu* BuildMainMenu(QMenuBar& bar, CommandTable& table) {
    auto fill = [&](QMenu* menu, std::initializer_list<int> ids) {
        for (int id : ids) {
            if (id == 0) menu->addSeparator();
            else if (QAction* a = table.action(id)) menu->addAction(a);
        }
    };
    auto top = [&](const char* title) {
        QMenu* m = bar.addMenu(QString::fromUtf8(title));
        table.WatchMenu(m);
        return m;
    };

    QMenu* file = top("ファイル(&F)");
    fill(file, {cmd::kFileNew, cmd::kFileOpen, cmd::kReloadModel, 0, cmd::kSave, cmd::kSaveAs,
                cmd::kExportPreviousVersion, cmd::kExportEditProtected, 0, cmd::kImportWorkFile});
    QMenu* exports = file->addMenu(QStringLiteral("エクスポート(&E)"));
    table.WatchMenu(exports);
    fill(exports, {cmd::kExportEps, cmd::kExportDxf, cmd::kExportDxfPerPage, cmd::kExportEmf, 0,
                   cmd::kExportObj, cmd::kExportTextureBmp, 0, cmd::kExportImage,
                   cmd::kExportPageImages});
    fill(file, {0, cmd::kFilePrint, cmd::kFilePrintPreview, cmd::kFilePrintSetup,
                cmd::kPaperAndPrint, 0, cmd::kWorkInfo, cmd::kModelInfo, 0});
    QMenu* recent = file->addMenu(QStringLiteral("最近使ったファイル(&F)"));
    fill(file, {0, cmd::kAppExit});

    QMenu* edit = top("編集(&E)");
    fill(edit, {cmd::kUndo, cmd::kRedo, 0, cmd::kCopy, cmd::kPasteImage, 0, cmd::kGroup,
                cmd::kUngroup, 0});
    QMenu* align = edit->addMenu(QStringLiteral("整列と回転(&A)"));
    table.WatchMenu(align);
    fill(align, {cmd::kAlignLeft, cmd::kAlignHCenter, cmd::kAlignRight, 0, cmd::kAlignTop,
                 cmd::kAlignVCenter, cmd::kAlignBottom, 0, cmd::kRotateLeft, cmd::kRotateRight});

    QMenu* view = top("表示(&V)");
    fill(view, {cmd::kSplitView, cmd::kDevelopmentOnly, 0, cmd::kWholeFigure, cmd::kShowGrid,
                cmd::kShowGuides, cmd::kSnapToGrid, 0, cmd::kEmphasizeFolds,
                cmd::kShowEdgeNumbers, cmd::kShowFoldAngles, cmd::kShowPageNumbers,
                cmd::kShowFlaps, cmd::kOverflowPaint, cmd::kShowPartNames,
                cmd::kLineAlphaOnScreen, cmd::kInterferenceCheck, cmd::kHighlightSeams, 0,
                cmd::kPartsListDialog});

    QMenu* model = top("3Dモデル(&M)");
    fill(model, {cmd::kLighting, cmd::kShowFaces, cmd::kShowEdges, cmd::kHideFaces,
                 cmd::kTexturedFaces, 0, cmd::kRenderSettings, cmd::kObjectList,
                 cmd::kTextureSettings, 0, cmd::kResetModelPosition, cmd::kRotationCentre,
                 cmd::kChangeCoordinates, 0, cmd::kModeCutEdges, cmd::kModeAvoidCutEdges,
                 cmd::kModeSplitSmooth, cmd::kModeShapeOps, 0, cmd::kEdgePickSingle,
                 cmd::kEdgePickShortestPath, cmd::kSymmetricSelection, 0,
                 cmd::kResetEdgeAttributes, cmd::kCutAllEdges, cmd::kJoinOrphanEdges, 0,
                 cmd::kFlipTextureU, cmd::kFlipTextureV, cmd::kFlipFaces, cmd::kMirrorBoth});

    QMenu* dev = top("展開図(&D)");
    fill(dev, {cmd::kUnfold, cmd::kRedoUnfold, cmd::kAnimation, 0, cmd::kToolSelect,
               cmd::kToolRotate, cmd::kToolSeparateJoin, cmd::kToolEdgeColour, cmd::kToolFlap,
               cmd::kToolText, cmd::kToolPartsList, cmd::kToolMeasure, 0, cmd::kAutoLayout,
               cmd::kFigureScale, cmd::kFigureEnlarge, cmd::kFigureShrink, cmd::kJoinNearEdges,
               0, cmd::kFigureInfo, cmd::kLineTypes});

    QMenu* settingsMenu = top("設定(&C)");
    fill(settingsMenu, {cmd::kOptions, 0, cmd::kResetSettings});

    QMenu* help = top("ヘルプ(&H)");
    fill(help, {cmd::kHelp, cmd::kHomePage, 0, cmd::kCheckUpdate, 0, cmd::kAppAbout});
    return recent;
}

}  // namespace shell
