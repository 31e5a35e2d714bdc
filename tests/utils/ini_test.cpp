// SPDX-License-Identifier: Zlib
// The ini reader and "error.log".
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/debug/debug.h"
#include "lib/utils/utils.h"
#include "tests/pc/temp_dir_fixture.h"
#include "tests/utils/text_shape_fixture.h"

namespace {

// Looks up strings, numbers and sections in small ini texts, and reads "error.log" back to check
// what was logged. String lookups go through one helper that asks the file reader and the memory
// reader in turn, so a text the two treat differently fails even when the file's answer is the
// expected one. Outputs hold a marker value before a lookup that should fail, because a miss must
// return 0 and leave the caller's variable alone. The log tests compare the whole file, so they
// need a folder without an earlier log.
class IniTest : public TempDirTest {
protected:
    // The value of key in section of "test.ini" holding text, or "<none>";
    // the memory entry must give the same answer from the same text.
    std::string lookup(const std::string& text, const char* section, const char* key, int size = 64) {
        write_file("test.ini", text);
        char out[64] = "untouched";
        const std::string from_file =
            Ini_GetString("test.ini", section, key, out, size) ? std::string(out) : "<none:" + std::string(out) + ">";
        char memory_out[64] = "untouched";
        const std::string from_memory =
            Ini_GetStringFromMemory(text.data(), text.size(), section, key, memory_out, size)
                ? std::string(memory_out)
                : "<none:" + std::string(memory_out) + ">";
        EXPECT_EQ(from_memory, from_file) << text;
        return from_file;
    }
};

struct StringCase {
    const char* text;
    const char* section;
    const char* key;
    const char* expected;
};

TEST_F(IniTest, GetStringFindsKeysInTheirSectionOnly) {
    // A key matches on its leading characters alone: "file" finds "filename=x" and yields
    // "name=x". One '=' or the blanks after the key are dropped, so "key==x" gives "=x", and
    // trailing blanks go too. Section names must match up to the bracket, since "a" passes over
    // "[ab]". A header or key behind a leading blank is not found, and the first of two equal keys
    // wins.
    const StringCase cases[] = {
        {"[LOGGING]\nMode = 0x10\n", "logging", "mode", "0x10"},
        {"[a]\nfilename=x\n", "a", "file", "name=x"},
        {"[a]\nkey value with blanks  \t\n", "a", "KEY", "value with blanks"},
        {"[a]\nkey==x\n", "a", "key", "=x"},
        {"[a]\nkey=\n", "a", "key", ""},
        {"[a]\nkey = last line without line feed", "a", "key", "last line without line feed"},
        {"[a]\nother=1\n[b]\nkey=2\n", "a", "key", "<none:untouched>"},
        {"[b]\nkey=2\n[a]\nother=1\n", "a", "key", "<none:untouched>"},
        {"[a]\nkey=1\nkey=2\n", "a", "key", "1"},
        {"[ab]\nkey=1\n[a]\nkey=2\n", "a", "key", "2"},
        {"[a] trailing text\nkey=1\n", "a", "key", "1"},
        {" [a]\nkey=1\n", "a", "key", "<none:untouched>"},
        {"[a]\n key=1\n", "a", "key", "<none:untouched>"},
        {"[a]\r\nkey = dos line\r\n", "a", "key", "dos line"},
        {"", "a", "key", "<none:untouched>"},
        // The section reaches up to and including the next header line.
        {"[a]\nx=1\n[next]\n", "a", "[", "next]"},
    };
    for (const StringCase& c : cases) {
        EXPECT_EQ(lookup(c.text, c.section, c.key), c.expected) << c.text;
    }
}

// Size counts the terminating zero: 4 leaves room for "abc". In the last case 'x' and 254 blanks
// fill a piece of 255 characters exactly, so "key=" starts the next piece and is found as if it
// began a line.
TEST_F(IniTest, GetStringCutsToSizeAndReadsLongLinesInPieces) {
    EXPECT_EQ(lookup("[a]\nkey=abcdef\n", "a", "key", 4), "abc");
    const std::string long_value(300, 'v');
    // The first 255 characters of the line are one piece.
    EXPECT_EQ(lookup("[a]\nkey=" + long_value + "\n", "a", "key"), std::string(63, 'v'));
    // The rest of a long line is read as a line of its own.
    EXPECT_EQ(lookup("[a]\nx" + std::string(254, ' ') + "key=hidden\n", "a", "key"), "hidden");
}

TEST_F(IniTest, NumbersUseBasePrefixesAndThirtyTwoBits) {
    write_file("n.ini",
               "[Numbers]\nhex=0x10\noct=010\ndec=-42\nbig=0x1FFFFFFFF\nneg=-1\nword=abc\nhigh=0xFFFFFFFF\n"
               "low=-99999999999\n");
    struct NumberCase {
        const char* key;
        int is_signed;
        int expected;
    };
    // The signed reader clamps: 0x1FFFFFFFF gives INT_MAX and -99999999999 gives INT_MIN. The
    // unsigned one stores 32 bits in an int, so 0xFFFFFFFF reads back as -1.
    const NumberCase cases[] = {
        {"hex", 1, 16}, {"oct", 1, 8},        {"dec", 1, -42},     {"big", 1, INT_MAX},
        {"word", 1, 0}, {"high", 1, INT_MAX}, {"low", 1, INT_MIN}, {"hex", 0, 16},
        {"neg", 0, -1}, {"big", 0, -1},       {"high", 0, -1},     {"dec", 0, -42},
    };
    for (const NumberCase& c : cases) {
        // A value of no use to any case, so the 0 expected for "abc" must have been written by the
        // call: text that is no number still counts as found.
        int value = 12345;
        const int found = c.is_signed ? Ini_GetSigned("n.ini", "numbers", c.key, &value)
                                      : Ini_GetUnsigned("n.ini", "numbers", c.key, &value);
        EXPECT_EQ(found, 1) << c.key;
        EXPECT_EQ(value, c.expected) << c.key << (c.is_signed ? " signed" : " unsigned");
    }
    // A flag keeps its number and is not reduced to 0 or 1: 0x10 gives 16. The two misses that
    // follow must leave that 16 in place.
    int flag = 7;
    EXPECT_EQ(Ini_GetFlag("n.ini", "numbers", "hex", &flag), 1);
    EXPECT_EQ(flag, 16);
    EXPECT_EQ(Ini_GetFlag("n.ini", "numbers", "absent", &flag), 0);
    EXPECT_EQ(flag, 16);
    EXPECT_EQ(Ini_GetSigned("n.ini", "other", "hex", &flag), 0);
    EXPECT_EQ(flag, 16);
}

TEST_F(IniTest, FindSectionStoresTheEndAfterTheNextHeader) {
    write_file("s.ini", "[one]\na=1\n[two]\nb=2\n");
    FILE* stream = std::fopen("s.ini", "r");
    ASSERT_NE(stream, nullptr);
    // The offsets are byte counts: "[one]\n" takes 6, "a=1\n" brings it to 10 and "[two]\n" to 16.
    // Section one therefore starts at 6 and ends at 16, past the next header, while the last
    // section ends with the file at 20.
    long end = -7;
    EXPECT_EQ(Ini_FindSection(stream, "ONE", &end), 1);
    EXPECT_EQ(std::ftell(stream), 6);
    EXPECT_EQ(end, 16);
    EXPECT_EQ(Ini_FindSection(stream, "two", &end), 1);
    EXPECT_EQ(std::ftell(stream), 16);
    EXPECT_EQ(end, 20);
    end = -7;
    EXPECT_EQ(Ini_FindSection(stream, "three", &end), 0);
    EXPECT_EQ(end, -7);
    std::fclose(stream);
}

TEST_F(IniTest, MissingFileIsNotedInTheErrorLogAndNothingLeaks) {
    // Compared again at the end, after failed and successful lookups, so that a path which keeps
    // something it took shows up as a difference.
    const int before = Debug_Outstanding();
    char out[16] = "untouched";
    EXPECT_EQ(Ini_GetString("absent.ini", "a", "key", out, sizeof out), 0);
    EXPECT_STREQ(out, "untouched");
    EXPECT_TRUE(has_shape(read_file("error.log"),
                          "99:99:99 Unable to open [absent.ini] for read, [No such file or directory].\n"))
        << read_file("error.log");

    write_file("present.ini", "[a]\nkey=1\n");
    EXPECT_EQ(Ini_GetString("present.ini", "b", "key", out, sizeof out), 0);
    EXPECT_EQ(Ini_GetString("present.ini", "a", "nokey", out, sizeof out), 0);
    // File name, section and key are all found in the wrong case.
    EXPECT_EQ(Ini_GetString("PRESENT.INI", "A", "KEY", out, sizeof out), 1);
    EXPECT_STREQ(out, "1");
    const std::string log = read_file("error.log");
    // The one line is from the missing file; an absent section or key in a readable file logs
    // nothing.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    EXPECT_EQ(Debug_Outstanding(), before);
}

class ErrorLogTest : public TempDirTest {};

TEST_F(ErrorLogTest, AppendsTimeStampedLinesWithOneLineFeed) {
    // The three calls cover text without a line feed, which gets one, text with its own, which
    // gets no second, and empty text, which still leaves a stamped line.
    Util_ErrorLog("value %d", 5);
    Util_ErrorLog("ends with its own\n");
    Util_ErrorLog("%s", "");
    const std::string stamp = "99:99:99 ";
    EXPECT_TRUE(has_shape(read_file("error.log"), stamp + "value 5\n" + stamp + "ends with its own\n" + stamp + "\n"))
        << read_file("error.log");
}

TEST_F(ErrorLogTest, CutsOverlongTextWithoutRoomForTheLineFeed) {
    const std::string text(2000, 'e');
    Util_ErrorLog("%s", text.c_str());
    // The stamp "99:99:99 " takes 9 bytes and the text is cut to 1023, so the file has 1032 bytes
    // and ends in 'e'.
    EXPECT_EQ(read_file("error.log").size(), 9u + 1023u);
    EXPECT_NE(read_file("error.log").back(), '\n');
}

}  // namespace
