// Reloading the model: the development survives a changed file, every
// failure keeps the open document, the watch is armed as asked; and the
// viewer launch with its locate dialog.
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <gtest/gtest.h>

#include "AppFakes.h"
#include "app/AppStrings.h"
#include "app/CommandDefs.h"
#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/EditCommands.h"
#include "app/OrientWizard.h"
#include "app/ToolState.h"
#include "app/UnfoldCommands.h"
#include "app/Document.h"
#include "app/DocumentGlue.h"
#include "app/ModelReload.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Options.h"
#include "core/model/Model.h"
#include "io/WorkFile.h"
#include "support/CheckInvariants.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"

namespace {

QByteArray CubeObj(double size) {
    QByteArray out;
    for (int i = 0; i < 8; ++i)
        out += QByteArray("v ") + QByteArray::number((i & 1) * size) + " " +
               QByteArray::number((i >> 1 & 1) * size) + " " + QByteArray::number((i >> 2) * size) +
               "\n";
    out += "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
    return out;
}

struct Fixture {
    fakes::PlatformGuard platform;
    appfakes::Guard guard;
    QTemporaryDir dir;
    CModelviewerDoc doc;
    glue::DocumentGlue glue{doc};
    glue::ReloadHooks hooks;
    int watches = 0;

    Fixture() {
        hooks.startWatch = [this] { ++watches; };
        options().bAutoMergeOrphanEdgesWhenOpenModel = 0;
    }
    ~Fixture() { SetCurrentDocument(nullptr); }
    QString File(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // An opened and unfolded cube of 40 mm.
    QString OpenDeveloped() {
        const QString path = File("cube.obj", CubeObj(40));
        EXPECT_TRUE(glue.OpenFile(path));
        EXPECT_TRUE(builders::Unfold(*CurrentDocument()));
        CurrentDocument()->sourceModelPath = path.toStdString();
        guard.messages.shown.clear();
        return path;
    }
};

TEST(ModelReload, ChangedFileKeepsTheDevelopment) {
    Fixture f;
    const QString path = f.OpenDeveloped();
    PMdoc* before = CurrentDocument();
    const size_t parts = before->development->parts.size();
    before->settings.bDrawNumber = 1;
    const std::string workPath = before->path;
    f.File("cube.obj", CubeObj(40));  // written again: a new time, the same faces
    ASSERT_TRUE(glue::ReloadModel(f.doc, f.hooks, path, false)) << f.guard.messages.shown.join("|").toStdString();
    PMdoc* after = CurrentDocument();
    ASSERT_NE(after, before);
    ASSERT_TRUE(after->development);
    EXPECT_EQ(after->development->parts.size(), parts);
    EXPECT_EQ(after->settings.bDrawNumber, 1);
    EXPECT_EQ(after->path, workPath);
    EXPECT_EQ(after->sourceModelPath, path.toStdString());
    EXPECT_TRUE(f.doc.IsModified());
    EXPECT_EQ(f.watches, 1);  // the automatic reload re-arms itself
    EXPECT_FALSE(after->IsModelFileUpdated());
}

TEST(ModelReload, AskingForTheWatch) {
    Fixture f;
    const QString path = f.OpenDeveloped();
    f.guard.messages.answers = {shell::Answer::No};
    ASSERT_TRUE(glue::ReloadModel(f.doc, f.hooks, path, true));
    EXPECT_EQ(f.guard.messages.shown.value(0), shell::Str(267));
    EXPECT_EQ(f.watches, 0);
    f.guard.messages.answers = {shell::Answer::Yes};
    ASSERT_TRUE(glue::ReloadModel(f.doc, f.hooks, path, true));
    EXPECT_EQ(f.watches, 1);
}

TEST(ModelReload, FailuresKeepTheOpenDocument) {
    Fixture f;
    f.OpenDeveloped();
    const struct {
        const char* what;
        QString path;
        int message;  // 0: none
    } cases[] = {
        {"missing", f.dir.filePath("gone.obj"), 176},
        {"work file", f.File("w.kvx", "KVX"), 174},
        {"other extension", f.File("m.txt", "x"), 174},
        {"unreadable", f.File("bad.obj", "this is no model\n"), 131},
        // Read, but the clean-up leaves no face.
        {"no face left", f.File("flat.mqo", "Metasequoia Document\nFormat Text Ver 1.0\n"
                                            "Object \"a\" {\n vertex 3 {\n 0 0 0\n 1 0 0\n 2 0 0\n }\n"
                                            " face 1 {\n 3 V(0 1 2)\n }\n}\nEof\n"),
         131},
        {"too different", f.File("tet.obj",
                                 "v 500 500 500\nv 510 500 500\nv 500 510 500\nv 500 500 510\n"
                                 "f 1 3 2\nf 1 2 4\nf 2 3 4\nf 1 4 3\n"),
         276},
    };
    for (const auto& c : cases) {
        f.guard.messages.shown.clear();
        PMdoc* before = CurrentDocument();
        const size_t parts = before->development->parts.size();
        EXPECT_FALSE(glue::ReloadModel(f.doc, f.hooks, c.path, false)) << c.what;
        EXPECT_EQ(CurrentDocument(), before) << c.what;
        EXPECT_EQ(before->development->parts.size(), parts) << c.what;
        ASSERT_EQ(f.guard.messages.shown.size(), 1) << c.what;
        EXPECT_EQ(f.guard.messages.shown[0], shell::Str(c.message)) << c.what;
        EXPECT_EQ(f.watches, 0) << c.what;
    }
}

// The watch reads a changed file only once its size and time have stayed
// the same over two ticks; any other time than the one read counts.
TEST(ModelReload, TheWatchWaitsForTheFileToSettle) {
    using glue::FileStamp;
    const int64_t read = 1000;
    const FileStamp same{true, 10, read}, half{true, 5, 2000}, full{true, 10, 2100},
        older{true, 10, 500}, gone{};
    const struct {
        const char* what;
        std::vector<FileStamp> ticks;
        std::vector<bool> reload;
    } cases[] = {
        {"unchanged", {same, same, same}, {false, false, false}},
        {"changed, then settled", {full, full, full, full}, {false, false, true, false}},
        {"written in two halves", {half, half, full, full, full}, {false, false, false, false, true}},
        {"an older copy put back", {older, older, older}, {false, false, true}},
        {"removed for a while", {full, gone, full, full}, {false, false, false, false}},
        {"changed back before it settled", {full, same, full, full, full},
         {false, false, false, false, true}},
    };
    for (const auto& c : cases) {
        glue::SettleWatch watch;
        for (size_t i = 0; i < c.ticks.size(); ++i)
            EXPECT_EQ(watch.Tick(c.ticks[i], read), c.reload[i]) << c.what << ", tick " << i;
    }
}

// A file that grows while it is read is not taken: the document stays and
// the watch is armed again to read it once it has settled.
TEST(ModelReload, AFileChangedWhileReadIsNotTaken) {
    Fixture f;
    const QString path = f.OpenDeveloped();
    PMdoc* before = CurrentDocument();
    const size_t parts = before->development->parts.size();
    const int64_t readTime = before->modelFileTime;
    for (glue::ReaderEntry& e : f.hooks.readers) {
        if (e.extension != ".obj") continue;
        e.read = [read = e.read, &f, tail = QByteArray()](const std::string& p, PMdoc* d,
                                                           int* v) mutable {
            const int r = read(p, d, v);
            // The writer goes on: more lands during the read, every time.
            tail += "f 1 2 3\n";
            f.File("cube.obj", CubeObj(40) + tail);
            return r;
        };
    }
    ASSERT_FALSE(glue::ReloadModel(f.doc, f.hooks, path, false));
    ASSERT_EQ(CurrentDocument(), before);
    EXPECT_EQ(before->development->parts.size(), parts);
    EXPECT_EQ(before->modelFileTime, readTime);
    EXPECT_TRUE(f.guard.messages.shown.isEmpty());
    EXPECT_EQ(f.watches, 1);
    // The command says it could not read the file.
    ASSERT_FALSE(glue::ReloadModel(f.doc, f.hooks, path, true));
    EXPECT_EQ(f.guard.messages.shown, QStringList{shell::Str(131)});
    EXPECT_EQ(CurrentDocument(), before);
}

// Two lumpy balls, off the origin and symmetric in no plane: a mirror or a
// turn of them can be matched to the file only when it is rebuilt exactly.
// Two objects give at least two parts, laid out side by side.
QByteArray LumpyBallsObj() {
    const int segments = 7, rings = 5;
    QByteArray out;
    int base = 0;  // vertices written so far
    auto ball = [&](const char* name, double cx, double cy, double cz, double size) {
        out += QByteArray("o ") + name + "\n";
        auto vertex = [&](double theta, double phi) {
            const double r =
                size * (1 + 0.15 * std::sin(2 * theta + 0.3) + 0.1 * std::cos(3 * phi + 0.2));
            const double p[3] = {cx + 1.3 * r * std::sin(phi) * std::cos(theta),
                                 cy + 0.8 * r * std::sin(phi) * std::sin(theta),
                                 cz + r * std::cos(phi)};
            out += "v";
            for (double c : p) out += " " + QByteArray::number(c, 'g', 17);
            out += "\n";
        };
        vertex(0, 0);  // the top
        for (int i = 1; i < rings; ++i)
            for (int j = 0; j < segments; ++j) vertex(2 * M_PI * j / segments, M_PI * i / rings);
        vertex(0, M_PI);  // the bottom
        auto at = [&](int ring, int j) {
            return QByteArray::number(base + 2 + (ring - 1) * segments + (j % segments));
        };
        const QByteArray top = QByteArray::number(base + 1);
        const QByteArray bottom = QByteArray::number(base + 2 + (rings - 1) * segments);
        for (int j = 0; j < segments; ++j) {
            out += "f " + top + " " + at(1, j) + " " + at(1, j + 1) + "\n";
            for (int i = 1; i + 1 < rings; ++i)
                out += "f " + at(i, j) + " " + at(i + 1, j) + " " + at(i + 1, j + 1) + " " + at(i, j + 1) + "\n";
            out += "f " + at(rings - 1, j) + " " + bottom + " " + at(rings - 1, j + 1) + "\n";
        }
        base += 2 + (rings - 1) * segments;
    };
    ball("big", 35, 12, -20, 10);
    ball("small", 62, -5, -14, 6);
    return out;
}

// What a reload must give back: the model as it stands and where every
// corner lies on the paper, joined or not, with or without a flap.
struct Stand {
    std::vector<std::array<double, 3>> positions, normals;
    size_t parts = 0;
    // (face number, vertex number) -> paper x, y, joined, flap.
    std::map<std::pair<size_t, size_t>, std::array<double, 4>> corners;
};

Stand StandOf(const PMdoc& d) {
    Stand s;
    std::map<const ModelVertex*, size_t> number;
    for (const auto& o : d.model->objects)
        for (const auto& v : o->vertices) {
            number.emplace(v.get(), number.size());
            s.positions.push_back({v->pos[0], v->pos[1], v->pos[2]});
        }
    size_t face = 0;
    for (const auto& o : d.model->objects)
        for (const auto& f : o->faces) {
            s.normals.push_back({f->normal[0], f->normal[1], f->normal[2]});
            for (const auto& c : f->corners) {
                const DevRect at = f->part ? f->part->bounds : DevRect{};
                s.corners[{face, number.at(c->vertex)}] = {at.x + c->pos2d[0], at.y + c->pos2d[1],
                                                           c->joinedTwin ? 1.0 : 0.0,
                                                           double(c->flap.hasFlap)};
            }
            ++face;
        }
    if (d.development) s.parts = d.development->parts.size();
    return s;
}

void ExpectSameStand(const Stand& a, const Stand& b) {
    const double tol = 1e-9;
    ASSERT_EQ(a.positions.size(), b.positions.size());
    for (size_t i = 0; i < a.positions.size(); ++i)
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(a.positions[i][k], b.positions[i][k], tol) << "vertex " << i;
    ASSERT_EQ(a.normals.size(), b.normals.size());
    for (size_t i = 0; i < a.normals.size(); ++i)
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(a.normals[i][k], b.normals[i][k], tol) << "face " << i;
    EXPECT_EQ(a.parts, b.parts);
    ASSERT_EQ(a.corners.size(), b.corners.size());
    for (const auto& [key, was] : a.corners) {
        const auto it = b.corners.find(key);
        ASSERT_NE(it, b.corners.end()) << "face " << key.first << " vertex " << key.second;
        for (int k = 0; k < 4; ++k)
            ASSERT_NEAR(it->second[k], was[k], tol) << "face " << key.first << " vertex " << key.second;
    }
}

// The lumpy balls opened with the unfold and edit commands at hand: the
// wizard run with the given dialog results (none: no run), commands before
// the unfold and after it.
struct EditedLumpyBalls {
    Fixture& f;
    CommandTable table;
    shell::UnfoldCommands unfolds;
    std::deque<int> results;
    QString path;

    explicit EditedLumpyBalls(Fixture& fixture) : f(fixture), unfolds{fixture.doc, nullptr} {
        shell::DefineCommands(table);
        shell::InstallEditCommands(table, f.doc, {});
        unfolds.Install(table);
        unfolds.scaleAutoTicked = [] { return true; };
        f.guard.dialogs.script = [this](QDialog&) {
            if (results.empty()) return 3;
            const int r = results.front();
            results.pop_front();
            return r;
        };
    }
    void Run(int id) {
        table.UpdateAll();
        ASSERT_TRUE(table.action(id)->isEnabled()) << id;
        table.Execute(id);
    }
    void Edit(const std::vector<int>& wizard, const std::vector<int>& before,
              const std::vector<int>& after) {
        results.assign(wizard.begin(), wizard.end());
        path = f.File("lumpy.obj", LumpyBallsObj());
        ASSERT_TRUE(f.glue.OpenFile(path));
        if (!wizard.empty()) ASSERT_NO_FATAL_FAILURE(Run(cmd::kChangeCoordinates));
        EXPECT_TRUE(results.empty());
        for (int id : before) ASSERT_NO_FATAL_FAILURE(Run(id));
        ASSERT_NO_FATAL_FAILURE(Run(cmd::kUnfold));
        ASSERT_TRUE(CurrentDocument()->development);
        for (int id : after) ASSERT_NO_FATAL_FAILURE(Run(id));
    }
};

// Each edit of where the model stands, then the reload of the unchanged
// file: accepted, and the model and its development come back as they were,
// with one history entry; a second reload gives them once more.
TEST(ModelReload, AfterATurnOrAMirrorTheUnchangedFileGivesTheSameWork) {
    const struct {
        const char* name;
        std::vector<int> wizard;  // the wizard's dialog results; none: no run
        std::vector<int> before;  // commands before the unfold
        std::vector<int> after;   // and after it
    } rows[] = {
        {"no edit", {}, {}, {}},
        // No flip, next, next, mirror.
        {"wizard mirror", {2, 1, 1, 1}, {}, {}},
        // No flip, a quarter turn on the front page, next, no mirror.
        {"wizard quarter turn", {2, 100, 1, 3}, {}, {}},
        {"mirror x", {}, {cmd::kMirrorX}, {}},
        {"mirror y", {}, {cmd::kMirrorY}, {}},
        {"mirror z", {}, {cmd::kMirrorZ}, {}},
        {"model and figure mirrored", {}, {}, {cmd::kMirrorBoth}},
        // Flip, two turns and the mirror in the wizard, another mirror, and
        // the model and figure mirrored after the unfold.
        {"all of them", {1, 102, 101, 1}, {cmd::kMirrorZ}, {cmd::kMirrorBoth}},
    };
    // Each row in a call of its own: a failed assertion ends that row only.
    for (const auto& row : rows) [&] {
        SCOPED_TRACE(row.name);
        Fixture f;
        EditedLumpyBalls work(f);
        ASSERT_NO_FATAL_FAILURE(work.Edit(row.wizard, row.before, row.after));
        const QString& path = work.path;
        // The user's own arrangement, away from where a layout would put it.
        PMdoc& edited = *CurrentDocument();
        edited.development->parts.front()->Move(7, -3);
        edited.development->UpdateExtent(false);
        edited.PushUndoDevelopment(0);
        const Stand before = StandOf(edited);
        ASSERT_GE(before.parts, 2u);
        f.guard.messages.shown.clear();

        for (int reload = 1; reload <= 2; ++reload) {
            SCOPED_TRACE(reload);
            ASSERT_TRUE(glue::ReloadModel(f.doc, f.hooks, path, false))
                << f.guard.messages.shown.join("|").toStdString();
            const PMdoc& d = *CurrentDocument();
            ExpectSameStand(before, StandOf(d));
            EXPECT_TRUE(InvariantsHold(d));
            EXPECT_EQ(d.undoDevelopment.size(), 1u);
        }
    }();
}

// The work file keeps the model's vertices as they stand but not the turns,
// mirrors and flips that brought them there. Reopened, a model left as its
// file has it reloads; one turned, mirrored or flipped before the save no
// longer matches its file and is refused, with the document left as it was.
TEST(ModelReload, AReopenedWorkFileReloadsOnlyAModelLeftAsItsFileHasIt) {
    const struct {
        const char* name;
        std::vector<int> wizard;  // the wizard's dialog results; none: no run
        std::vector<int> before;  // commands before the unfold
        std::vector<int> after;   // and after it
        bool accepted;
        std::vector<int> reopened = {};  // commands after the reopen
    } rows[] = {
        {"no edit", {}, {}, {}, true},
        {"model and figure mirrored after the reopen", {}, {}, {}, true, {cmd::kMirrorBoth}},
        {"wizard flip", {1, 1, 1, 3}, {}, {}, false},
        {"wizard mirror", {2, 1, 1, 1}, {}, {}, false},
        {"wizard quarter turn", {2, 100, 1, 3}, {}, {}, false},
        {"faces flipped", {}, {cmd::kFlipFaces}, {}, false},
        {"mirror x", {}, {cmd::kMirrorX}, {}, false},
        {"model and figure mirrored", {}, {}, {cmd::kMirrorBoth}, false},
    };
    for (const auto& row : rows) [&] {
        SCOPED_TRACE(row.name);
        Fixture f;
        EditedLumpyBalls work(f);
        ASSERT_NO_FATAL_FAILURE(work.Edit(row.wizard, row.before, row.after));
        const QString& path = work.path;
        const QString saved = f.dir.filePath("lumpy.kvx");
        ASSERT_EQ(SaveWorkFile(saved.toStdString(), CurrentDocument(), kWorkFileModeCurrent), 0);
        ASSERT_TRUE(f.glue.OpenFile(saved));
        for (int id : row.reopened) ASSERT_NO_FATAL_FAILURE(work.Run(id));
        const PMdoc* reopened = CurrentDocument();
        const Stand before = StandOf(*reopened);
        f.guard.messages.shown.clear();

        EXPECT_EQ(glue::ReloadModel(f.doc, f.hooks, path, false), row.accepted);
        if (row.accepted) {
            EXPECT_TRUE(f.guard.messages.shown.isEmpty())
                << f.guard.messages.shown.join("|").toStdString();
            ExpectSameStand(before, StandOf(*CurrentDocument()));
        } else {
            EXPECT_EQ(f.guard.messages.shown, QStringList{shell::Str(276)});
            EXPECT_EQ(CurrentDocument(), reopened);
        }
    }();
}

TEST(ModelReload, ViewerLaunchLetsTheUserLocateTheProgram) {
    Fixture f;
    options().sViewerPath = "/nonexistent/viewer";
    f.guard.files.answer.clear();
    EXPECT_FALSE(glue::LaunchViewer("/tmp/a.kvx"));
    EXPECT_EQ(f.guard.messages.shown.value(0), shell::Str(184));

    f.guard.messages.shown.clear();
    f.guard.files.answer = "/bin/sh";  // no .exe on Linux: found through "all files"
    EXPECT_TRUE(glue::LaunchViewer("/tmp/a.kvx"));
    EXPECT_EQ(options().sViewerPath, "/bin/sh");
    EXPECT_EQ(f.guard.messages.shown.size(), 1);
}

}  // namespace
