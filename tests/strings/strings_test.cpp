// SPDX-License-Identifier: Zlib
// Bounded string routines: results, cuts, and that nothing is written past the size.
#include "lib/strings/strings.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

// A buffer with canary bytes after the size under test, to catch overruns.
struct Guarded {
    // The checks only see an overrun that changes a byte, so no text under test may contain this
    // character.
    static constexpr char kCanary = '#';
    std::array<char, 64> bytes{};
    // Every byte starts as the canary, then the text and its terminator go in at the front. The
    // text with its terminator must fit in size, or the constructor itself would overwrite
    // canaries that untouched_after_size() checks.
    explicit Guarded(const char* text, unsigned size = 32) : size(size) {
        bytes.fill(kCanary);
        std::memcpy(bytes.data(), text, std::strlen(text) + 1);
    }
    char* data() { return bytes.data(); }
    // Reads up to the first zero byte, so a routine that forgets the terminator shows up as
    // trailing canary characters in the result.
    std::string text() const { return std::string(bytes.data()); }
    bool untouched_after_size() const {
        // Starts at size itself, the first byte a routine may not touch, and runs to the end of
        // the 64-byte array.
        for (unsigned i = size; i < bytes.size(); ++i) {
            if (bytes[i] != kCanary) {
                return false;
            }
        }
        return true;
    }
    unsigned size;
};

TEST(StrCopy, CutsAndPadsWithinSize) {
    Guarded buf("", 4);
    Str_Copy(buf.data(), "abcdef", 4);
    EXPECT_EQ(buf.text(), "abc");
    EXPECT_TRUE(buf.untouched_after_size());

    // The buffer begins as four z's, a terminator and one canary inside the size, so the zeros
    // expected below must all be written by the call.
    Guarded padded("zzzz", 6);
    EXPECT_EQ(Str_Copy(padded.data(), "ab", 6), padded.data());
    // Both strings are built with an explicit length of 6, because a plain C string comparison
    // would stop at the first zero and miss the padding.
    EXPECT_EQ(std::string(padded.data(), 6), std::string("ab\0\0\0\0", 6));
    EXPECT_TRUE(padded.untouched_after_size());
}

TEST(StrCat, AppendsWholeOrCutsAtSize) {
    struct Case {
        const char* dst;
        const char* src;
        unsigned size;
        const char* want;
    };
    // The size counts the whole buffer with its terminator, not the room left. With "abc" and size
    // 5 there is space for 4 characters, so only 'd' is added; size 7 holds all six, and size 4 is
    // already full.
    for (const Case& c : {Case{"abc", "def", 5, "abcd"}, Case{"abc", "def", 7, "abcdef"},
                          Case{"abc", "def", 6, "abcde"}, Case{"abc", "def", 4, "abc"}, Case{"", "", 1, ""}}) {
        Guarded buf(c.dst, c.size);
        Str_Cat(buf.data(), c.src, c.size);
        EXPECT_EQ(buf.text(), c.want) << c.dst << " + " << c.src << " size " << c.size;
        EXPECT_TRUE(buf.untouched_after_size());
    }
}

TEST(StrCopyN, CutsFixedWidthFields) {
    char day[3];
    const char* date = "25121999";
    // The source goes on after the two wanted characters and day starts uninitialised, so the
    // terminator at day[2] has to come from the call. The array must therefore be one larger than
    // the width.
    Str_CopyN(day, date + 2, 2);
    EXPECT_STREQ(day, "12");
    char year[5];
    // A source shorter than the width ends the copy early.
    Str_CopyN(year, "99", 4);
    EXPECT_STREQ(year, "99");
}

TEST(StrLists, CatAndJoinCutTheFirstStringThatDoesNotFit) {
    // Joining starts afresh, so "old" disappears, while the concatenation further down keeps what
    // the buffer holds. The arguments are variadic, and the nullptr marks their end.
    Guarded join("old", 6);
    Str_JoinList(6, join.data(), "abc", "def", nullptr);
    EXPECT_EQ(join.text(), "abcde");
    EXPECT_TRUE(join.untouched_after_size());

    Guarded cat("x", 8);
    // "x", "ab" and "cd" make 5 characters and size 8 allows 7, so "efgh" is cut to "ef" and "ij"
    // is dropped.
    Str_CatList(8, cat.data(), "ab", "cd", "efgh", "ij", nullptr);
    EXPECT_EQ(cat.text(), "xabcdef");
    EXPECT_TRUE(cat.untouched_after_size());

    Guarded exact("", 5);
    Str_CatList(5, exact.data(), "ab", "cd", "", "e", nullptr);
    EXPECT_EQ(exact.text(), "abcd");

    Guarded empty("keep", 8);
    Str_CatList(8, empty.data(), nullptr);
    EXPECT_EQ(empty.text(), "keep");
}

TEST(StrLists, WarnsForEveryStringPastTheHundredth) {
    char buf[256] = "";
    testing::internal::CaptureStderr();
    // 102 empty strings: the 101st and the 102nd each warn.
#define S10 "", "", "", "", "", "", "", "", "", ""
    Str_CatList(sizeof buf, buf, S10, S10, S10, S10, S10, S10, S10, S10, S10, S10, "", "", nullptr);
#undef S10
    // The two messages stand back to back with no line feed, and the exact comparison also proves
    // that the first hundred strings print nothing.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "No NULL to terminate string concatenationNo NULL to terminate string concatenation");
}

TEST(StrInsert, InsertsCutsAndAppends) {
    struct Case {
        const char* dst;
        unsigned size;
        unsigned pos;
        const char* text;
        const char* want;
    };
    // When room is short the inserted text is cut and the old tail survives. "abc" in size 5 has
    // one free character, so only 'X' goes in. "msg\n" in size 10 has 10 - 1 - 4 = 5 free, so
    // "ERROR " loses its space. A position past the end, such as 9, appends.
    for (const Case& c :
         {Case{"abc", 10, 1, "XY", "aXYbc"}, Case{"abc", 5, 1, "XY", "aXbc"}, Case{"abc", 4, 1, "XY", "abc"},
          Case{"abc", 10, 3, "XY", "abcXY"}, Case{"abc", 5, 9, "XY", "abcX"}, Case{"abc", 10, 0, "", "abc"},
          Case{"msg\n", 10, 0, "ERROR ", "ERRORmsg\n"}}) {
        Guarded buf(c.dst, c.size);
        Str_Insert(buf.data(), c.size, c.pos, c.text);
        EXPECT_EQ(buf.text(), c.want) << c.dst << " pos " << c.pos << " size " << c.size;
        EXPECT_TRUE(buf.untouched_after_size());
    }
}

TEST(StrInsertChar, ShiftsTheWholeBuffer) {
    Guarded buf("abc", 8);
    Str_InsertChar(buf.data(), 8, 1, 'X');
    EXPECT_EQ(buf.text(), "aXbc");

    // Here the old text gives way instead: the buffer is full, so the shift pushes 'd' out to make
    // room for 'X'. Str_Insert would leave such a buffer unchanged.
    Guarded full("abcd", 5);
    Str_InsertChar(full.data(), 5, 0, 'X');
    EXPECT_EQ(full.text(), "Xabc");
    EXPECT_TRUE(full.untouched_after_size());

    // Position 7 lies past the terminator at index 2, so the character is appended there and no
    // gap appears.
    Guarded end("ab", 8);
    Str_InsertChar(end.data(), 8, 7, 'X');
    EXPECT_EQ(end.text(), "abX");

    Guarded empty("", 4);
    Str_InsertChar(empty.data(), 4, 2, 'X');
    EXPECT_EQ(empty.text(), "X");

    // Position 3 is the last byte of the size, which belongs to the terminator, so the character
    // is dropped.
    Guarded no_room("abc", 4);
    Str_InsertChar(no_room.data(), 4, 3, 'X');
    EXPECT_EQ(no_room.text(), "abc");
    EXPECT_TRUE(no_room.untouched_after_size());
}

TEST(StrSetChar, StoresGrowsAtEndAndClamps) {
    Guarded buf("abc", 8);
    Str_SetChar(buf.data(), 8, 1, 'X');
    EXPECT_EQ(buf.text(), "aXc");
    // Position 3 is where the terminator stands, so storing there lengthens the text by one and a
    // new terminator must follow.
    Str_SetChar(buf.data(), 8, 3, 'Y');
    EXPECT_EQ(buf.text(), "aXcY");

    Guarded small("abc", 4);
    // Position 50 ends up at index 2, the last one that leaves space for the terminator in 4
    // bytes.
    Str_SetChar(small.data(), 4, 50, 'Z');
    EXPECT_EQ(small.text(), "abZ");
    EXPECT_TRUE(small.untouched_after_size());
}

TEST(StrDelete, RemovesOrCuts) {
    struct Case {
        const char* text;
        unsigned pos;
        int count;
        const char* want;
    };
    // A count that runs past the end cuts the text at the position. A position at the terminator
    // and a count of zero or below change nothing.
    for (const Case& c :
         {Case{"abcdef", 1, 10, "a"}, Case{"abcdef", 1, 2, "adef"}, Case{"abcdef", 2, 4, "ab"},
          Case{"abcdef", 6, 1, "abcdef"}, Case{"abcdef", 0, 0, "abcdef"}, Case{"abcdef", 2, -3, "abcdef"}}) {
        Guarded buf(c.text);
        Str_Delete(buf.data(), c.pos, c.count);
        EXPECT_EQ(buf.text(), c.want) << c.pos << " " << c.count;
    }
}

TEST(StrPad, AlignsLeftOrRight) {
    // The pad width counts characters without the terminator, so width 5 needs all 6 bytes. 'L'
    // puts the fill on the left and so moves the text to the right.
    Guarded left("ab", 6);
    Str_Pad(left.data(), 5, 'L', '0');
    EXPECT_EQ(left.text(), "000ab");
    Guarded right("ab", 6);
    Str_Pad(right.data(), 5, 'R', '.');
    EXPECT_EQ(right.text(), "ab...");
    EXPECT_TRUE(right.untouched_after_size());
    Guarded lower("ab", 6);
    Str_Pad(lower.data(), 4, 'l', ' ');
    EXPECT_EQ(lower.text(), "  ab");
    Guarded longer("abcdef");
    Str_Pad(longer.data(), 3, 'L', '0');
    EXPECT_EQ(longer.text(), "abcdef");
}

TEST(StrFindNth, CountsBothCases) {
    // The int goes in as the occurrence wanted and comes out as the number found. A result of 0
    // can mean a match at index 0 or no match, so callers have to compare the count.
    int n = 2;
    EXPECT_EQ(Str_FindNth("AbaB", 'a', &n), 2u);
    EXPECT_EQ(n, 2);
    n = 3;
    EXPECT_EQ(Str_FindNth("AbaB", 'a', &n), 0u);
    EXPECT_EQ(n, 2);
    n = 1;
    EXPECT_EQ(Str_FindNth("xyz", '*', &n), 0u);
    EXPECT_EQ(n, 0);
    // '?' and '*' are matched literally: a wildcard would already have matched the 'a' at index 0.
    n = 1;
    EXPECT_EQ(Str_FindNth("a?c", '?', &n), 1u);
    EXPECT_EQ(n, 1);
}

TEST(StrWords, NextWordEnd) {
    struct Case {
        const char* text;
        unsigned pos;
        unsigned want;
    };
    // The result is the blank after the word, but a word that ends the text gives its last
    // character: 4 for "ab cd", not 5. With only blanks left, the result lies before the starting
    // position.
    for (const Case& c : {Case{"ab cd ef", 0, 2}, Case{"ab cd ef", 2, 5}, Case{"ab cd ef", 3, 5}, Case{"ab cd", 3, 4},
                          Case{"ab   ", 3, 2}, Case{"ab   ", 5, 3}}) {
        EXPECT_EQ(Str_NextWordEnd(c.text, c.pos), c.want) << c.text << " @" << c.pos;
    }
}

TEST(StrWords, PrevWordStart) {
    struct Case {
        const char* text;
        unsigned pos;
        unsigned want;
    };
    // The result is the blank before the word, not its first letter: "ef" starts at 6 and gives 5.
    // A word at the start of the text gives 0.
    for (const Case& c : {Case{"ab cd ef", 7, 5}, Case{"ab cd ef", 5, 2}, Case{"ab cd", 1, 0}, Case{"abc", 2, 0},
                          Case{"  ab", 3, 1}, Case{"a   ", 3, 3}, Case{"   x", 2, 2}, Case{"a", 0, 0}}) {
        EXPECT_EQ(Str_PrevWordStart(c.text, c.pos), c.want) << c.text << " @" << c.pos;
    }
}

TEST(StrClasses, AsciiOnly) {
    EXPECT_EQ(Str_IsAlnum('a'), 1);
    EXPECT_EQ(Str_IsAlnum('Z'), 1);
    EXPECT_EQ(Str_IsAlnum('7'), 1);
    EXPECT_EQ(Str_IsAlnum('_'), 0);
    // This byte is a letter in Latin-1 and is negative where char is signed; it must still count
    // as no letter.
    EXPECT_EQ(Str_IsAlnum(static_cast<char>(0xE9)), 0);
    EXPECT_EQ(Str_IsBlank(""), 1);
    EXPECT_EQ(Str_IsBlank(" \t\r\n\v\f"), 1);
    EXPECT_EQ(Str_IsBlank("  x "), 0);
}

TEST(StrBlank, FillsAndReturnsTheEnd) {
    Guarded buf("", 5);
    // Size 5 gives four spaces and a terminator, and the returned pointer is that terminator's
    // address.
    char* end = Str_Blank(buf.data(), 5);
    EXPECT_EQ(buf.text(), "    ");
    EXPECT_EQ(end, buf.data() + 4);
    EXPECT_TRUE(buf.untouched_after_size());
}

TEST(StrOverwrite, StopsAtCountEndOrStopCharacter) {
    // The stop character is looked for in the destination, as the source holds none. No terminator
    // is copied, so the rest of the destination stays in place.
    char a[] = "xxxx|yy";
    Str_Overwrite(a, "abcdefg", '|', 10);
    EXPECT_STREQ(a, "abcd|yy");
    char b[] = "xxxxxx";
    Str_Overwrite(b, "ab", '|', 10);
    EXPECT_STREQ(b, "abxxxx");
    char c[] = "xxxxxx";
    Str_Overwrite(c, "abcdef", '|', 3);
    EXPECT_STREQ(c, "abcxxx");
}

TEST(StrRight, LastCharacters) {
    const char* text = "abcdef";
    char out[8];
    // The result points into the source text, not into the copy. A count above the length gives
    // the whole text, and a null output only skips the copying.
    EXPECT_EQ(Str_Right(text, 2, out), text + 4);
    EXPECT_STREQ(out, "ef");
    EXPECT_EQ(Str_Right(text, 10, out), text);
    EXPECT_STREQ(out, "abcdef");
    EXPECT_EQ(Str_Right(text, 3, nullptr), text + 3);
}

TEST(StrTrim, BothSidesSeparateAndInPlace) {
    const char* in = "  x y \n";
    char out[16];
    Str_Trim(out, in);
    EXPECT_STREQ(out, "x y");
    char same[] = "  x y \n";
    Str_Trim(same, same);
    EXPECT_STREQ(same, "x y");
    Str_TrimLeft(out, in);
    EXPECT_STREQ(out, "x y \n");
    Str_TrimRight(out, in);
    EXPECT_STREQ(out, "  x y");
    // Text made only of blanks must come out empty from each of the three, without the scan from
    // the right running past the start.
    for (const char* blank : {"", " \t\n"}) {
        Str_Trim(out, blank);
        EXPECT_STREQ(out, "");
        Str_TrimLeft(out, blank);
        EXPECT_STREQ(out, "");
        Str_TrimRight(out, blank);
        EXPECT_STREQ(out, "");
    }
    // Only spaces are removed here, so the tab stays, whereas Str_TrimLeft also drops tabs and
    // line feeds.
    char lead[] = "  \tab ";
    Str_TrimLeadingBlanks(lead);
    EXPECT_STREQ(lead, "\tab ");
}

TEST(StrMisc, LineFeedsPaddingFitSqueezeAppend) {
    char lines[] = "\na\nb\n\n";
    EXPECT_EQ(Str_RemoveLineFeeds(lines), 4);
    EXPECT_STREQ(lines, "ab");

    char padded[8];
    Str_CopyPadded(padded, "ab", 5);
    EXPECT_STREQ(padded, "ab   ");
    // The width is a minimum: longer text is copied whole, so the destination must have room for
    // it. Str_Fit below cuts to the width as well.
    Str_CopyPadded(padded, "abcdef", 3);
    EXPECT_STREQ(padded, "abcdef");

    char fit[] = "abcdef";
    Str_Fit(fit, 3);
    EXPECT_STREQ(fit, "abc");
    char fit_pad[8] = "ab";
    Str_Fit(fit_pad, 5);
    EXPECT_STREQ(fit_pad, "ab   ");

    char squeezed[16];
    // Each run of blanks becomes a single space, also at the two ends, whichever blank characters
    // it holds.
    Str_Squeeze(squeezed, "  a \t\n b  c ");
    EXPECT_STREQ(squeezed, " a b c ");

    Guarded append("abc", 6);
    Str_AppendBounded(append.data(), 6, 1, "defgh");
    EXPECT_EQ(append.text(), "abcde");
    EXPECT_TRUE(append.untouched_after_size());
}

}  // namespace
