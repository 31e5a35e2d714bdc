// SPDX-License-Identifier: Zlib
// The PC's DOS file services over the host file system.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "pc/dos_files.h"
#include "tests/pc/temp_dir_fixture.h"

namespace {

// Runs the DOS path, file and search calls against real files in a temporary folder and compares
// the results with what the host holds. Path tests go through host(), which turns one DOS name
// into a host name, and search tests go through search(), which drains a whole find into a list
// that can be compared at once. DosSearch adds a fixed tree of entries, one for each attribute
// case. Host names are case-sensitive, so the exact spelling of the names in each test matters.
class DosFiles : public TempDirTest {};

// A failed conversion is reported with EXPECT, as ASSERT cannot be used in a function that returns
// a value. The message names the path at fault.
std::string host(const char* dos_path) {
    char out[PC_DOS_HOST_PATH_SIZE];
    EXPECT_EQ(pc_dos_path(dos_path, out, sizeof out), 1) << dos_path;
    return out;
}

TEST_F(DosFiles, PathsLoseBackslashesAndDrives) {
    EXPECT_EQ(host("dir\\sub\\file.txt"), "dir/sub/file.txt");
    EXPECT_EQ(host("C:\\GAME\\A.INI"), "/GAME/A.INI");
    // Without a backslash after the drive the path is relative, so nothing replaces the prefix.
    // The line above keeps its leading slash, and a drive alone becomes the current directory.
    EXPECT_EQ(host("c:a.ini"), "a.ini");
    EXPECT_EQ(host("C:"), ".");
    EXPECT_EQ(host("\\"), "/");
    EXPECT_EQ(host("host/path.spr"), "host/path.spr");
    EXPECT_EQ(host("ab:c"), "ab:c");  // not a drive
    EXPECT_EQ(host(""), "");
}

TEST_F(DosFiles, PathsFindExistingNamesInAnotherCase) {
    write_file("Data/Sub/file.TXT", "x");
    write_file("Data/Sub/FILE.txt", "x");  // two candidates: the first in byte order wins
    // Neither file matches this spelling exactly, so byte order decides: 'F' (0x46) sorts before
    // 'f' (0x66).
    EXPECT_EQ(host("DATA\\SUB\\FILE.TXT"), "Data/Sub/FILE.txt");
    EXPECT_EQ(host("data\\sub\\file.TXT"), "Data/Sub/file.TXT");  // as written, when it exists
    EXPECT_EQ(host("DATA\\SUB\\NEW.TXT"), "Data/Sub/NEW.TXT");
    // Parts are matched from the left. Data is found in another case, NONE is not, and from there
    // on the rest stays as written.
    EXPECT_EQ(host("DATA\\NONE\\X\\Y"), "Data/NONE/X/Y");
    EXPECT_EQ(host("data\\sub\\"), "Data/Sub/");
}

// A name that exists as given is a host name: a backslash or a drive prefix
// in it is not converted. Only a name that does not exist is taken as DOS.
TEST_F(DosFiles, NamesThatExistAsGivenAreNotConverted) {
    write_file("a\\b.spr", "backslash");
    write_file("c:other.spr", "drive");
    write_file("other.spr", "other");
    write_file("sub/Inner.spr", "inner");
    const struct {
        const char* name;
        const char* host;
        const char* text;
    } cases[] = {
        {"a\\b.spr", "a\\b.spr", "backslash"},
        {"c:other.spr", "c:other.spr", "drive"},
        {"C:\\SUB\\INNER.SPR", "/SUB/INNER.SPR", nullptr},  // from the root: no such file
        {"c:SUB\\INNER.SPR", "sub/Inner.spr", "inner"},
        {"d:other.spr", "other.spr", "other"},
    };
    // Conversion and opening must agree on each name. The files hold different texts, so the text
    // read shows which of two similar names was really opened.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(host(c.name), c.host);
        FILE* stream = pc_dos_fopen(c.name, "rb");
        // A null text marks a name that must not open, which leaves nothing to read or close.
        if (c.text == nullptr) {
            EXPECT_EQ(stream, nullptr);
            continue;
        }
        ASSERT_NE(stream, nullptr);
        // Zeroed, and read one byte short of its size, so the text always ends in a null for the
        // comparison.
        char text[16] = {};
        EXPECT_GT(std::fread(text, 1, sizeof text - 1, stream), 0u);
        std::fclose(stream);
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(DosFiles, PathTooLongIsRefused) {
    // The path needs 21 characters and a null, more than the 16 bytes here. The starting text
    // proves that a refusal empties the buffer instead of leaving old contents.
    char out[16] = "untouched";
    EXPECT_EQ(pc_dos_path("a\\very\\long\\path\\name", out, sizeof out), 0);
    EXPECT_STREQ(out, "");
}

TEST_F(DosFiles, OpenReadWriteAndRemoveThroughDosPaths) {
    write_file("dir/Existing.Txt", "old");
    FILE* stream = pc_dos_fopen("DIR\\EXISTING.TXT", "rt");
    ASSERT_NE(stream, nullptr);
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text - 1, stream), 3u);
    EXPECT_STREQ(text, "old");
    std::fclose(stream);

    stream = pc_dos_fopen("DIR\\EXISTING.TXT", "wt");  // writes the file that exists in another case
    ASSERT_NE(stream, nullptr);
    std::fputs("new", stream);
    std::fclose(stream);
    EXPECT_EQ(read_file("dir/Existing.Txt"), "new");

    // The folder is found in another case, while the new file keeps the case it was given, as the
    // read below by its host name shows.
    const int handle = pc_dos_open("Dir\\Created.bin", O_WRONLY | O_CREAT | O_BINARY, 0644);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(write(handle, "abc", 3), 3);
    close(handle);
    EXPECT_EQ(read_file("dir/Created.bin"), "abc");
    const int reader = pc_dos_open("DIR\\CREATED.BIN", O_RDONLY | O_BINARY, 0);
    ASSERT_GE(reader, 0);
    char bytes[8] = {};
    EXPECT_EQ(pc_dos_read(reader, bytes, sizeof bytes), 3);  // a read past the end gives what the file holds
    EXPECT_STREQ(bytes, "abc");
    EXPECT_EQ(pc_dos_read(reader, bytes, sizeof bytes), 0);
    std::vector<uint8_t> whole;  // the whole file from its start, wherever the handle stood
    EXPECT_EQ(pc_dos_read_all(reader, 3, &whole), 0);
    EXPECT_EQ(whole, (std::vector<uint8_t>{'a', 'b', 'c'}));
    // Cleared first, so that EFBIG can only come from the call below. The file holds 3 bytes
    // against a limit of 2.
    errno = 0;
    EXPECT_EQ(pc_dos_read_all(reader, 2, &whole), -1);  // over the limit: refused before reading
    EXPECT_EQ(errno, EFBIG);
    close(reader);
    EXPECT_EQ(pc_dos_exists("dir\\created.BIN"), 1);
    // A directory counts as existing too.
    EXPECT_EQ(pc_dos_exists("dir"), 1);
    EXPECT_EQ(pc_dos_remove("DIR\\CREATED.BIN"), 0);
    EXPECT_EQ(pc_dos_exists("dir\\created.bin"), 0);

    errno = 0;
    EXPECT_EQ(pc_dos_open("dir\\missing", O_RDONLY, 0), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(pc_dos_fopen("missing\\file", "rb"), nullptr);
    EXPECT_EQ(pc_dos_remove("missing"), -1);
}

// The part of a find record that the tests compare. Time and size are left out, as they have a
// test of their own.
struct Found {
    std::string name;
    unsigned attrib;
    bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Found& found) {
    return out << found.name << "/" << std::hex << found.attrib;
}

// Any nonzero status ends the loop, so a search that fails and one that matches nothing both give
// an empty list. Tests that care about the code call the services directly.
std::vector<Found> search(const char* pattern, unsigned attributes) {
    std::vector<Found> found;
    PC_FIND record;
    for (int status = pc_dos_findfirst(pattern, attributes, &record); status == 0; status = pc_dos_findnext(&record)) {
        found.push_back({record.name, record.attrib});
    }
    pc_dos_findclose(&record);
    return found;
}

class DosSearch : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        write_file("d/beta.txt", "12345");
        write_file("d/Alpha.TXT", "");
        write_file("d/noext", "");
        write_file("d/.profile", "");
        write_file("d/locked.txt", "");
        // No write permission on the host is what shows up as the read-only attribute.
        chmod("d/locked.txt", 0444);
        make_dir("d/sub");
        make_dir("d/.git");
        // The target is relative to the link's own folder, so it names d/sub.
        std::filesystem::create_directory_symlink("sub", "d/linked");
    }
};

TEST_F(DosSearch, AttributeFilterAsDosDefinesIt) {
    const unsigned file = PC_A_ARCH;
    // The lists are compared in order, so the order of delivery is checked as well. Read-only
    // files appear without being asked for, while dot names and directories do not.
    EXPECT_EQ(search("d\\*.*", PC_A_NORMAL),
              (std::vector<Found>{
                  {"Alpha.TXT", file}, {"beta.txt", file}, {"locked.txt", file | PC_A_RDONLY}, {"noext", file}}));
    // The directory bit adds directories to the files and does not select them alone. The linked
    // directory is still missing, because it also carries the system attribute, which this search
    // does not ask for.
    EXPECT_EQ(search("d\\*.*", PC_A_SUBDIR), (std::vector<Found>{{".", PC_A_SUBDIR},
                                                                 {"..", PC_A_SUBDIR},
                                                                 {"Alpha.TXT", file},
                                                                 {"beta.txt", file},
                                                                 {"locked.txt", file | PC_A_RDONLY},
                                                                 {"noext", file},
                                                                 {"sub", PC_A_SUBDIR}}));
    EXPECT_EQ(search("d\\*", PC_A_HIDDEN | PC_A_SYSTEM | PC_A_SUBDIR),
              (std::vector<Found>{{".", PC_A_SUBDIR},
                                  {"..", PC_A_SUBDIR},
                                  {".git", PC_A_SUBDIR | PC_A_HIDDEN},
                                  {".profile", file | PC_A_HIDDEN},
                                  {"Alpha.TXT", file},
                                  {"beta.txt", file},
                                  {"linked", PC_A_SUBDIR | PC_A_SYSTEM},
                                  {"locked.txt", file | PC_A_RDONLY},
                                  {"noext", file},
                                  {"sub", PC_A_SUBDIR}}));
    EXPECT_EQ(search("d\\*.*", PC_A_VOLID), std::vector<Found>{});
}

TEST_F(DosSearch, WildcardsIgnoreCase) {
    EXPECT_EQ(search("d\\*.txt", 0),
              (std::vector<Found>{
                  {"Alpha.TXT", PC_A_ARCH}, {"beta.txt", PC_A_ARCH}, {"locked.txt", PC_A_ARCH | PC_A_RDONLY}}));
    EXPECT_EQ(search("D\\?ETA.*", 0), (std::vector<Found>{{"beta.txt", PC_A_ARCH}}));
    // A name without a dot matches a pattern with an empty extension part.
    EXPECT_EQ(search("d\\noext.*", 0), (std::vector<Found>{{"noext", PC_A_ARCH}}));
    EXPECT_EQ(search("d\\ALPHA.TXT", 0), (std::vector<Found>{{"Alpha.TXT", PC_A_ARCH}}));
    EXPECT_EQ(search("d\\*a*t", 0), (std::vector<Found>{{"Alpha.TXT", PC_A_ARCH}, {"beta.txt", PC_A_ARCH}}));
    write_file("d/*ax", "");  // a host name holding a wildcard character
    // The star must take "*a" to leave the x. Pairing it with the star in the name as an equal
    // character would leave "x" against "ax" and miss the file.
    EXPECT_EQ(search("d\\*x", 0), (std::vector<Found>{{"*ax", PC_A_ARCH}}));
    // Even a directory named in full needs the directory bit.
    EXPECT_EQ(search("d\\sub", 0), std::vector<Found>{});
    EXPECT_EQ(search("d\\sub", PC_A_SUBDIR), (std::vector<Found>{{"sub", PC_A_SUBDIR}}));
}

TEST_F(DosSearch, RecordCarriesSizeAndDosTime) {
    // DOS times are local, so the zone is fixed to make the fields expected below equal those set
    // here.
    setenv("TZ", "UTC0", 1);
    tzset();
    std::tm when{};
    // Years count from 1900 and months from 0, so this is December 1997.
    when.tm_year = 97;
    when.tm_mon = 11;
    when.tm_mday = 21;
    when.tm_hour = 14;
    when.tm_min = 3;
    when.tm_sec = 59;
    const std::time_t stamp = timegm(&when);
    const struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "d/beta.txt", times, 0), 0);
    PC_FIND record;
    ASSERT_EQ(pc_dos_findfirst("d\\beta.txt", 0, &record), 0);
    EXPECT_EQ(record.size, 5u);
    // Years from 1980 sit above 4 bits of month and 5 of day: 17 << 9 | 12 << 5 | 21 is 9109.
    EXPECT_EQ(record.wr_date, ((1997 - 1980) << 9) | (12 << 5) | 21);
    // Seconds are kept in units of two, so 59 is stored as 29 and the odd second is lost.
    EXPECT_EQ(record.wr_time, (14 << 11) | (3 << 5) | (59 / 2));
    unsetenv("TZ");
    tzset();
}

TEST_F(DosSearch, ManySearchesAtOnceEachDeliverEveryEntry) {
    // More searches than the services keep listings for, stepped in turn.
    const std::vector<Found> expected = search("d\\*.*", 0);
    std::vector<PC_FIND> records(40);
    std::vector<std::vector<Found>> found(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        ASSERT_EQ(pc_dos_findfirst("d\\*.*", 0, &records[i]), 0);
        found[i].push_back({records[i].name, records[i].attrib});
    }
    // Each pass steps every search once. With four matching entries, the first comes from the find
    // above, three passes deliver the rest, and a fourth finds nothing and ends the loop.
    for (bool more = true; more;) {
        more = false;
        for (size_t i = 0; i < records.size(); ++i) {
            if (pc_dos_findnext(&records[i]) == 0) {
                found[i].push_back({records[i].name, records[i].attrib});
                more = true;
            }
        }
    }
    for (const std::vector<Found>& list : found) {
        EXPECT_EQ(list, expected);
    }
}

TEST_F(DosSearch, FailuresGiveDosErrorCodes) {
    PC_FIND record;
    // A missing folder and a folder without a match give different codes. A path that ends in a
    // backslash has no name to match and counts as a file not found.
    EXPECT_EQ(pc_dos_findfirst("nodir\\*.*", PC_A_SUBDIR, &record), PC_DOS_PATH_NOT_FOUND);
    EXPECT_EQ(pc_dos_findfirst("d\\*.bmp", PC_A_SUBDIR, &record), PC_DOS_FILE_NOT_FOUND);
    EXPECT_EQ(pc_dos_findfirst("d\\", 0, &record), PC_DOS_FILE_NOT_FOUND);
    ASSERT_EQ(pc_dos_findfirst("d\\beta.txt", 0, &record), 0);
    EXPECT_EQ(pc_dos_findnext(&record), PC_DOS_NO_MORE_FILES);
    // Asking again after the end must repeat the same answer.
    EXPECT_EQ(pc_dos_findnext(&record), PC_DOS_NO_MORE_FILES);
}

TEST_F(DosSearch, SearchInTheCurrentDirectoryAndThroughADrive) {
    std::filesystem::current_path("d");
    EXPECT_EQ(search("noext", 0), (std::vector<Found>{{"noext", PC_A_ARCH}}));
    EXPECT_EQ(search("C:b*.*", 0), (std::vector<Found>{{"beta.txt", PC_A_ARCH}}));
    // Host slashes and a DOS backslash are mixed here behind a drive prefix, and the path is still
    // absolute once the drive is dropped.
    EXPECT_EQ(search(("C:" + (dir_ / "d").string() + "\\N*").c_str(), 0), (std::vector<Found>{{"noext", PC_A_ARCH}}));
}

}  // namespace
