// SPDX-License-Identifier: Zlib
// Path joining and splitting.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/debug/debug.h"
#include "lib/utils/utils.h"

namespace {

// Checks how DOS paths are put together and taken apart, as plain text and without touching the
// disk. Three joining functions are covered, each with its own rules for an empty directory and
// for separators, and all cut their result to the buffer size. The splitting tests run the same
// paths through three functions side by side, because these treat leading and trailing backslashes
// differently.
struct JoinCase {
    const char* name;
    const char* directory;
    int size;
    const char* expected;
};

TEST(UtilJoinPath, JoinsWithOrWithoutSeparatorAndCuts) {
    // A backslash is added unless the directory is empty or already ends in a colon or backslash.
    // Size 8 leaves 7 characters, so "logs\hlog.ini" becomes "logs\hl", and the call still returns
    // 1.
    const JoinCase cases[] = {
        {"a.ini", "c:", 64, "c:a.ini"},
        {"a.ini", "c:\\dir\\", 64, "c:\\dir\\a.ini"},
        {"a.ini", "c:\\dir", 64, "c:\\dir\\a.ini"},
        {"a.ini", "", 64, "a.ini"},
        {"hlog.ini", "logs", 8, "logs\\hl"},
        {"", "dir", 64, "dir\\"},
    };
    for (const JoinCase& c : cases) {
        char out[64];
        // Filling the buffer makes a missing terminator show up in the comparison.
        std::memset(out, 'X', sizeof out);
        EXPECT_EQ(Util_JoinPath(c.name, c.directory, out, c.size), 1);
        EXPECT_STREQ(out, c.expected) << c.name << " in " << c.directory;
    }
}

TEST(UtilJoinPath, OutMayBeTheNameAndNothingLeaks) {
    const int before = Debug_Outstanding();
    char buffer[64] = "file.txt";
    // The name is also the output, so it must not be overwritten before it has been read.
    EXPECT_EQ(Util_JoinPath(buffer, "c:\\data", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "c:\\data\\file.txt");
    EXPECT_EQ(Debug_Outstanding(), before);
}

TEST(UtilJoinPath144, AbsoluteNameEmptyDirectoryAndCut) {
    char out[UTIL_PATH144_SIZE];
    // A name with a leading backslash replaces the directory altogether.
    Util_JoinPath144(out, "c:\\dir", "\\root.txt");
    EXPECT_STREQ(out, "\\root.txt");
    Util_JoinPath144(out, "c:\\dir\\", "a.txt");
    EXPECT_STREQ(out, "c:\\dir\\a.txt");
    Util_JoinPath144(out, "c:\\dir", "a.txt");
    EXPECT_STREQ(out, "c:\\dir\\a.txt");
    // Unlike Util_JoinPath, an empty directory still gets the separator.
    Util_JoinPath144(out, "", "a.txt");
    EXPECT_STREQ(out, "\\a.txt");
    const std::string long_name(200, 'n');
    Util_JoinPath144(out, "d", long_name.c_str());
    EXPECT_EQ(std::strlen(out), static_cast<size_t>(UTIL_PATH144_SIZE - 1));
    EXPECT_EQ(std::string(out, 2), "d\\");
}

TEST(UtilBuildPath, BaseReplacesOrKeepsOutAndPartsGetSeparators) {
    char out[UTIL_PATH_SIZE] = "old";
    // A base that is not empty replaces the old content of out. Null parts are skipped without
    // leaving a double separator, and the extension is added without one.
    Util_BuildPath(out, "c:\\base", "one", nullptr, "three", ".ext");
    EXPECT_STREQ(out, "c:\\base\\one\\three.ext");

    std::strcpy(out, "start");
    // An empty base, like a null one, keeps what out holds and appends to it, so out must be a
    // valid text before the call.
    Util_BuildPath(out, "", "a", "", "b", nullptr);
    EXPECT_STREQ(out, "start\\a\\b");

    // With the base null the buffer is read, so it is emptied first; the first part then gets no
    // leading separator.
    out[0] = '\0';
    Util_BuildPath(out, nullptr, "first", "second", nullptr, "");
    EXPECT_STREQ(out, "first\\second");

    out[0] = '\0';
    Util_BuildPath(out, nullptr, nullptr, nullptr, nullptr, ".bak");
    EXPECT_STREQ(out, ".bak");
}

TEST(UtilBuildPath, CutsAtThePathSize) {
    char out[UTIL_PATH_SIZE];
    const std::string part(200, 'p');
    // Two parts of 200 and a separator make 401 characters, so the cut falls inside the second
    // part and the extension is lost.
    Util_BuildPath(out, part.c_str(), part.c_str(), nullptr, nullptr, ".ext");
    EXPECT_EQ(std::strlen(out), static_cast<size_t>(UTIL_PATH_SIZE - 1));
}

struct SplitCase {
    const char* path;
    const char* file_name;
    const char* dir_name;
    const char* stripped;
};

TEST(UtilPathSplit, FileNameDirNameAndStrip) {
    // File name and directory name always add up to the original path in these cases. A backslash
    // in the first or last place does not split them, so "c:\dir\" gives "dir\" and "c:\".
    // Stripping differs: it cuts after a leading backslash, and a path with no place to cut stays
    // whole.
    const SplitCase cases[] = {
        {"c:\\dir\\file.txt", "file.txt", "c:\\dir\\", "c:\\dir\\"},
        {"c:\\dir\\", "dir\\", "c:\\", "c:\\"},
        {"file.txt", "file.txt", "", "file.txt"},
        {"\\file.txt", "\\file.txt", "", "\\"},
        {"a\\", "a\\", "", "a\\"},
        {"\\\\", "\\\\", "", "\\"},
        {"a\\b", "b", "a\\", "a\\"},
        {"ab\\c", "c", "ab\\", "ab\\"},
        {"", "", "", ""},
    };
    for (const SplitCase& c : cases) {
        char file_name[64], dir_name[64], stripped[64];
        Util_FileName(c.path, file_name);
        Util_DirName(c.path, dir_name);
        // Stripping works in place, so it needs a copy of the constant path.
        std::strcpy(stripped, c.path);
        Util_StripFileName(stripped);
        EXPECT_STREQ(file_name, c.file_name) << c.path;
        EXPECT_STREQ(dir_name, c.dir_name) << c.path;
        EXPECT_STREQ(stripped, c.stripped) << c.path;
    }
}

TEST(UtilPathSplit, FileNameInPlace) {
    char path[] = "c:\\dir\\name.ini";
    // Source and target overlap, and the name has to move to the front of the same buffer.
    Util_FileName(path, path);
    EXPECT_STREQ(path, "name.ini");
}

TEST(UtilText, CutAtDotOrBlankAndWildcards) {
    char a[] = "name.ext more";
    Util_CutAtDotOrBlank(a);
    EXPECT_STREQ(a, "name");
    // The blank comes before the dot, and whichever comes first ends the text; without either, the
    // text stays as it is.
    char b[] = "two words.txt";
    Util_CutAtDotOrBlank(b);
    EXPECT_STREQ(b, "two");
    char c[] = "plain";
    Util_CutAtDotOrBlank(c);
    EXPECT_STREQ(c, "plain");

    EXPECT_EQ(Util_HasWildcard("*.ini"), 1);
    EXPECT_EQ(Util_HasWildcard("file?.txt"), 1);
    EXPECT_EQ(Util_HasWildcard("c:\\dir\\file.txt"), 0);
    EXPECT_EQ(Util_HasWildcard(""), 0);
}

}  // namespace
