/*
 * Exercises the Qt settings store on a real ini file. The fixture redirects the configuration
 * folder through the environment, so each store has to be built after SetUp to land in the
 * temporary folder. The tests set values in memory, save them, and then read them back through a
 * second store or look at the file's text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/QtProfileStore.h"

namespace {

namespace fs = std::filesystem;

// Points XDG_CONFIG_HOME at a fresh folder for the test's lifetime.
class QtProfileStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/folderon-xdg-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // Remembered apart from the text, so that TearDown can tell a variable that was unset from
        // one that was set but empty.
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    void TearDown() override {
        if (hadOld_)
            setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(dir_);
    }
    std::string dir_, old_;
    bool hadOld_ = false;
};

TEST_F(QtProfileStoreTest, ValuesSurviveANewStoreInTheXdgFolder) {
    {
        // The inner block destroys this store before the next one is built, so the values checked
        // below can only have come through the file.
        platform::QtProfileStore store("Folderon", "Designer3");
        EXPECT_EQ(store.FilePath(), dir_ + "/Folderon/Designer3.ini");
        store.SetInt("Settings", "X", 120);
        store.SetInt("Settings", "Y", -5);
        store.SetString("MySettings", "sLastDataOpenedDir", "/home/ユーザー/モデル");
        store.SetDouble("MyOptions", "dDefaultFlapHeightMM", 5.25);
        EXPECT_TRUE(store.Save());
    }
    ASSERT_TRUE(fs::exists(dir_ + "/Folderon/Designer3.ini"));
    platform::QtProfileStore store("Folderon", "Designer3");
    EXPECT_EQ(store.GetInt("Settings", "X", -1), 120);
    EXPECT_EQ(store.GetInt("Settings", "Y", -1), -5);
    EXPECT_EQ(store.GetString("MySettings", "sLastDataOpenedDir", ""), "/home/ユーザー/モデル");
    EXPECT_DOUBLE_EQ(store.GetDouble("MyOptions", "dDefaultFlapHeightMM", 0), 5.25);
}

TEST_F(QtProfileStoreTest, MissingOrUnreadableValuesGiveTheDefault) {
    fs::create_directories(dir_ + "/Folderon");
    // Neither value is a number as a whole. For D the leading 1.5 must not be taken; the caller's
    // default 2.0 is expected instead.
    std::ofstream(dir_ + "/Folderon/Designer3.ini") << "[Settings]\nX=abc\nD=1.5x\n";
    platform::QtProfileStore store("Folderon", "Designer3");
    EXPECT_EQ(store.GetInt("Settings", "X", -1), -1);
    EXPECT_EQ(store.GetInt("Settings", "Missing", 7), 7);
    EXPECT_EQ(store.GetString("Other", "Missing", "def"), "def");
    EXPECT_DOUBLE_EQ(store.GetDouble("Settings", "D", 2.0), 2.0);
}

TEST_F(QtProfileStoreTest, ASaveWritesTheFileOnceAndSectionsAreGroups) {
    platform::QtProfileStore store("Folderon", "Designer3");
    const std::string path = dir_ + "/Folderon/Designer3.ini";
    // The double is saved as the short text 0.01, which the search below looks for.
    store.SetDouble("MyOptions", "dMergeNearEdgeOnTenkaizuEPSMM", 0.01);
    store.SetInt("Settings", "X", 3);
    // Nothing is written per value: the file comes with the save.
    EXPECT_FALSE(fs::exists(path));
    // After this one call both values have to be in the file.
    ASSERT_TRUE(store.Save());
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("[Settings]"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("X=3"), std::string::npos) << text.str();
    // Decimal point whatever the locale.
    EXPECT_NE(text.str().find("dMergeNearEdgeOnTenkaizuEPSMM=0.01"), std::string::npos)
        << text.str();
}

// A write that fails (here the settings folder cannot be made: a file is in
// its place) is reported, and a later save writes what is still set.
TEST_F(QtProfileStoreTest, AFailedWriteIsReported) {
    std::ofstream(dir_ + "/Folderon") << "not a folder";
    platform::QtProfileStore store("Folderon", "Designer3");
    store.SetInt("Settings", "X", 3);
    EXPECT_FALSE(store.Save());
    // With the obstacle gone the second save can create the folder. X is not set again, so the
    // store must have kept it through the failed save.
    fs::remove(dir_ + "/Folderon");
    EXPECT_TRUE(store.Save());
    // A fresh store reads from disk, which shows that the second save really wrote the value.
    EXPECT_EQ(platform::QtProfileStore("Folderon", "Designer3").GetInt("Settings", "X", -1), 3);
}

}  // namespace
