// SPDX-License-Identifier: Zlib
// Channel logging: masks, tags, line feeds and cuts, the log file and
// standard output, "hlog.ini", and the traced opens.
#include "lib/log/log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/scratch_dir_fixture.h"

namespace {

// Drives the channel logger with real files in a scratch current directory and compares the exact
// text it leaves. The logger's settings belong to the process and outlive a test, so SetUp states
// them anew through configure, which writes an "hlog.ini" and has Log_Init read it. Tests then
// change settings by configure or the channel calls, log something, and fetch the result with
// take_log. That call also deletes the log, so the next check sees only what was written since.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // Log_Init reads it.
    std::ofstream(path, std::ios::binary) << text;
}

// A line that starts with a "%H:%M:%S " time stamp.
bool is_stamped(const std::string& line) {
    // A '0' stands for any digit and the other characters for themselves: "12:34:56 x" passes,
    // "1:23:45 x" fails at its second character.
    static constexpr const char* kShape = "00:00:00 ";
    for (std::size_t i = 0; kShape[i] != '\0'; ++i) {
        const bool digit = kShape[i] == '0';
        if (i >= line.size() || (digit ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != kShape[i])) {
            return false;
        }
    }
    return true;
}

// Each test runs in a fresh directory with the start settings restored
// through an "hlog.ini" that states them.
class LogTest : public testing::Test {
protected:
    void SetUp() override { configure("[logging]\nmode=3\nstdout=0\nfile=halvard.log\nshow_user=1\nshow_time=1\n"); }
    // Writes hlog.ini into the current directory and reads it.
    static void configure(const std::string& ini) {
        write_file("hlog.ini", ini);
        Log_Init("");
        std::filesystem::remove("hlog.ini");
    }
    // The log file's text with the time stamps of its lines replaced by "T".
    static std::string take_log(const char* name = "halvard.log") {
        // A missing log reads as an empty string, so a comparison with expected text fails plainly
        // instead of throwing.
        const std::string text = read_file(name);
        std::filesystem::remove(name);
        std::string out;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            // The last line may lack its line feed, as a message cut to the buffer does, and is
            // then taken to the end of the text.
            end = end == std::string::npos ? text.size() : end + 1;
            const std::string line = text.substr(start, end - start);
            // The stamp with its blank is nine characters: "12:34:56 ERROR x" becomes "T ERROR x".
            // Unstamped lines, such as the "old" that some tests plant, pass unchanged.
            out += is_stamped(line) ? "T " + line.substr(9) : line;
            start = end;
        }
        return out;
    }
    // Constructed before SetUp runs, so the relative file names in the tests resolve inside the
    // scratch directory.
    test_support::ScratchCurrentDir directory_{"log"};
};

TEST_F(LogTest, StartMaskWritesErrorsAndWarningsOnly) {
    Log_Print(LOG_DIAG, "not %s", "written");
    Log_Print(LOG_MEM, "not written");
    EXPECT_FALSE(std::filesystem::exists("halvard.log"));
    // The first message has no line feed and gets one; the second brings its own and must not get
    // another.
    Log_Print(LOG_ERROR, "x");
    Log_Print(LOG_WARN, "w %d\n", 5);
    EXPECT_EQ(take_log(), "T ERROR x\nT WARN  w 5\n");
}

TEST_F(LogTest, TagsFollowTheExactChannelValue) {
    Log_ChannelOn(~0u);
    struct Case {
        unsigned channel;
        const char* line;
    };
    // The value 3 has the error bit set but equals no single channel, so it gets no tag. DEV8,
    // DEV9 and 0x10000 are written untagged as well.
    for (const Case& c : {Case{LOG_DIAG, "T DIAG  m\n"}, Case{LOG_KAZ, "T KAZ   m\n"}, Case{LOG_QUO, "T QUO   m\n"},
                          Case{LOG_VEX, "T VEX   m\n"}, Case{LOG_WIB, "T WIB   m\n"}, Case{LOG_ZUN, "T ZUN   m\n"},
                          Case{LOG_DEV8, "T m\n"}, Case{LOG_DEV9, "T m\n"}, Case{LOG_MEM, "T MEM   m\n"},
                          Case{LOG_FOPEN, "T FOPEN m\n"}, Case{3, "T m\n"}, Case{0x10000, "T m\n"}}) {
        Log_Print(c.channel, "m");
        EXPECT_EQ(take_log(), c.line) << c.channel;
    }
    // With only the error channel on, a message on 3 still gets through: one enabled bit is
    // enough.
    Log_ChannelOff(~0u);
    Log_ChannelOn(LOG_ERROR);
    Log_Print(3, "any bit");
    EXPECT_EQ(take_log(), "T any bit\n");
}

TEST_F(LogTest, ShowUserOffDropsOnlyDeveloperTags) {
    configure("[Logging]\nmode=-1\nshow_user=0\n");
    Log_Print(LOG_KAZ, "dev");
    Log_Print(LOG_ERROR, "err");
    EXPECT_EQ(take_log(), "T dev\nT ERROR err\n");
}

TEST_F(LogTest, ShowTimeOffStartsWithABlank) {
    configure("[logging]\nshow_time=0\n");
    // An empty message still produces its tag and a line feed.
    Log_Print(LOG_ERROR, "%s", "");
    Log_Print(LOG_WARN, "a");
    EXPECT_EQ(read_file("halvard.log"), " ERROR \n WARN  a\n");
}

TEST_F(LogTest, LongMessagesAreCutToTheBuffer) {
    const std::string full(2000, 'a');
    // The text alone fills the buffer, leaving room for neither tag nor line feed; the last byte
    // is kept for the terminator.
    Log_Print(LOG_ERROR, "%s", full.c_str());
    EXPECT_EQ(take_log(), "T " + std::string(LOG_BUFFER_SIZE - 1, 'a'));

    // LOG_BUFFER_SIZE - 4 characters, a line feed and the terminator leave two bytes, so only "ER"
    // of the tag fits.
    const std::string nearly(LOG_BUFFER_SIZE - 4, 'b');
    Log_Print(LOG_ERROR, "%s", nearly.c_str());
    EXPECT_EQ(take_log(), "T ER" + nearly + "\n");
}

TEST_F(LogTest, ChannelOnAndOffReturnThePreviousState) {
    EXPECT_EQ(Log_ChannelOn(LOG_MEM), 0);
    EXPECT_EQ(Log_ChannelOn(LOG_MEM), 1);
    Log_Print(LOG_MEM, "on");
    EXPECT_EQ(Log_ChannelOff(LOG_MEM), 1);
    EXPECT_EQ(Log_ChannelOff(LOG_MEM), 0);
    Log_Print(LOG_MEM, "off");
    EXPECT_EQ(take_log(), "T MEM   on\n");
    // LOG_MEM is off again here and LOG_ERROR is on, so the result 1 means that at least one of
    // the given bits was set.
    EXPECT_EQ(Log_ChannelOn(LOG_MEM | LOG_ERROR), 1);
}

TEST_F(LogTest, DeveloperShortcutsLogTheFinishedText) {
    Log_ChannelOn(LOG_KAZ | LOG_QUO | LOG_VEX | LOG_WIB | LOG_ZUN | LOG_DEV8 | LOG_DEV9);
    Log_Kaz("%d%%", 100);
    // The argument itself looks like a format. It must come out literally, which it would not if
    // the finished text were formatted a second time.
    Log_Quo("%s", "%s%n");
    Log_Vex("v");
    Log_Wib("w");
    Log_Zun("z");
    Log_Dev8("8");
    Log_Dev9("9\n");
    EXPECT_EQ(take_log(), "T KAZ   100%\nT QUO   %s%n\nT VEX   v\nT WIB   w\nT ZUN   z\nT 8\nT 9\n");
    Log_ChannelOff(LOG_ZUN);
    Log_Zun("gone");
    EXPECT_FALSE(std::filesystem::exists("halvard.log"));
}

TEST_F(LogTest, StdoutGetsTheTaggedTextOnly) {
    // 257 has the low byte 1 and 256 the low byte 0: the first turns standard output on, the
    // second leaves it off although it is not zero.
    configure("[logging]\nstdout=257\n");
    testing::internal::CaptureStdout();
    Log_Print(LOG_WARN, "to both");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARN  to both\n");
    EXPECT_EQ(take_log(), "T WARN  to both\n");

    configure("[logging]\nstdout=256\n");
    testing::internal::CaptureStdout();
    Log_Print(LOG_WARN, "file only");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(LogTest, UnopenableLogFileIsReportedPerMessage) {
    // A directory under the log's name makes each open for writing fail. The setting new_log=0
    // below keeps Log_Init from deleting that name first.
    std::filesystem::create_directory("halvard.log");
    configure("[logging]\nstdout=1\nnew_log=0\n");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Log_Print(LOG_ERROR, "lost");
    Log_Print(LOG_ERROR, "lost");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unable to open log file [halvard.log]Unable to open log file [halvard.log]");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR lost\nERROR lost\n");
    std::filesystem::remove("halvard.log");
}

TEST_F(LogTest, LoggingAFailedOpenKeepsItsErrno) {
    std::filesystem::create_directory("halvard.log");  // the log line itself fails with another error
    testing::internal::CaptureStderr();
    // Opening a directory for writing fails with EISDIR, so an errno left over from the log line
    // would differ from the expected ENOENT.
    EXPECT_EQ(Log_Open("missing.bin", O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(Log_Fopen("missing.txt", "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    testing::internal::GetCapturedStderr();
    std::filesystem::remove("halvard.log");
}

TEST_F(LogTest, InitReadsKeysWithoutRegardToCase) {
    // The mask is replaced, not extended: 16 lacks the error bit, so errors go silent too. The
    // next mode shows that hexadecimal values are read as well.
    configure("[LOGGING]\nMode=16\n");
    Log_Print(LOG_ERROR, "not even errors");
    Log_Print(LOG_QUO, "quo");
    EXPECT_EQ(take_log(), "T QUO   quo\n");
    configure("[logging]\nmode=0xC003\n");
    Log_Print(LOG_FOPEN, "traced");
    EXPECT_EQ(take_log(), "T FOPEN traced\n");
}

TEST_F(LogTest, InitPlacesTheLogInTheDirectoryAndStartsItAnew) {
    std::filesystem::create_directory("cfg");
    write_file("cfg/hlog.ini", "[logging]\nfile=run.log\n");
    write_file("cfg/run.log", "old\n");
    Log_Init("cfg");
    // Log_Init only deletes the old log; the new one appears with the first message.
    EXPECT_FALSE(std::filesystem::exists("cfg/run.log"));
    Log_Print(LOG_ERROR, "new");
    EXPECT_EQ(take_log("cfg/run.log"), "T ERROR new\n");

    write_file("cfg/hlog.ini", "[logging]\nfile=run.log\nnew_log=0\n");
    write_file("cfg/run.log", "old\n");
    // A directory given with its trailing backslash leads to the same file as one given without.
    Log_Init("cfg\\");
    Log_Print(LOG_ERROR, "kept");
    EXPECT_EQ(take_log("cfg/run.log"), "old\nT ERROR kept\n");
}

TEST_F(LogTest, MissingIniKeepsSettingsButStillPlacesAndDeletesTheLog) {
    std::filesystem::create_directory("empty");
    write_file("empty/halvard.log", "old\n");
    // Without an ini the file name from SetUp stays in force but now applies inside "empty", where
    // the old log is deleted.
    Log_Init("empty");
    EXPECT_FALSE(std::filesystem::exists("empty/halvard.log"));
    // The complaints go to "error.log" in the current directory, not in the one passed to
    // Log_Init, and a single missing ini leaves six lines.
    const std::string errors = read_file("error.log");
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 6) << errors;
    EXPECT_NE(errors.find("Unable to open [empty\\hlog.ini] for read, ["), std::string::npos) << errors;
    Log_Print(LOG_DIAG, "off");
    Log_Print(LOG_ERROR, "on");
    EXPECT_EQ(take_log("empty/halvard.log"), "T ERROR on\n");
}

TEST_F(LogTest, FopenTracesAndWarns) {
    Log_ChannelOn(LOG_FOPEN);
    std::filesystem::create_directory("data");
    write_file("data/file.txt", "x");
    FILE* stream = Log_Fopen("data\\file.txt", "rb");
    ASSERT_NE(stream, nullptr);
    std::fclose(stream);
    // A failed open leaves two lines, first the trace and then the warning, while the successful
    // one above leaves only its trace.
    EXPECT_EQ(Log_Fopen("data\\missing.bin", "rb"), nullptr);
    const std::string reason = std::strerror(ENOENT);
    EXPECT_EQ(take_log(),
              "T FOPEN [file.txt] from [data\\] in mode [rb]\n"
              "T FOPEN [missing.bin] from [data\\] in mode [rb]\n"
              "T WARN  Unable to open file [data\\missing.bin] in mode [rb], error [" +
                  reason + "]\n");

    // Directory and file name are each cut to 127 characters in the trace, which also drops the
    // backslash that would end the directory part.
    const std::string long_path = std::string(200, 'd') + "\\" + std::string(200, 'f');
    Log_Fopen(long_path.c_str(), "r");
    const std::string log = take_log();
    EXPECT_NE(log.find("T FOPEN [" + std::string(127, 'f') + "] from [" + std::string(127, 'd') + "] in mode [r]\n"),
              std::string::npos);
}

TEST_F(LogTest, OpenTracesErrsAndPassesThePermissionOnlyOnCreate) {
    // LOG_FOPEN is still off, so the error stands alone. Log_Open reports failure on the error
    // channel, Log_Fopen on the warning channel.
    EXPECT_EQ(Log_Open("missing.bin", O_RDONLY), -1);
    const std::string reason = std::strerror(ENOENT);
    EXPECT_EQ(take_log(), "T ERROR Unable to open file [missing.bin] in access mode [" + std::to_string(O_RDONLY) +
                              "], error [" + reason + "]\n");

    Log_ChannelOn(LOG_FOPEN);
    // The mask would filter the permission: under 077, 0640 would turn into 0600. It belongs to
    // the process, so it is put back right after the open.
    const mode_t old_mask = umask(0);
    const int handle = Log_Open("made.bin", O_WRONLY | O_CREAT, 0640);
    umask(old_mask);
    ASSERT_GE(handle, 0);
    close(handle);
    struct stat info {};
    ASSERT_EQ(stat("made.bin", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(take_log(), "T FOPEN [made.bin] from [] in mode [" + std::to_string(O_WRONLY | O_CREAT) + "]\n");
}

TEST_F(LogTest, SaveBeginTracesAsAWritingOpenAndErrs) {
    // Log_SaveBegin takes no flags, yet the trace and the error line must show this combination as
    // the mode.
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_BINARY;
    PC_SAVE save;
    EXPECT_EQ(Log_SaveBegin("no-such-dir\\out.bin", 0600, &save), nullptr);
    const std::string reason = std::strerror(ENOENT);
    EXPECT_EQ(take_log(), "T ERROR Unable to open file [no-such-dir\\out.bin] in access mode [" +
                              std::to_string(flags) + "], error [" + reason + "]\n");

    Log_ChannelOn(LOG_FOPEN);
    FILE* stream = Log_SaveBegin("saved.bin", 0600, &save);
    ASSERT_NE(stream, nullptr);
    std::fputs("x", stream);
    // The content is read back only after the commit, which must report 0.
    EXPECT_EQ(pc_save_commit(&save), 0);
    EXPECT_EQ(take_log(), "T FOPEN [saved.bin] from [] in mode [" + std::to_string(flags) + "]\n");
    std::ifstream saved("saved.bin");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "x");
}

}  // namespace
