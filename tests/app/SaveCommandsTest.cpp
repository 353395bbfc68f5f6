// Saving from the window, in temporary folders: numbered backups, default
// names, what a written file changes in the document and what a failed or
// locked save leaves alone.
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "AppFakes.h"
#include "app/AppStrings.h"
#include "app/CommandTable.h"
#include "app/Document.h"
#include "app/SaveCommands.h"
#include "core/document/Document.h"
#include "core/model/Model.h"
#include "core/base/Options.h"
#include "io/EditProtection.h"
#include "io/WorkFile.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"

namespace {

// The one text expected for a failed backup copy, a failed write and a refused read-only target
// alike. The tests compare it with the whole list of shown messages, so a second box for the same
// failure would also be caught.
const QString kWriteFailed = QStringLiteral("Error: File write failed");

// A file that cannot be opened reads as empty, the same as an empty one. The callers compare with
// "old work", so a target that has vanished still fails the comparison.
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT returns from this helper and not from the calling test, which runs on with the
// failure recorded. Leaving the function closes the file, so the bytes are on disk before the code
// under test looks at them.
void Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Member order matters: `saves` is built from `doc`, so `doc` must be declared first, and both
// guards are in place before either of them and are destroyed after them. The lambda set in the
// constructor holds `this`, so a Fixture must stay where it was built.
struct Fixture {
    fakes::PlatformGuard platform;
    appfakes::Guard guard;
    QTemporaryDir dir;
    CModelviewerDoc doc;
    shell::SaveCommands saves{doc};
    QStringList recent;

    Fixture() {
        // The model lives in the current document, separate from the window's `doc`. A save
        // touches both: path and lock fields here, title and modified flag there.
        SetCurrentDocument(builders::MakeCube());
        saves.addToRecent = [this](const QString& p) { recent << p; };
        // The flag and the title start at values that a successful save replaces, which is what
        // lets ExpectUntouched tell a refused save from a completed one.
        doc.SetModifiedFlag(true);
        doc.SetTitle(QStringLiteral("before"));
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    // Each `?` stands for one character, so model_0000.kvx counts, while model.kvx and copy.kvx do
    // not.
    int Backups() const {
        return static_cast<int>(QDir(dir.path()).entryList({QStringLiteral("*_????.kvx")}).size());
    }
    // Compares with the state the constructor set up, so it holds only while no save in the same
    // fixture has taken over the document. Copies may have been written: they must leave these
    // values alone as well.
    void ExpectUntouched() const {
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(doc.GetTitle(), QStringLiteral("before"));
        EXPECT_FALSE(doc.IsWorkFile());
        EXPECT_TRUE(CurrentDocument()->path.empty());
        EXPECT_TRUE(recent.isEmpty());
    }
};

TEST(SaveCommandsTest, BackupTakesTheFirstFreeNumberAndAlwaysEndsInKvx) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("model.kvx"));
    // The target itself does not exist yet; the name is worked out from the path and from which
    // numbered files are present.
    EXPECT_EQ(shell::BackupNameFor(target), dir.filePath(QStringLiteral("model_0000.kvx")));
    Put(dir.filePath(QStringLiteral("model_0000.kvx")), "a");
    Put(dir.filePath(QStringLiteral("model_0001.kvx")), "b");
    EXPECT_EQ(shell::BackupNameFor(target), dir.filePath(QStringLiteral("model_0002.kvx")));
    // The extension is replaced before the search for a free number, so model.dat competes with
    // the backups of model.kvx and also gets 0002.
    EXPECT_EQ(shell::BackupNameFor(dir.filePath(QStringLiteral("model.dat"))),
              dir.filePath(QStringLiteral("model_0002.kvx")));
}

TEST(SaveCommandsTest, AllTenThousandTakenReusesTheLastNumber) {
    QTemporaryDir dir;
    // Fills m_0000.kvx to m_9999.kvx. Empty files are enough, since a number counts as taken when
    // its file exists, and each one is closed at the end of its pass, so the loop does not run out
    // of file descriptors.
    for (int n = 0; n < 10000; ++n) {
        QFile f(dir.filePath(QStringLiteral("m_%1.kvx").arg(n, 4, 10, QLatin1Char('0'))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // With no number free the search ends at 9999 and returns that name although the file is
    // there.
    EXPECT_EQ(shell::BackupNameFor(dir.filePath(QStringLiteral("m.kvx"))),
              dir.filePath(QStringLiteral("m_9999.kvx")));
}

// The extension gives way to .kvx, whatever it was. Names containing sample.tmp, in either letter
// case, yield the untitled name instead of their own.
TEST(SaveCommandsTest, DefaultNames) {
    const struct {
        const char* docPath;
        QString expected;
    } cases[] = {
        {"/data/robot.obj", QStringLiteral("robot.kvx")},
        {"/data/robot.kvx", QStringLiteral("robot.kvx")},
        {"/tmp/sample.tmp.6KT", QStringLiteral("無題.kvx")},
        {"/tmp/SAMPLE.TMP.kvx", QStringLiteral("無題.kvx")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell::DefaultSaveName(QString::fromUtf8(c.docPath)), c.expected) << c.docPath;
    }
}

TEST(SaveCommandsTest, SaveWithBackupKeepsTheOldFileAndTakesTheNewPath) {
    Fixture f;
    options().bBackUpOldFile = 1;
    const QString target = f.Path(QStringLiteral("model.kvx"));
    // The old content differs from anything the writer produces, so finding it in model_0000.kvx
    // shows that the copy was made before the target was replaced.
    Put(target, "old work");
    ASSERT_TRUE(f.saves.SaveWorkFileWithBackup(target, false));
    EXPECT_EQ(Bytes(f.Path(QStringLiteral("model_0000.kvx"))), QByteArray("old work"));
    EXPECT_FALSE(f.doc.IsModified());
    EXPECT_EQ(f.doc.GetTitle(), QStringLiteral("model"));
    EXPECT_TRUE(f.doc.IsWorkFile());
    EXPECT_EQ(CurrentDocument()->path, target.toStdString());
    EXPECT_EQ(f.recent, QStringList{target});
    // What was written reads back as the same model.
    PMdoc back;
    back.NewModel();
    int version = 0;
    // Zero means the file was read. The test stops here on failure, because the comparison below
    // would say nothing about an unread model.
    ASSERT_EQ(LoadWorkFile(target.toStdString(), &back, 1, &version), 0);
    EXPECT_EQ(back.model->GetFaceCount(false), CurrentDocument()->model->GetFaceCount(false));
    EXPECT_TRUE(f.guard.messages.shown.isEmpty());
}

TEST(SaveCommandsTest, NoBackupForAMissingTargetACopyOrWithBackupsOff) {
    Fixture f;
    options().bBackUpOldFile = 1;
    // Backups are on, but there is no old file to keep.
    ASSERT_TRUE(f.saves.SaveWorkFileWithBackup(f.Path(QStringLiteral("new.kvx")), false));
    EXPECT_EQ(f.Backups(), 0);
    const QString copy = f.Path(QStringLiteral("copy.kvx"));
    // Now the target exists and backups are still on, so the `true` argument, which marks the save
    // as a copy, is the sole reason for no backup.
    Put(copy, "old");
    ASSERT_TRUE(f.saves.SaveWorkFileWithBackup(copy, true));
    EXPECT_EQ(f.Backups(), 0);
    // The same existing file saved as the document's own: this time the option alone prevents the
    // backup.
    options().bBackUpOldFile = 0;
    ASSERT_TRUE(f.saves.SaveWorkFileWithBackup(copy, false));
    EXPECT_EQ(f.Backups(), 0);
}

TEST(SaveCommandsTest, AFailedBackupStopsTheSave) {
    Fixture f;
    options().bBackUpOldFile = 1;
    const QString target = f.Path(QStringLiteral("model.kvx"));
    Put(target, "old work");
    int writes = 0;
    f.saves.copyFile = [](const QString&, const QString&) { return false; };
    // Counts the call and reports success (0). If the save went on after the failed backup, the
    // write would look fine and the counter would give it away.
    f.saves.write = [&writes](const std::string&, PMdoc*, int) { return ++writes, 0; };
    EXPECT_FALSE(f.saves.SaveWorkFileWithBackup(target, false));
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(Bytes(target), QByteArray("old work"));
    EXPECT_EQ(f.guard.messages.shown, QStringList{kWriteFailed});
    f.ExpectUntouched();
}

TEST(SaveCommandsTest, AFailedWriteLeavesTheOldFileByteIdentical) {
    Fixture f;
    const QString target = f.Path(QStringLiteral("model.kvx"));
    Put(target, "old work");
    // Root ignores folder permissions, so the write fails by the file-size limit.
    std::signal(SIGXFSZ, SIG_IGN);
    // The default action of SIGXFSZ ends the process. With the signal ignored, a write past the
    // limit returns an error that the save can report.
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered, so the saved value can be put back without privileges. The
    // target was written beforehand and its 8 bytes fit in 64; the cube's file does not.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept in a variable so that the limit is lifted before the first check. The
    // limit covers the whole process, and test output going to a file could hit it too.
    const bool written = f.saves.SaveWorkFileWithBackup(target, false);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(written);
    EXPECT_EQ(Bytes(target), QByteArray("old work"));
    EXPECT_EQ(f.guard.messages.shown, QStringList{kWriteFailed});
    f.ExpectUntouched();
}

// A work file the user made read-only was replaced silently (the rename
// needs only the folder's permission, and root writes anything).
TEST(SaveCommandsTest, AReadOnlyWorkFileIsRefusedAndLeftAlone) {
    Fixture f;
    options().bBackUpOldFile = 1;
    const QString target = f.Path(QStringLiteral("model.kvx"));
    Put(target, "old work");
    // Read-only for everyone. The refusal has to come from looking at the mode, since replacing a
    // file by renaming asks nothing of the file itself.
    ASSERT_EQ(chmod(QFile::encodeName(target).constData(), 0444), 0);
    EXPECT_FALSE(f.saves.SaveWorkFileWithBackup(target, false));
    // Backups are on and the target exists, so zero shows that the refusal comes before the backup
    // step and leaves no stray copy behind.
    EXPECT_EQ(f.Backups(), 0);
    // The copy for the previous version goes straight to the writer.
    EXPECT_FALSE(f.saves.ExportPreviousVersion(target));
    EXPECT_EQ(Bytes(target), QByteArray("old work"));
    struct stat st;
    ASSERT_EQ(stat(QFile::encodeName(target).constData(), &st), 0);
    // The mask drops the file-type bits and keeps the permission bits, so a save that replaced the
    // file with one of default permissions would show up here.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    // One message for each of the two refused calls.
    EXPECT_EQ(f.guard.messages.shown, (QStringList{kWriteFailed, kWriteFailed}));
    f.ExpectUntouched();
}

// The temporary name was the target's name plus a suffix, so a name of
// 248-255 bytes could not be saved.
TEST(SaveCommandsTest, ANameOfTheLongestLengthSaves) {
    Fixture f;
    // 251 letters plus the four bytes of ".kvx" make 255, the longest file name common Linux file
    // systems take. A temporary name built by adding to this one would be too long.
    const QString target = f.Path(QString(251, QLatin1Char('a')) + QStringLiteral(".kvx"));
    ASSERT_EQ(QFileInfo(target).fileName().toUtf8().size(), 255);
    ASSERT_TRUE(f.saves.SaveWorkFileWithBackup(target, false));
    EXPECT_TRUE(f.guard.messages.shown.isEmpty());
    // Hidden files are listed as well, because a temporary file whose name starts with a dot would
    // otherwise be missed.
    const QStringList left =
        QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    EXPECT_EQ(left, QStringList{QFileInfo(target).fileName()});
}

// Every killed save left its temporary file in the folder for good.
TEST(SaveCommandsTest, TheNextSaveRemovesWhatAKilledSaveLeft) {
    Fixture f;
    // Both names share the prefix, but the first has eight characters after the dash and the
    // second seven. The prefix alone must therefore not be enough for a file to be deleted.
    Put(f.Path(QStringLiteral(".fd3save-Ab3dEf9h")), "half written");
    Put(f.Path(QStringLiteral(".fd3save-notours")), "someone else's");
    const QString target = f.Path(QStringLiteral("model.kvx"));
    ASSERT_TRUE(f.saves.SaveWorkFileWithBackup(target, false));
    QStringList left = QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    // Sorting makes the comparison independent of the order in which the folder is listed; the dot
    // sorts before the letter m.
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral(".fd3save-notours"), QStringLiteral("model.kvx")}));
}

TEST(SaveCommandsTest, SaveGoesToTheWorkFileElseAsksForAName) {
    Fixture f;
    const QString chosen = f.Path(QStringLiteral("chosen.kvx"));
    f.guard.files.answer = chosen;
    ASSERT_TRUE(f.saves.OnFileSave());  // opened from a model file: Save As
    EXPECT_TRUE(QFile::exists(chosen));
    EXPECT_TRUE(f.doc.IsWorkFile());
    f.guard.files.answer.clear();  // a dialog now would cancel the save
    // The first save cleared the flag. Setting it again gives the second save something to change,
    // so the last check proves that it really ran.
    f.doc.SetModifiedFlag(true);
    EXPECT_TRUE(f.saves.OnFileSave());
    EXPECT_FALSE(f.doc.IsModified());
}

TEST(SaveCommandsTest, TheSaveQuestionsYesWritesTheFile) {
    Fixture f;
    CommandTable table;
    f.saves.Install(table);
    f.guard.messages.answers = {shell::Answer::Yes};
    f.guard.files.answer = f.Path(QStringLiteral("asked.kvx"));
    EXPECT_TRUE(f.doc.SaveModified());
    EXPECT_TRUE(QFile::exists(f.guard.files.answer));
    // Yes, then Cancel in the save dialog: nothing written, the document stays.
    f.doc.SetModifiedFlag(true);
    // Without this the document would already have a file, and Yes would write there without
    // asking. Clearing the mark sends the save to the dialog, where the empty answer means Cancel.
    f.doc.SetWorkFile(false);
    f.guard.messages.answers = {shell::Answer::Yes};
    f.guard.files.answer.clear();
    EXPECT_FALSE(f.doc.SaveModified());
}

TEST(SaveCommandsTest, EditProtectedExportIsACopyAndUnlocksAfterwards) {
    Fixture f;
    options().bBackUpOldFile = 1;
    // An existing target with backups on: the export must still make no backup, because it is
    // written as a copy.
    const QString locked = f.Path(QStringLiteral("locked.kvx"));
    Put(locked, "older");
    f.guard.files.answer = locked;
    // Plays the password dialog accepted with OK. These choices put lock level 2 and a set
    // password into the written file, which the reload at the end confirms.
    f.saves.runLockPass = [](CLockPassInputDialog& d) {
        d.passChoice = 0;
        d.SetPass("abc");
        d.allowTextureChange = false;
        return true;
    };
    f.saves.OnExportEditProtected();
    f.ExpectUntouched();
    EXPECT_EQ(f.Backups(), 0);
    // The lock belongs to the exported file. In memory the level is back at 0 and the password is
    // empty, or the next plain save would write a protected file.
    EXPECT_EQ(CurrentDocument()->lockLevel, 0);
    EXPECT_TRUE(CurrentDocument()->pass.empty());
    PMdoc back;
    back.NewModel();
    int version = 0;
    ASSERT_EQ(LoadWorkFile(locked.toStdString(), &back, 1, &version), 0);
    EXPECT_EQ(back.lockLevel, 2);
    EXPECT_EQ(back.passSet, 1);
}

TEST(SaveCommandsTest, CancelledEditProtectedExportStillUnlocks) {
    Fixture f;
    // The password dialog is accepted and the cancel comes one dialog later, so the lock choices
    // have been made by the time the export is given up.
    f.saves.runLockPass = [](CLockPassInputDialog& d) {
        d.passChoice = 1;
        d.allowTextureChange = true;
        return true;
    };
    f.guard.files.answer.clear();  // Cancel in the save dialog
    f.saves.OnExportEditProtected();
    EXPECT_EQ(CurrentDocument()->lockLevel, 0);
    EXPECT_TRUE(QDir(f.dir.path()).isEmpty());
    f.ExpectUntouched();
}

TEST(SaveCommandsTest, ExportForThePreviousVersionWritesModeFourAndReportsFailure) {
    Fixture f;
    // A level other than 0 makes a lock that was dropped and not restored visible afterwards.
    CurrentDocument()->lockLevel = 1;
    std::vector<int> modes;
    // Records the mode and returns nonzero, which the caller takes as a failed write. Comparing
    // the whole vector with {4} also proves that there was a single attempt.
    f.saves.write = [&modes](const std::string&, PMdoc*, int mode) {
        modes.push_back(mode);
        return 1;
    };
    f.guard.files.answer = f.Path(QStringLiteral("old.kvx"));
    f.saves.OnExportPreviousVersion();
    EXPECT_EQ(modes, std::vector<int>{4});
    // The copy is written unlocked; the document keeps its lock.
    EXPECT_EQ(CurrentDocument()->lockLevel, 1);
    // A failed copy says so, like a failed save.
    EXPECT_EQ(f.guard.messages.shown, QStringList{kWriteFailed});
    f.ExpectUntouched();
}

// The document's lock fields change only when the document became an
// unlocked file: a cancelled dialog, a failed write and every copy leave them.
TEST(SaveCommandsTest, TheLockChangesOnlyWhenTheDocumentBecameAnUnlockedFile) {
    struct Case {
        const char* what;
        int action;  // 0 Save As, 1 previous version, 2 protected copy
        bool answer;  // a name chosen in the save dialog
        bool writeFails;
        int levelAfter;
    };
    // Every row starts at level 2. Of the seven, only the Save As that was written ends at 0.
    const Case cases[] = {
        {"Save As, Cancel", 0, false, false, 2},
        {"Save As, write fails", 0, true, true, 2},
        {"Save As, written", 0, true, false, 0},
        {"previous version, Cancel", 1, false, false, 2},
        {"previous version, written", 1, true, false, 2},
        {"protected copy, Cancel", 2, false, false, 2},
        {"protected copy, written", 2, true, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        // Taken after the Fixture, whose constructor replaces the current document; a reference
        // from before it would belong to the previous one.
        PMdoc& d = *CurrentDocument();
        d.lockLevel = 2;
        d.passSet = 1;
        d.pass = "abc";
        // The dialog's choices differ from the document's own lock, so values leaking from the
        // copy into the document would be noticed.
        f.saves.runLockPass = [](CLockPassInputDialog& dlg) {
            dlg.passChoice = 1;
            dlg.allowTextureChange = true;
            return true;
        };
        if (c.writeFails) f.saves.write = [](const std::string&, PMdoc*, int) { return 1; };
        f.guard.files.answer = c.answer ? f.Path(QStringLiteral("other.kvx")) : QString();
        if (c.action == 0) f.saves.OnFileSaveAs();
        if (c.action == 1) f.saves.OnExportPreviousVersion();
        if (c.action == 2) f.saves.OnExportEditProtected();
        EXPECT_EQ(d.lockLevel, c.levelAfter);
        // The password follows the level: kept as "abc" while the level stays 2, emptied when it
        // drops to 0. `passSet` stays 1 in both cases.
        EXPECT_EQ(d.pass, c.levelAfter ? "abc" : "");
        EXPECT_EQ(d.passSet, 1);
    }
}

// After unlocking a protected file and cancelling Save As, a plain save
// still writes the file protected.
TEST(SaveCommandsTest, APlainSaveAfterACancelledSaveAsKeepsTheFileProtected) {
    Fixture f;
    const QString path = f.Path(QStringLiteral("work.kvx"));
    f.guard.files.answer = path;
    // The first Save As gives the document a file of its own, still unlocked, so that the later
    // plain save knows where to write.
    ASSERT_TRUE(f.saves.OnFileSaveAs());
    PMdoc& d = *CurrentDocument();
    // Sets by hand the state of a protected document, after its file was written without
    // protection. Level 2 in the file at the end can therefore come only from the last save.
    d.lockLevel = 2;
    d.passSet = 1;
    d.pass = "abc";
    f.guard.files.answer.clear();
    EXPECT_FALSE(f.saves.OnFileSaveAs());
    // The dialog answer is still empty, so success also shows that no name was asked for.
    ASSERT_TRUE(f.saves.OnFileSave());
    PMdoc back;
    back.NewModel();
    int version = 0;
    ASSERT_EQ(LoadWorkFile(path.toStdString(), &back, 1, &version), 0);
    EXPECT_EQ(back.lockLevel, 2);
}

TEST(SaveCommandsTest, ModelInformationCountsTheModel) {
    Fixture f;
    QStringList values;
    // Runs in place of the dialog's own loop and copies the texts out while the fields exist. The
    // fields are found by object name, which is the control number in decimal.
    f.guard.dialogs.script = [&values](QDialog& d) {
        for (int id : {1014, 1015, 1016, 1017, 1019}) {
            values << d.findChild<QLineEdit*>(QString::number(id))->text();
        }
        return int(QDialog::Accepted);
    };
    f.saves.OnModelInfo();
    // Six faces, 8 vertices, no material shown as one, no texture, one object.
    EXPECT_EQ(values, (QStringList{"6", "8", "1", shell::Str(151), "1"}));
}

}  // namespace
