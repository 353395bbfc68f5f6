// Opening and importing through the document glue: dispatch by extension,
// every failure leaves the open document as it was, the steps after a
// successful open, the edit lock and the import rules.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

#include "AppFakes.h"
#include "app/AppStrings.h"
#include "app/Document.h"
#include "app/DocumentGlue.h"
#include "app/MainFrame.h"
#include "app/QtPlatform.h"
#include "app/ToolState.h"
#include "app/settings/ShellOptions.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/base/Options.h"
#include "core/edit/MirrorOps.h"
#include "io/EditProtection.h"
#include "io/LoaderOBJ.h"
#include "io/SixKsWriter.h"
#include "io/WorkFile.h"
#include "platform/QtFontCatalog.h"
#include "platform/Services.h"
#include "platform/Strings.h"
#include "support/FakeProgress.h"
#include "support/Fakes.h"
#include "support/CorpusModels.h"
#include "support/ModelBuilders.h"
#include "views/development/DevViewCore.h"

namespace {

// Eight corners and six quads of a cube with edge 10, its face indices counted from 1 as OBJ has
// it. The text serves twice: the fake readers parse it from memory, and OpenSomething writes it to
// disk so that the same base file also loads when a test has put the real readers in.
constexpr const char* kCubeObj =
    "v 0 0 0\nv 10 0 0\nv 10 10 0\nv 0 10 0\nv 0 0 10\nv 10 0 10\nv 10 10 10\nv 0 10 10\n"
    "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";

// Parses the constant and ignores the bytes of the file being opened, so a test can create its
// file with the content "x" and still get a cube. The document must already have its model. The
// loader's status is passed on, 0 meaning success.
int ReadCube(PMdoc* doc) {
    return LoaderOBJ(doc->path, doc->model.get()).LoadFromText(kCubeObj);
}

// A work file of the binary layout holding the cube, unlocked and sound.
int ReadCubeWorkFile(PMdoc* doc, int* version) {
    *version = 3;
    // A failed parse ends here, before the clean-up and the digest work on a half-filled model.
    if (ReadCube(doc) != 0) return 1;
    doc->CleanUpModel(false);
    doc->PrepareModel();
    // The digest covers faces and edges, so it is taken after the clean-up and the preparation
    // have settled them. The empty pass and level 0 must agree with the document's own lock
    // fields, or the open would refuse the file with 131.
    doc->digest = FormatModelDigest(*doc->model, "", 0);
    return 0;
}

// Wires a DocumentGlue to fakes that record what it asks for, so a test can drive an open and then
// check messages, hints, viewer starts and closes. Member order matters: the guards are built
// first and destroyed last, and the document exists before the glue that refers to it. The
// callbacks capture this, so a Fixture must stay where it was built.
struct Fixture {
    fakes::PlatformGuard platform;
    appfakes::Guard guard;
    QTemporaryDir dir;
    CModelviewerDoc doc;
    glue::DocumentGlue glue{doc};
    // Hints sent to the views, in order. An empty list after a failed open proves that the views
    // were not told to update.
    std::vector<int> hints;
    int wizardRuns = 0;
    std::vector<std::string> readersRun;
    QStringList recent;
    QStringList viewerStarts;
    // What the fake viewer start reports back. False by default, so a test that expects a started
    // viewer has to set it.
    bool viewerStarts_ok = false;
    int closes = 0;

    Fixture() {
        doc.AddViewListener([this](int h) { hints.push_back(h); });
        // The comma expression counts the run and then returns true.
        glue.orientationWizard = [this] { return ++wizardRuns, true; };
        glue.addToRecent = [this](const QString& p) { recent << p; };
        glue.launchViewer = [this](const QString& p) {
            viewerStarts << p;
            return viewerStarts_ok;
        };
        glue.closeProgram = [this] { ++closes; };
        // Makes a reader that notes its name before parsing, so even a failing parse would show
        // which table entry was picked. The name is kept as a pointer, which is fine for the
        // string literals passed here.
        auto cube = [this](const char* name) {
            return [this, name](const std::string&, PMdoc* d, int*) {
                readersRun.push_back(name);
                return ReadCube(d);
            };
        };
        // The work file entry has to stay first, because several tests replace readers[0].read to
        // change what a .kvx yields. There is no .stl entry, which leaves that extension free for
        // tests that append a reader of their own. Both .6ks and .6kt record the name "6ks".
        glue.readers = {
            {".kvx", [](const std::string&, PMdoc* d, int* v) { return ReadCubeWorkFile(d, v); },
             false, glue::kPostWorkFileBinary},
            {".obj", cube("obj"), false, glue::kPostPlain},
            {".mqo", cube("mqo"), false, glue::kPostMqo},
            {".6ks", cube("6ks"), false, glue::kPostSixKs},
            {".6kt", cube("6ks"), false, glue::kPostSixKs},
            {".dae", cube("dae"), true, glue::kPostGeo},
        };
    }
    // Creates a file in the temporary folder and returns its full path. The QFile closes when the
    // function returns, so the bytes are on disk before the caller opens the path. The check is an
    // EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
    QString File(const QString& name, const QByteArray& bytes = "x") {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // The open document before the operation, as the user sees it.
    struct Snapshot {
        // Kept for comparing identity; the snapshot does not read through it later.
        PMdoc* doc;
        QString title;
        bool modified;
        size_t undoModel, undoDev;
    };
    // Needs a current document, since the undo sizes are read through it without a null check. It
    // also works before OpenSomething, as the viewer test does with no model loaded.
    Snapshot Take() const {
        PMdoc* d = CurrentDocument();
        return {d, doc.GetTitle(), doc.IsModified(), d->undoModel.size(),
                d->undoDevelopment.size()};
    }
    // Compares the document's address and the lengths of the undo lists, not the model's contents.
    // A test that cares about more, such as the number of parts, has to check that itself.
    void ExpectUnchanged(const Snapshot& s) const {
        EXPECT_EQ(CurrentDocument(), s.doc);
        EXPECT_EQ(doc.GetTitle(), s.title);
        EXPECT_EQ(doc.IsModified(), s.modified);
        EXPECT_EQ(CurrentDocument()->undoModel.size(), s.undoModel);
        EXPECT_EQ(CurrentDocument()->undoDevelopment.size(), s.undoDev);
    }
    // An opened, modified document to lose nothing of.
    void OpenSomething() {
        // In a void helper an ASSERT leaves just the helper, so the calling test would carry on
        // after a failure here. The title becomes "base", which the save question test relies on.
        ASSERT_TRUE(glue.OpenFile(File("base.obj", kCubeObj)));
        doc.SetModifiedFlag(true);
        // Clears what this open itself recorded, so later expectations see just the operation
        // under test. The recent list, the viewer starts and the platform's message log are not
        // cleared; tests that look at those allow for it or clear them.
        guard.messages.shown.clear();
        hints.clear();
        wizardRuns = 0;
        readersRun.clear();
    }
};

TEST(DocumentGlue, DispatchByExtensionIgnoresCase) {
    struct Case {
        const char* name;
        const char* reader;  // null: refused with 174
        bool wizard;
    };
    // Among these files the wizard is expected for .obj alone. "c.6KT" checks two things at once:
    // the upper case is ignored and the entry shares the 6ks reader. "noext" has no dot at all and
    // gets the same refusal as an unknown extension.
    const Case cases[] = {{"a.OBJ", "obj", true},   {"b.mqo", "mqo", false},
                          {"c.6KT", "6ks", false},  {"d.Dae", "dae", false},
                          {"e.txt", nullptr, false}, {"noext", nullptr, false}};
    for (const Case& c : cases) {
        Fixture f;
        const QString path = f.File(c.name);
        const bool opened = f.glue.OpenFile(path);
        EXPECT_EQ(opened, c.reader != nullptr) << c.name;
        if (c.reader) {
            // Stops here if no reader ran, since the next line indexes the list.
            ASSERT_EQ(f.readersRun.size(), 1u) << c.name;
            EXPECT_EQ(f.readersRun[0], c.reader);
            EXPECT_TRUE(f.guard.messages.shown.isEmpty()) << c.name;
        } else {
            EXPECT_TRUE(f.readersRun.empty());
            EXPECT_EQ(f.guard.messages.shown, QStringList{shell::Str(174)}) << c.name;
        }
        EXPECT_EQ(f.wizardRuns, c.wizard ? 1 : 0) << c.name;
    }
}

TEST(DocumentGlue, EveryFailureKeepsTheOpenDocument) {
    struct Case {
        const char* what;
        std::function<int(const std::string&, PMdoc*, int*)> read;
        int message;  // 0: none
    };
    // Statuses 1 and 2 both give message 131, while 3 is refused silently. Exceptions must not
    // escape OpenFile, including ones not derived from std::exception, hence the thrown 7. The
    // last reader reports success but adds no object, and that counts as a failure too.
    const Case cases[] = {
        {"status 1", [](const std::string&, PMdoc*, int*) { return 1; }, 131},
        {"status 2", [](const std::string&, PMdoc*, int*) { return 2; }, 131},
        {"status 3", [](const std::string&, PMdoc*, int*) { return 3; }, 0},
        {"throws", [](const std::string&, PMdoc*, int*) -> int { throw std::runtime_error("x"); },
         131},
        {"throws other", [](const std::string&, PMdoc*, int*) -> int { throw 7; }, 131},
        {"no objects left", [](const std::string&, PMdoc*, int*) { return 0; }, 131},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.OpenSomething();
        const auto before = f.Take();
        // Added after OpenSomething, which goes through the .obj entry, so the failing reader
        // meets a document that is already open and modified.
        f.glue.readers.push_back({".stl", c.read, false, glue::kPostPlain});
        EXPECT_FALSE(f.glue.OpenFile(f.File("bad.stl"))) << c.what;
        f.ExpectUnchanged(before);
        if (c.message) {
            EXPECT_EQ(f.guard.messages.shown, QStringList{shell::Str(c.message)}) << c.what;
        } else {
            EXPECT_TRUE(f.guard.messages.shown.isEmpty()) << c.what;
        }
        EXPECT_TRUE(f.hints.empty()) << c.what;
    }
    // A missing file and a folder: 176.
    for (const QString& path : {QStringLiteral("/nonexistent/x.obj"), QDir::tempPath()}) {
        Fixture f;
        f.OpenSomething();
        const auto before = f.Take();
        EXPECT_FALSE(f.glue.OpenFile(path));
        f.ExpectUnchanged(before);
        EXPECT_EQ(f.guard.messages.shown, QStringList{shell::Str(176)});
    }
}

// A file whose every face the clean-up removes is refused in every model
// format: the clean-up says what went, the open says it could not read the
// model, and the open document stays.
TEST(DocumentGlue, AModelCleanedUpToNoFaceIsRefused) {
    // The three corners lie at x = 0, 1 and 2 on one line, so the face has no area. The reader
    // itself succeeds; the refusal has to come from the steps after it.
    const auto sliver = [](const std::string&, PMdoc* d, int*) {
        ModelObject* o = d->model->AddObject();
        ModelFace* face = o->AddFace();
        for (double x : {0.0, 1.0, 2.0}) face->AddCorner(o->AddVertex(x, 0, 0));
        return 0;
    };
    // Says that tidying the data deleted 3 vertices, 1 face and 1 object, which is exactly what
    // the reader above adds.
    const std::string removed = "データ整理のために3個の頂点、1個の面、1個のオブジェクトを削除しました";
    for (int post : {glue::kPostPlain, glue::kPostMqo, glue::kPostGeo, glue::kPostSixKs}) {
        Fixture f;
        f.OpenSomething();
        const auto before = f.Take();
        f.glue.readers.push_back({".stl", sliver, false, post});
        // There are two message logs: the clean-up reports through the platform services and the
        // open through the shell. Clearing this one after the base file leaves just the clean-up
        // of the flat file in it.
        f.platform.messages.shown.clear();
        EXPECT_FALSE(f.glue.OpenFile(f.File("flat.stl"))) << post;
        f.ExpectUnchanged(before);
        EXPECT_EQ(f.guard.messages.shown, QStringList{shell::Str(131)}) << post;
        EXPECT_EQ(f.platform.messages.shown, std::vector<std::string>{removed}) << post;
        EXPECT_TRUE(f.hints.empty()) << post;
    }
}

TEST(DocumentGlue, ASuccessfulOpenStartsClean) {
    Fixture f;
    f.OpenSomething();
    // Both tools are moved away from the values expected after the open, so the checks below show
    // a real reset.
    shell::toolState().devTool = DevTool::Text;
    shell::toolState().modelMode = ModelEditMode::SplitSmooth;
    PMdoc* old = CurrentDocument();
    // With the join on, an .obj open takes the longest path, wizard and join, and sends the second
    // hint checked below.
    options().bAutoMergeOrphanEdgesWhenOpenModel = 1;
    const QString path = f.File("box.obj");
    ASSERT_TRUE(f.glue.OpenFile(path));
    PMdoc* d = CurrentDocument();
    EXPECT_NE(d, old);
    // A model without a development starts with one model snapshot and an empty development list.
    // For a developed work file it is the other way round, as SavedWorkFilesOpenAndImport checks.
    EXPECT_EQ(d->undoModel.size(), 1u);
    EXPECT_TRUE(d->undoDevelopment.empty());
    EXPECT_EQ(shell::toolState().devTool, DevTool::Select);
    EXPECT_EQ(shell::toolState().modelMode, ModelEditMode::View);
    // The development view's guides cross in the middle of the printable
    // area: asked where the view finds them, not where they are stored.
    const CPaper& p = d->settings.paper;
    DevViewCore view;
    view.Resize(*d, 1000, 800);
    // Layout coordinates start at the margin, so the middle is half of the printable size with no
    // margin added. For example, a width of 210 with side margins of 10 gives (210 - 20) / 2 = 95.
    // The point is then turned into screen coordinates, because the hit test works in those.
    const ScreenPoint middle = view.LayoutToScreen(*d, (p.GetWidth() - 2 * p.dPageMarginSide) / 2,
                                                   (p.GetHeight() - 2 * p.dPageMarginTop) / 2);
    EXPECT_EQ(view.HitGuideLine(*d, middle), 3);
    // Once after the install, once more after the wizard and the join.
    EXPECT_EQ(f.hints, (std::vector<int>{1000, 1000}));
    EXPECT_EQ(f.doc.GetTitle(), QStringLiteral("box"));
    EXPECT_FALSE(f.doc.IsModified());
    EXPECT_FALSE(f.doc.IsWorkFile());
    // The last entry is checked because OpenSomething has already put base.obj in the list.
    EXPECT_EQ(f.recent.back(), path);
    EXPECT_EQ(QString::fromStdString(options().sLastDataOpenedDir), f.dir.path());
    EXPECT_EQ(d->model->objects.size(), 1u);
    EXPECT_EQ(d->path, path.toStdString());
}

TEST(DocumentGlue, AnOpenFindsTheMirrorPartnersOnce) {
    // The join on open ends by finding them; the open does not again.
    const struct {
        // The two .obj rows differ in the join alone, and the .mqo row skips the wizard as well.
        // In each the partners must be searched once: by the join when it runs, otherwise by the
        // open.
        const char* file;
        int join;
    } cases[] = {{"box.obj", 1}, {"box.obj", 0}, {"m.mqo", 0}};
    for (const auto& c : cases) {
        Fixture f;
        options().bAutoMergeOrphanEdgesWhenOpenModel = c.join;
        // The counter runs on across opens, so the test looks at the difference and not at the
        // value.
        const int64_t before = mirror_detail::SearchCount();
        ASSERT_TRUE(f.glue.OpenFile(f.File(c.file))) << c.file;
        EXPECT_EQ(mirror_detail::SearchCount() - before, 1) << c.file << " join " << c.join;
    }
}

TEST(DocumentGlue, WithoutTheWizardOrTheJoinOneHint) {
    Fixture f;
    // Turning the join off and choosing a format without the wizard leaves nothing that could
    // change the model after the install, so the second hint falls away.
    options().bAutoMergeOrphanEdgesWhenOpenModel = 0;
    ASSERT_TRUE(f.glue.OpenFile(f.File("m.mqo")));
    EXPECT_EQ(f.hints, std::vector<int>{1000});
}

TEST(DocumentGlue, WorkFiles) {
    {   // A ".tmp" work file opens untitled and is not remembered.
        Fixture f;
        // A marker value: if the open remembered the folder of a ".tmp" file, this would be
        // overwritten.
        options().sLastDataOpenedDir = "/somewhere";
        ASSERT_TRUE(f.glue.OpenFile(f.File("x.tmp.kvx")));
        // The title is the Japanese word for "untitled".
        EXPECT_EQ(f.doc.GetTitle(), QStringLiteral("無題"));
        EXPECT_TRUE(f.recent.isEmpty());
        EXPECT_EQ(options().sLastDataOpenedDir, "/somewhere");
        EXPECT_TRUE(f.doc.IsWorkFile());
        EXPECT_EQ(f.wizardRuns, 0);
        EXPECT_EQ(f.hints, std::vector<int>{1000});  // no join for work files
    }
    {   // A digest that does not match the faces and edges: 131.
        Fixture f;
        f.OpenSomething();
        const auto before = f.Take();
        f.glue.readers[0].read = [](const std::string&, PMdoc* d, int* v) {
            const int r = ReadCubeWorkFile(d, v);
            // Spoiled after the reader has set the right digest, so the mismatch is the one thing
            // wrong with the file.
            d->digest = "0123";
            return r;
        };
        EXPECT_FALSE(f.glue.OpenFile(f.File("w.kvx")));
        f.ExpectUnchanged(before);
        EXPECT_EQ(f.guard.messages.shown, QStringList{shell::Str(131)});
    }
}

TEST(DocumentGlue, LockedWorkFileWithoutPassGoesToTheViewer) {
    auto locked = [](const std::string&, PMdoc* d, int* v) {
        const int r = ReadCubeWorkFile(d, v);
        // The lock is set after the digest was made for level 0, so the two no longer agree. No
        // 131 is expected all the same: the file is handed to the viewer and its model is not
        // installed here.
        d->lockLevel = 2;
        d->passSet = 0;
        return r;
    };
    for (bool modelLoaded : {false, true}) {
        for (bool launches : {false, true}) {
            Fixture f;
            if (modelLoaded) f.OpenSomething();
            const auto before = f.Take();
            f.viewerStarts_ok = launches;
            f.glue.readers[0].read = locked;
            const QString path = f.File("locked.kvx");
            // False even when the viewer starts, because this program has opened nothing itself.
            EXPECT_FALSE(f.glue.OpenFile(path));
            f.ExpectUnchanged(before);
            EXPECT_EQ(f.viewerStarts, QStringList{path});
            // A failed start says so and keeps the program; a started viewer
            // closes a program that holds no model.
            EXPECT_EQ(f.guard.messages.shown,
                      launches ? QStringList{} : QStringList{shell::Str(184)});
            // Of the four combinations just one closes the program: the viewer started and no
            // model was loaded.
            EXPECT_EQ(f.closes, launches && !modelLoaded ? 1 : 0);
        }
    }
}

TEST(DocumentGlue, LockedTextLayoutWorkFileAsksForTheViewer) {
    Fixture f;
    f.OpenSomething();
    const auto before = f.Take();
    f.glue.readers[0].read = [](const std::string&, PMdoc* d, int* v) {
        ReadCube(d);
        *v = 2;
        // The text layout has its own lock flag, and this reader sets neither lockLevel nor a
        // digest. Here the user is asked with 163 before the viewer starts, whereas the binary
        // layout goes to it without a question.
        d->v2LockFlag = 1;
        return 0;
    };
    f.guard.messages.answers = {shell::Answer::Yes};
    f.viewerStarts_ok = true;
    EXPECT_FALSE(f.glue.OpenFile(f.File("old.kvx")));
    f.ExpectUnchanged(before);
    EXPECT_EQ(f.guard.messages.shown, QStringList{shell::Str(163)});
    EXPECT_EQ(f.viewerStarts.size(), 1);
    EXPECT_EQ(f.closes, 0);  // a model is loaded
}

TEST(DocumentGlue, LockedWorkFileWithPassAsksForIt) {
    // The lock release returns 1 when the pass was given and 2 when it was not. The second case
    // must refuse the file without a message, since the user has already had a dialog.
    for (int answer : {1, 2}) {
        Fixture f;
        f.glue.readers[0].read = [](const std::string&, PMdoc* d, int* v) {
            const int r = ReadCubeWorkFile(d, v);
            d->lockLevel = 1;
            d->passSet = 1;
            // Made with the pass and the lock level, so the file is sound only if the release
            // stores the same pass in the document before the digest is compared. That is why the
            // callback below sets d.pass for answer 1.
            d->digest = FormatModelDigest(*d->model, "pw", 1);
            return r;
        };
        int asked = 0;
        f.glue.runLockRelease = [&](PMdoc& d) {
            ++asked;
            if (answer == 1) d.pass = "pw";
            return answer;
        };
        EXPECT_EQ(f.glue.OpenFile(f.File("p.kvx")), answer == 1);
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(f.guard.messages.shown.isEmpty());
    }
}

TEST(DocumentGlue, OpenDialogAsksFirstAndCancelKeepsEverything) {
    Fixture f;
    f.OpenSomething();
    const auto before = f.Take();
    // The file the fake dialog hands back. It exists throughout, so an unchanged document in the
    // first two rounds is due to the answers and not to a missing file.
    f.guard.files.answer = f.File("other.obj");
    // Cancel at the question: no dialog, nothing opened.
    f.guard.messages.answers = {shell::Answer::Cancel};
    f.glue.OnFileOpen();
    f.ExpectUnchanged(before);
    // Yes with no way to save (or a cancelled Save As): nothing opened either.
    f.guard.messages.answers = {shell::Answer::Yes};
    f.glue.OnFileOpen();
    f.ExpectUnchanged(before);
    // No: the other file opens.
    f.guard.messages.answers = {shell::Answer::No};
    f.glue.OnFileOpen();
    EXPECT_EQ(f.doc.GetTitle(), QStringLiteral("other"));
    // The messages pile up over the three rounds; the first is the question from the cancelled
    // one, and it names the open document.
    EXPECT_EQ(f.guard.messages.shown.front(), shell::Format(192, {"base"}));
}

TEST(DocumentGlue, ImportRules) {
    {   // A developed file into an undeveloped document: 186.
        Fixture f;
        f.OpenSomething();
        const auto before = f.Take();
        // Import reads through its own hook and not through the readers table, so replacing
        // readers[0] would have no effect here.
        f.glue.importRead = [](const std::string&, PMdoc* d, int* v) {
            *v = 3;
            ReadCube(d);
            if (!builders::Unfold(*d)) return 1;
            // Taken after the unfolding, so that it fits the model in its final state and the
            // refusal is about the development, not the digest.
            d->digest = FormatModelDigest(*d->model, "", 0);
            return 0;
        };
        EXPECT_FALSE(f.glue.ImportWorkFile(f.File("dev.kvx")));
        f.ExpectUnchanged(before);
        EXPECT_EQ(f.guard.messages.shown, QStringList{shell::Str(186)});
    }
    {   // Not a work file: 174.
        Fixture f;
        f.OpenSomething();
        // The readers table does know .obj, but import accepts work files alone and refuses before
        // any reading.
        EXPECT_FALSE(f.glue.ImportWorkFile(f.File("m.obj")));
        EXPECT_EQ(f.guard.messages.shown, QStringList{shell::Str(174)});
    }
    {   // A sound import: merged, modified, one development snapshot.
        Fixture f;
        f.OpenSomething();
        // OpenSomething leaves the flag set; without clearing it, the check for a modified
        // document would pass whatever the import did.
        f.doc.SetModifiedFlag(false);
        f.glue.importRead = [](const std::string&, PMdoc* d, int* v) {
            return ReadCubeWorkFile(d, v);
        };
        const size_t objects = CurrentDocument()->model->objects.size();
        ASSERT_TRUE(f.glue.ImportWorkFile(f.File("more.kvx")));
        EXPECT_EQ(CurrentDocument()->model->objects.size(), objects + 1);
        EXPECT_TRUE(f.doc.IsModified());
        // The open left one model snapshot. It must be gone, because after the merge it would
        // describe a model without the imported object.
        EXPECT_TRUE(CurrentDocument()->undoModel.empty());
        EXPECT_EQ(f.hints, std::vector<int>{1000});
    }
}

TEST(DocumentGlue, MirrorWarningAnsweredNoChangesNothing) {
    Fixture f;
    // Installed directly, without the glue, because the test needs a current document that is
    // unfolded and marked as mirrored. The imported one is unfolded but not mirrored, and that
    // difference brings up the warning.
    SetCurrentDocument(builders::MakeCube());
    ASSERT_TRUE(builders::Unfold(*CurrentDocument()));
    CurrentDocument()->development->mirrored = 1;
    const auto before = f.Take();
    // Counted separately because the snapshot does not cover the development's parts.
    const size_t parts = CurrentDocument()->development->parts.size();
    f.glue.importRead = [](const std::string&, PMdoc* d, int* v) {
        *v = 3;
        ReadCube(d);
        if (!builders::Unfold(*d)) return 1;
        d->digest = FormatModelDigest(*d->model, "", 0);
        return 0;
    };
    f.guard.messages.answers = {shell::Answer::No};
    EXPECT_FALSE(f.glue.ImportWorkFile(f.File("plain.kvx")));
    f.ExpectUnchanged(before);
    EXPECT_EQ(CurrentDocument()->development->parts.size(), parts);
    ASSERT_EQ(f.guard.messages.shown.size(), 1);
    EXPECT_TRUE(f.guard.messages.shown[0].startsWith(QStringLiteral("警告: この展開図は反転")));
}

// Work files written by the program open through the real reader.
TEST(DocumentGlue, SavedWorkFilesOpenAndImport) {
    Fixture f;
    f.glue.readers = glue::ProgramReaders();
    auto plain = builders::MakeCube();
    auto developed = builders::MakeCube();
    ASSERT_TRUE(builders::Unfold(*developed));
    const QString plainPath = f.dir.filePath("plain.kvx");
    // The upper case extension runs the real table through the same case rule, and the title must
    // still lose it.
    const QString devPath = f.dir.filePath("Developed.KVX");
    ASSERT_EQ(SaveWorkFile(plainPath.toStdString(), plain.get(), kWorkFileModeCurrent), 0);
    ASSERT_EQ(SaveWorkFile(devPath.toStdString(), developed.get(), kWorkFileModeCurrent), 0);

    // The developed file is opened first and the plain one second, which leaves an undeveloped
    // document for the refused import that follows.
    ASSERT_TRUE(f.glue.OpenFile(devPath));
    EXPECT_EQ(f.doc.GetTitle(), QStringLiteral("Developed"));
    EXPECT_TRUE(f.doc.IsWorkFile());
    ASSERT_TRUE(CurrentDocument()->development);
    EXPECT_EQ(CurrentDocument()->undoDevelopment.size(), 1u);
    EXPECT_TRUE(CurrentDocument()->undoModel.empty());

    ASSERT_TRUE(f.glue.OpenFile(plainPath));
    EXPECT_FALSE(CurrentDocument()->development);
    EXPECT_EQ(CurrentDocument()->undoModel.size(), 1u);
    f.doc.SetModifiedFlag(true);
    const auto before = f.Take();
    f.guard.messages.shown.clear();
    EXPECT_FALSE(f.glue.ImportWorkFile(devPath));
    f.ExpectUnchanged(before);
    EXPECT_EQ(f.guard.messages.shown, QStringList{shell::Str(186)});
    f.guard.messages.shown.clear();
    ASSERT_TRUE(f.glue.ImportWorkFile(plainPath));
    // The plain cube is imported into itself: one object from the open and one from the import.
    // Equal content is not merged away.
    EXPECT_EQ(CurrentDocument()->model->objects.size(), 2u);
    EXPECT_TRUE(f.guard.messages.shown.isEmpty());
}

// A work file is read under the file-reading progress window, its bar
// going to the end; a Cancel or Esc there keeps the open document as it was
// and says nothing more.
TEST(DocumentGlue, WorkFileReadShowsProgressAndCancelKeepsTheDocument) {
    Fixture f;
    fakes::ProgressGuard progress;
    f.glue.readers = glue::ProgramReaders();
    // Detailed enough that the read reports at least 10 positions and looks for input at least 10
    // times, as checked below. A plain cube might finish in too few steps to show a moving bar.
    auto developed = builders::MakeCubeSphere(12);
    ASSERT_TRUE(builders::Unfold(*developed));
    const QString path = f.dir.filePath("sphere.kvx");
    ASSERT_EQ(SaveWorkFile(path.toStdString(), developed.get(), kWorkFileModeCurrent), 0);

    // The read and the views' update run under the wait cursor.
    auto waiting = [] {
        // Qt returns null when no override cursor is set, so the pointer is tested before its
        // shape.
        const QCursor* c = QApplication::overrideCursor();
        return c && c->shape() == Qt::WaitCursor;
    };
    std::vector<bool> readWaits, updateWaits;
    // Copied out before the entry is replaced; the wrapper would otherwise call itself without
    // end. The real table must have .kvx first for this to reach the work file reader.
    const auto read = f.glue.readers[0].read;
    f.glue.readers[0].read = [&](const std::string& p, PMdoc* d, int* v) {
        readWaits.push_back(waiting());
        return read(p, d, v);
    };
    f.doc.AddViewListener([&](int) { updateWaits.push_back(waiting()); });

    const size_t windowsBefore = progress.factory.windows.size();  // the unfold's
    ASSERT_TRUE(f.glue.OpenFile(path));
    // One entry each: the file is read once and the views are updated once, both while the wait
    // cursor is up. It must be gone again after the open.
    EXPECT_EQ(readWaits, std::vector<bool>{true});
    EXPECT_EQ(updateWaits, std::vector<bool>{true});
    EXPECT_FALSE(waiting());
    ASSERT_EQ(progress.factory.windows.size(), windowsBefore + 1);
    const fakes::ProgressRecord& shown = progress.factory.last();
    EXPECT_EQ(shown.title, platform::LoadStr(140));
    ASSERT_FALSE(shown.messages.empty());
    EXPECT_EQ(shown.messages.front(), platform::LoadStr(141));
    ASSERT_GE(shown.positions.size(), 10u);
    EXPECT_EQ(shown.positions.back(), 100);
    EXPECT_GE(shown.peeks, 10);
    EXPECT_TRUE(shown.destroyed);
    EXPECT_TRUE(progress.factory.mainWindowEnabled);

    for (const auto input :
         {platform::PendingInput::CancelButtonRelease, platform::PendingInput::EscapeChar}) {
        // OpenSomething reads a file too, so input left from the previous round is removed first.
        // The new script is set after it, and the cancel then falls into the work file's read.
        progress.factory.script.clear();
        f.OpenSomething();
        const auto before = f.Take();
        progress.factory.script = {{3, input}};
        EXPECT_FALSE(f.glue.OpenFile(path));
        f.ExpectUnchanged(before);
        EXPECT_TRUE(f.guard.messages.shown.isEmpty());
        EXPECT_TRUE(f.hints.empty());
        EXPECT_TRUE(progress.factory.last().destroyed);
        EXPECT_TRUE(progress.factory.mainWindowEnabled);
    }
}

// A file this program wrote opens and saves back byte for byte, generation
// after generation, also for an unfolded real model of many parts: the
// development view measures every part again once a file has loaded, and
// that must not move the parts by a rounding amount.
TEST(DocumentGlue, AnUnfoldedModelOpensAndSavesBackByteForByte) {
    Fixture f;
    f.glue.readers = glue::ProgramReaders();
    DevViewCore view;
    // Connects a real development view to the updates, so that each open measures the parts again
    // as it does in the program. Without it the round trip would leave out the step that could
    // move them.
    f.doc.AddViewListener([&view](int hint) {
        if (PMdoc* d = CurrentDocument()) view.OnUpdate(*d, hint);
    });
    auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    auto spider = builders::LoadCorpusModel("OBJ/spider.obj");
    ASSERT_NE(spider, nullptr);
    ASSERT_TRUE(builders::Unfold(*spider));
    // Makes sure the model really unfolds into many parts; with a few, a rounding shift could go
    // unseen.
    ASSERT_GT(spider->development->parts.size(), 10u);
    QString path = f.dir.filePath("spider0.kvx");
    ASSERT_EQ(SaveWorkFile(path.toStdString(), spider.get(), kWorkFileModeCurrent), 0);
    const QByteArray first = read(path);
    ASSERT_FALSE(first.isEmpty());
    for (int generation = 1; generation <= 2; ++generation) {
        SCOPED_TRACE(generation);
        ASSERT_TRUE(f.glue.OpenFile(path));
        // Each round opens the file of the round before: round 1 reads spider0 and writes spider1,
        // round 2 reads spider1 and writes spider2.
        path = f.dir.filePath(QStringLiteral("spider%1.kvx").arg(generation));
        ASSERT_EQ(SaveWorkFile(path.toStdString(), CurrentDocument(), kWorkFileModeCurrent), 0);
        // Compared with the first file and not the previous one, so small shifts cannot add up
        // unnoticed. The plain boolean keeps a failure from printing whole files.
        EXPECT_TRUE(read(path) == first);
    }
}

// The default text face is a substitution on Linux, not an installed
// family: opening a work file with such a text says nothing. A face nobody
// has is replaced with one message, and the replacement is what is saved.
TEST(DocumentGlue, OnlyAFontReallyReplacedIsReported) {
    Fixture f;
    f.glue.readers = glue::ProgramReaders();
    shell::InstallFontSubstitutions();
    platform::QtFontCatalog fonts;
    platform::SetFonts(&fonts);  // the guard puts the headless one back
    // Listed after the Qt catalog is in place, so the names come from the fonts of this machine
    // and not from the headless catalog.
    InstalledFontNames = EnumerateSystemFonts();
    const std::string fallback = "ＭＳ ゴシック";
    // Saves an unfolded cube with a single text in the given face and returns the path. The text
    // belongs to the development, so the document is unfolded first.
    auto saveWithText = [&](const QString& name, const std::string& font) {
        auto doc = builders::MakeCube();
        EXPECT_TRUE(builders::Unfold(*doc));
        auto t = std::make_unique<TKstring>();
        t->font = font;
        t->lines = {"展開図"};
        t->bounds = {10, 10, 20, 5};
        doc->development->texts.push_back(std::move(t));
        const QString path = f.dir.filePath(name);
        EXPECT_EQ(SaveWorkFile(path.toStdString(), doc.get(), kWorkFileModeCurrent), 0);
        return path;
    };
    const std::string missingFont = platform::LoadStr(173);
    auto warnings = [&] {
        // Counts the message in both logs, and over all opens so far. The total of 1 after the
        // last open therefore means that the reopened file added none.
        return std::count(f.platform.messages.shown.begin(), f.platform.messages.shown.end(),
                          missingFont) +
               f.guard.messages.shown.count(QString::fromStdString(missingFont));
    };
    auto openedFont = [&] {
        const auto& texts = CurrentDocument()->development->texts;
        // Indexes the list just when it holds the one text. Otherwise a marker string makes the
        // comparison fail readably instead of reading past the end.
        return texts.size() == 1 ? texts[0]->font : std::string("(texts lost)");
    };

    ASSERT_TRUE(f.glue.OpenFile(saveWithText("default.kvx", fallback)));
    EXPECT_EQ(warnings(), 0);
    EXPECT_EQ(openedFont(), fallback);

    ASSERT_TRUE(f.glue.OpenFile(saveWithText("foreign.kvx", "Nobody Has This Face")));
    EXPECT_EQ(warnings(), 1);
    EXPECT_EQ(openedFont(), fallback);
    const QString resaved = f.dir.filePath("resaved.kvx");
    ASSERT_EQ(SaveWorkFile(resaved.toStdString(), CurrentDocument(), kWorkFileModeCurrent), 0);
    ASSERT_TRUE(f.glue.OpenFile(resaved));
    EXPECT_EQ(warnings(), 1) << "the saved replacement opens quietly";
    EXPECT_EQ(openedFont(), fallback);
}

// A sound file of each binary format opens through the real dispatch.
TEST(DocumentGlue, ThreeDsLightWaveAndSixKsOpenThroughTheDispatch) {
    const QString corpus = QStringLiteral(FOLDERON_CORPUS);
    sixks::Scene scene;
    scene.root.children = {sixks::ObjectBlock(sixks::Triangle())};
    const std::string sixKs = sixks::Write(scene);
    struct Case {
        const char* name;
        QByteArray bytes;
        size_t faces;
    };
    auto corpusBytes = [&](const char* file) {
        QFile src(corpus + QString::fromLatin1(file));
        // A missing corpus file gives an empty array, which the loop reports by name before trying
        // to open it.
        return src.open(QIODevice::ReadOnly) ? src.readAll() : QByteArray();
    };
    const Case cases[] = {
        {"fels.3DS", corpusBytes("/3DS/fels.3ds"), 768},
        {"box.LWO", corpusBytes("/LWO/LWO2/boxuv.lwo"), 6},
        // The triangle and its mirrored copy.
        {"scene.6kt", QByteArray::fromStdString(sixKs), 2},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.glue.readers = glue::ProgramReaders();
        ASSERT_FALSE(c.bytes.isEmpty()) << c.name;
        ASSERT_TRUE(f.glue.OpenFile(f.File(QString::fromLatin1(c.name), c.bytes))) << c.name;
        size_t faces = 0;
        // Summed over the objects, so the expected number does not depend on how a reader divides
        // its faces among them.
        for (const auto& obj : CurrentDocument()->model->objects) faces += obj->faces.size();
        EXPECT_EQ(faces, c.faces) << c.name;
        EXPECT_EQ(CurrentDocument()->undoModel.size(), 1u) << c.name;
    }
}

// Damaged files of every format that has a reader, through the real readers:
// empty, garbage and cut short. A failure shows one message at most and keeps
// the open document; a file cut where it still reads may open.
TEST(DocumentGlue, DamagedFilesOfEveryFormatKeepTheDocument) {
    const QString corpus = QStringLiteral(FOLDERON_CORPUS);
    // The empty entries are filled from the corpus in the loop. The .kmz and .kvx samples contain
    // zero bytes, so their lengths, 10 and 16, are given; a plain literal would be cut at the
    // first zero.
    std::map<std::string, QByteArray> sound = {
        {".obj", {}}, {".stl", {}}, {".dxf", {}}, {".dae", {}},
        {".mqo", "Metasequoia Document\nFormat Text Ver 1.0\n\nObject \"a\" {\n\tvertex 3 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t}\n\tface 1 {\n\t\t3 V(0 1 2)\n\t}\n}\nEof\n"},
        {".kml", "<?xml version=\"1.0\"?><kml><Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>0,0,0 1,0,0 1,1,0 0,0,0</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark></kml>"},
        {".kmz", QByteArray("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10)},
        {".kvx", QByteArray("version 3\n\x01\x00\x00\x00\x91\x01", 16)},
    };
    sixks::Scene scene;
    scene.root.children = {sixks::ObjectBlock(sixks::Triangle())};
    const std::string sixKs = sixks::Write(scene);
    sound[".6ks"] = sound[".6kt"] = QByteArray::fromStdString(sixKs);
    const std::map<std::string, QString> corpusFile = {
        {".obj", "/OBJ/box.obj"},
        {".stl", "/STL/Spider_binary.stl"},
        {".dxf", "/DXF/PinkEggFromLW.dxf"},
        {".dae", "/Collada/cube_tristrips.dae"},
        {".3ds", "/3DS/fels.3ds"},
        {".lwo", "/LWO/LWO2/boxuv.lwo"}};
    static const char kGarbage[] = "\x01\x02garbage\xff\xfe\x00\x10 v 1 2 {}<>";
    // The size is passed because the text has a zero byte inside it. The minus one drops the
    // terminator the compiler adds.
    const QByteArray garbage(kGarbage, sizeof kGarbage - 1);
    // Runs over the program's own table, so a newly added format is covered at once and fails at
    // the empty check below until it gets a sample.
    for (const glue::ReaderEntry& e : glue::ProgramReaders()) {
        QByteArray whole = sound.count(e.extension) ? sound.at(e.extension) : QByteArray();
        if (corpusFile.count(e.extension)) {
            QFile src(corpus + corpusFile.at(e.extension));
            ASSERT_TRUE(src.open(QIODevice::ReadOnly)) << e.extension;
            whole = src.readAll();
        }
        ASSERT_FALSE(whole.isEmpty()) << e.extension;
        // For the 16 bytes of the .kvx sample, the two cuts leave 8 and 9 bytes. The second cut
        // needs a sample longer than 7 bytes.
        const QByteArray kinds[] = {QByteArray(), garbage, whole.left(whole.size() / 2),
                                    whole.left(whole.size() - 7)};
        for (int kind = 0; kind < 4; ++kind) {
            Fixture f;
            f.OpenSomething();
            // Switched after OpenSomething, so the base document comes from the fake reader and
            // does not depend on the readers under test.
            f.glue.readers = glue::ProgramReaders();
            const auto before = f.Take();
            const QString path =
                f.File(QStringLiteral("bad") + QString::fromStdString(e.extension), kinds[kind]);
            f.platform.messages.shown.clear();
            const bool opened = f.glue.OpenFile(path);
            const std::string what = e.extension + " kind " + std::to_string(kind);
            // An empty file and garbage must be refused in every format. The two cut files may go
            // either way, so the checks after this follow the actual outcome.
            if (kind < 2) {
                EXPECT_FALSE(opened) << what;
            }
            if (!opened) {
                f.ExpectUnchanged(before);
                // Adds up both logs, since a second message could come from the platform services
                // while the shell shows its own.
                EXPECT_LE(f.guard.messages.shown.size() + f.platform.messages.shown.size(), 1u)
                    << what << " " << f.guard.messages.shown.join("|").toStdString() << " "
                    << (f.platform.messages.shown.empty() ? "" : f.platform.messages.shown[0]);
            } else {
                // A cut file that does open must be a proper open, with the single model snapshot
                // that a fresh document starts with.
                EXPECT_EQ(CurrentDocument()->undoModel.size(), 1u) << what;
            }
        }
    }
}

}  // namespace
