// Reloading the model: the development survives a changed file, every
// failure keeps the open document, the watch is armed as asked; and the
// viewer launch with its locate dialog.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "AppFakes.h"
#include "app/AppStrings.h"
#include "app/Document.h"
#include "app/DocumentGlue.h"
#include "app/ModelReload.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Options.h"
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
