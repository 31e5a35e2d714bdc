// SPDX-License-Identifier: Zlib
// File existence, the recursive file search, the PATH search, the
// subdirectory search, and line reading and writing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "lib/debug/debug.h"
#include "lib/utils/utils.h"
#include "tests/pc/temp_dir_fixture.h"

namespace {

// Runs the file helpers on small trees built in a scratch folder, naming files with DOS
// backslashes although they are created with forward slashes. Several helpers return allocated
// memory that the caller must release through Debug_FreeVariable; find_file, search and
// list_subdirs copy the result into standard types and release it. Tests that compare
// Debug_Outstanding before and after show that both successful and failing calls leave no
// allocation behind.
class UtilFiles : public TempDirTest {};

TEST_F(UtilFiles, FileExistsFindsNormalFilesOnly) {
    write_file("data/file.txt", "x");
    write_file("data/.hidden", "x");
    make_dir("data/sub");
    EXPECT_EQ(Util_FileExists("data\\file.txt"), 1);
    EXPECT_EQ(Util_FileExists("DATA\\FILE.TXT"), 1);  // DOS names ignore case
    // A wildcard counts as existing when a normal file matches it; directories and dot files do
    // not count even when named exactly.
    EXPECT_EQ(Util_FileExists("data\\*.txt"), 1);
    EXPECT_EQ(Util_FileExists("data\\sub"), 0);
    EXPECT_EQ(Util_FileExists("data\\.hidden"), 0);
    EXPECT_EQ(Util_FileExists("data\\missing.txt"), 0);
    EXPECT_EQ(Util_FileExists("nodir\\file.txt"), 0);
}

// Util_FindFile on a copy of directory; returns the result text and releases it.
std::optional<std::string> find_file(const char* directory, const char* name) {
    // The search may change the directory text, as it does when it removes a trailing backslash,
    // so it gets a writable copy of full path size and not the caller's literal.
    char buffer[UTIL_PATH_SIZE];
    std::strcpy(buffer, directory);
    char* found = Util_FindFile(buffer, name);
    if (found == nullptr) {
        return std::nullopt;
    }
    std::string text = found;
    // The caller owns the result, and the text must be copied out before this release.
    Debug_FreeVariable(found, __FILE__, __LINE__);
    return text;
}

TEST_F(UtilFiles, FindFileSearchesDepthFirstAndNamesTheDirectory) {
    write_file("root/a/deep/target.txt", "x");
    write_file("root/b/target.txt", "x");
    write_file("root/c/other.txt", "x");
    const int before = Debug_Outstanding();
    // The match two levels down in "a" wins over the nearer one in "b", because each branch is
    // searched to its end before the next begins.
    EXPECT_EQ(find_file("root", "target.txt"), "root\\a\\deep\\target.txt");
    EXPECT_EQ(find_file("root\\b\\", "target.txt"), "root\\b\\target.txt");
    EXPECT_EQ(find_file("root", "other.txt"), "root\\c\\other.txt");
    EXPECT_EQ(find_file("root", "missing.txt"), std::nullopt);
    EXPECT_EQ(find_file("nodir", "target.txt"), std::nullopt);
    EXPECT_EQ(Debug_Outstanding(), before);
}

TEST_F(UtilFiles, FindFilePrefersTheTopAndRemovesOneTrailingBackslash) {
    write_file("top/name.dat", "x");
    write_file("top/sub/name.dat", "x");
    // Passed directly and not through find_file, so that the change to the caller's own buffer can
    // be seen.
    char directory[UTIL_PATH_SIZE] = "top\\";
    char* found = Util_FindFile(directory, "name.dat");
    ASSERT_NE(found, nullptr);
    // A match in the starting directory comes before the one in "sub".
    EXPECT_STREQ(found, "top\\name.dat");
    EXPECT_STREQ(directory, "top");
    Debug_FreeVariable(found, __FILE__, __LINE__);
}

TEST_F(UtilFiles, FindFileSkipsHiddenAndLinkedDirectories) {
    write_file("tree/.hidden/secret.txt", "x");
    make_dir("tree/loop");
    // The link leads from tree/loop back to tree, so following it would descend through loop/up
    // without end.
    std::filesystem::create_directory_symlink("..", "tree/loop/up");
    EXPECT_EQ(find_file("tree", "secret.txt"), std::nullopt);
    EXPECT_EQ(find_file("tree", "nothing.txt"), std::nullopt);  // ends despite the link loop
}

TEST_F(UtilFiles, FindFileNeverTakesACutPathForAnotherFile) {
    // The directory text is 251 characters: adding a backslash and "f" fits
    // the 256-byte path buffer, adding "f.txt" does not, and its cut form
    // would name the file "f.t".
    const std::string x(120, 'x'), y(128, 'y');
    write_file("d/" + x + "/" + y + "/f", "x");
    // This decoy makes the error visible: a search that tested the cut path would find it and
    // report success.
    write_file("d/" + x + "/" + y + "/f.t", "x");
    EXPECT_EQ(find_file("d", "f.txt"), std::nullopt);
    // The short name is found in the same directory, which proves that the failure above comes
    // from the length and not from a directory that was never reached.
    EXPECT_EQ(find_file("d", "f"), "d\\" + x + "\\" + y + "\\f");
}

// PATH belongs to the whole process, so each test's changes are undone here, as well as the
// scratch folder of the base class.
class UtilSearchPath : public TempDirTest {
protected:
    void SetUp() override {
        // The base class sets up first and is torn down last, so PATH is saved and restored while
        // the scratch folder is in place.
        TempDirTest::SetUp();
        const char* path = std::getenv("PATH");
        if (path != nullptr) {
            saved_ = path;
        }
    }
    void TearDown() override {
        if (saved_) {
            setenv("PATH", saved_->c_str(), 1);
        } else {
            unsetenv("PATH");
        }
        TempDirTest::TearDown();
    }
    // Looks the name up in the current PATH and releases the allocated result after copying it; no
    // value means not found.
    static std::optional<std::string> search(const char* name) {
        char* found = Util_SearchPath(name);
        if (found == nullptr) {
            return std::nullopt;
        }
        std::string text = found;
        Debug_FreeVariable(found, __FILE__, __LINE__);
        return text;
    }
    std::optional<std::string> saved_;
};

TEST_F(UtilSearchPath, FindsTheFileInTheLastEntry) {
    make_dir("one");
    write_file("two/tool.exe", "x");
    // An existing folder without the file and a folder that does not exist are both passed over
    // without ending the search.
    setenv("PATH", "one;missing;two", 1);
    EXPECT_EQ(search("tool.exe"), "two\\tool.exe");
}

TEST_F(UtilSearchPath, TakesTheFirstEntryInOrder) {
    write_file("one/tool.exe", "x");
    write_file("two/tool.exe", "x");
    setenv("PATH", "one;two", 1);
    EXPECT_EQ(search("tool.exe"), "one\\tool.exe");
}

TEST_F(UtilSearchPath, AcceptsHostAndDriveSeparators) {
    write_file("bin/tool", "x");
    const std::string bin = (dir_ / "bin").string();
    // The colon has two roles: it separates entries in this host form, but after a single drive
    // letter, as in the "c:bin" entry below, it is part of the path.
    setenv("PATH", ("/nonexistent:" + bin).c_str(), 1);
    EXPECT_EQ(search("tool"), bin + "\\tool");
    setenv("PATH", "C:\\NOWHERE;c:bin", 1);
    EXPECT_EQ(search("tool"), "c:bin\\tool");
}

TEST_F(UtilSearchPath, MissingFileOrVariableGivesNull) {
    const int before = Debug_Outstanding();
    // The trailing semicolon leaves an empty last entry, which must not count as a find.
    setenv("PATH", "a;b;", 1);
    EXPECT_EQ(search("none.exe"), std::nullopt);
    unsetenv("PATH");
    EXPECT_EQ(search("none.exe"), std::nullopt);
    EXPECT_EQ(Debug_Outstanding(), before);
}

// Collects the names of a whole search. Util_FirstSubdir already delivers the first name, hence
// the loop that tests at its end. With nothing to find there is no record to release, and the name
// is emptied in that case as at the normal end.
std::vector<std::string> list_subdirs(const char* directory) {
    std::vector<std::string> names;
    char name[UTIL_PATH_SIZE];
    PC_FIND* record = Util_FirstSubdir(directory, name);
    if (record == nullptr) {
        EXPECT_STREQ(name, "");
        return names;
    }
    do {
        names.push_back(name);
    } while (Util_NextSubdir(name, record));
    EXPECT_STREQ(name, "");
    // Reaching the end does not release the search record; that is left to the caller.
    Debug_FreeVariable(record, __FILE__, __LINE__);
    return names;
}

TEST_F(UtilFiles, SubdirSearchListsPlainDirectoriesOnly) {
    make_dir("base/beta");
    make_dir("base/alpha");
    make_dir("base/.hidden");
    write_file("base/file.txt", "x");
    // A link to a directory is left out of the list just like the dot folder and the file.
    std::filesystem::create_directory_symlink("alpha", "base/link");
    EXPECT_EQ(list_subdirs("base"), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(list_subdirs("base\\alpha"), std::vector<std::string>{});
    EXPECT_EQ(list_subdirs("nodir"), std::vector<std::string>{});
}

TEST_F(UtilFiles, ReadLineRemovesOneLineEnd) {
    // The text mixes a plain line feed, a DOS line end, an empty line and a last line without any
    // end. The 300 characters exceed the buffer and arrive as 255 and then 45.
    write_file("lines.txt", "first\nsecond\r\n\n" + std::string(300, 'z'));
    FILE* stream = std::fopen("lines.txt", "r");
    ASSERT_NE(stream, nullptr);
    char line[UTIL_INI_LINE_SIZE];
    ASSERT_NE(Util_ReadLine(line, sizeof line, stream), nullptr);
    EXPECT_STREQ(line, "first");
    ASSERT_NE(Util_ReadLine(line, sizeof line, stream), nullptr);
    EXPECT_STREQ(line, "second");
    ASSERT_NE(Util_ReadLine(line, sizeof line, stream), nullptr);
    // An empty line gives an empty text and not null, which is kept for the end of the file.
    EXPECT_STREQ(line, "");
    ASSERT_NE(Util_ReadLine(line, sizeof line, stream), nullptr);
    EXPECT_EQ(std::strlen(line), 255u);  // long lines come in pieces
    ASSERT_NE(Util_ReadLine(line, sizeof line, stream), nullptr);
    EXPECT_EQ(std::strlen(line), 45u);
    EXPECT_EQ(Util_ReadLine(line, sizeof line, stream), nullptr);
    std::fclose(stream);
}

TEST_F(UtilFiles, WriteLineAppendsALineFeedAndReportsFailure) {
    const int before = Debug_Outstanding();
    FILE* stream = std::fopen("out.txt", "w");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(Util_WriteLine("hello", stream), 0);
    EXPECT_EQ(Util_WriteLine("", stream), 0);
    std::fclose(stream);
    EXPECT_EQ(read_file("out.txt"), "hello\n\n");

    // A stream opened for reading refuses the write, which brings about the failure without
    // needing a full disk.
    stream = std::fopen("out.txt", "r");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(Util_WriteLine("cannot", stream), -1);
    std::fclose(stream);
    EXPECT_EQ(Debug_Outstanding(), before);
}

}  // namespace
