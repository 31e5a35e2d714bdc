// SPDX-License-Identifier: Zlib
// Every saver, on a full device, in a read-only directory and on a full file
// system: the save fails with its documented result, the old file stays byte
// for byte and nothing is left beside it. A good save replaces the file,
// keeps its mode, writes through a link (a dangling one too) and removes
// the temporary files of ended processes. A save ended by a signal leaves
// no temporary file.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cutil/pixmap24/pixmap24.h"
#include "host/host.h"
#include "lib/graph/graph.h"
#include "lib/palette/palette.h"
#include "pc/dos_files.h"
#include "tests/support/scratch_dir_fixture.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr int kWidth = 16;
constexpr int kHeight = 8;

struct Picture {
    uint8_t indices[kWidth * kHeight];
    uint8_t rgb[3 * kWidth * kHeight];
    uint8_t palette[768];  // 6-bit DAC values
    Picture() {
        for (int i = 0; i < kWidth * kHeight; ++i) indices[i] = static_cast<uint8_t>(i * 7);
        for (int i = 0; i < 3 * kWidth * kHeight; ++i) rgb[i] = static_cast<uint8_t>(i * 5);
        for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i % 64);
    }
};
Picture picture;

bool save_pcx(const char* path) {
    BITMAP bitmap;
    return Bitmap_Init(&bitmap, kWidth, kHeight, picture.indices) &&
           PCX_SaveBitmap(path, &bitmap, picture.palette) == 1;
}

bool save_pixmap(const char* path) {
    const PIXMAP pixmap{picture.indices, kWidth, kHeight, picture.palette};
    return Pixmap_SaveBmp(&pixmap, path, 1) == 1;
}

bool save_pixmap24(const char* path) {
    const PIXMAP24 pixmap{picture.rgb, kWidth, kHeight};
    return Pixmap24_SaveBmp(&pixmap, path) == 1;
}

// A saver and the permission it gives a new file (before the umask).
struct Saver {
    const char* name;
    bool (*save)(const char* path);  // true when the saver reports success
    mode_t new_file_mode;
};

const Saver kSavers[] = {
    {"PaletteStuff_Save", [](const char* path) { return PaletteStuff_Save(path) == 0; }, 0600},
    {"PCX_SaveBitmap", save_pcx, 0666},
    {"BMP_Save",
     [](const char* path) { return BMP_Save(path, picture.indices, picture.palette, kWidth, kHeight, 8) == BMP_OK; },
     0666},
    {"Pixmap_SaveBmp", save_pixmap, 0666},
    {"Pixmap24_SaveBmp", save_pixmap24, 0666},
    {"host_write_png",
     [](const char* path) { return host_write_png(path, picture.indices, kWidth, kHeight, picture.palette); }, 0666},
};

enum class Outcome { saved, failed, broken };

constexpr uid_t kNobody = 65534;
constexpr int kSaverFailed = 3;
constexpr int kNoUser = 4;

// Runs the save in a child, as a saver may end the program (status 1) when
// it cannot create the file; as user when one is given.
Outcome save_in_child(const Saver& saver, const std::string& path, uid_t user = 0) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (user != 0 && (setgid(user) != 0 || setuid(user) != 0)) _exit(kNoUser);
        _exit(saver.save(path.c_str()) ? 0 : kSaverFailed);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return Outcome::broken;
    switch (WEXITSTATUS(status)) {
        case 0:
            return Outcome::saved;
        case 1:
        case kSaverFailed:
            return Outcome::failed;
        default:
            return Outcome::broken;
    }
}

Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

const Bytes kOldFile = {'t', 'h', 'e', ' ', 'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e', '\n'};

mode_t current_umask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

class SaveTest : public ::testing::Test {
protected:
    // The scratch folder is removed after this, writable again.
    void TearDown() override {
        if (mounted_) umount(mount_point().c_str());
        chmod(dir_.c_str(), 0700);
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::string mount_point() const { return path("small"); }

    // The names in directory, sorted.
    static std::vector<std::string> listing(const std::string& directory) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Each saver fails on target, leaves old (when given) byte for byte and
    // nothing but the names in expected in directory.
    static void expect_every_save_fails(const std::string& target, const std::string& directory,
                                        const std::vector<std::string>& expected) {
        for (const Saver& saver : kSavers) {
            SCOPED_TRACE(saver.name);
            EXPECT_EQ(save_in_child(saver, target), Outcome::failed);
            EXPECT_EQ(listing(directory), expected);
        }
    }

    test_support::ScratchDir scratch_{"save"};
    const std::string dir_ = scratch_.path().string();
    bool mounted_ = false;
};

TEST_F(SaveTest, AFullDeviceIsWrittenInPlaceAndStays) {
    const std::string device = path("full");
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "mknod is not permitted here (" << std::strerror(errno) << "): no private full device";
    write_file(path("old"), kOldFile);
    expect_every_save_fails(device, dir_, {"full", "old"});
    struct stat status {};
    ASSERT_EQ(lstat(device.c_str(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    EXPECT_EQ(status.st_rdev, makedev(1, 7));
    EXPECT_EQ(read_file(path("old")), kOldFile);
}

// The old file is writable: only the directory is read-only. Root may write
// in any directory, so as root the saves run as the user nobody, who then
// owns the file and the directory.
TEST_F(SaveTest, AReadOnlyDirectoryKeepsTheOldFile) {
    const std::string old = path("old");
    write_file(old, kOldFile);
    const uid_t user = geteuid() == 0 ? kNobody : 0;
    if (user != 0) {
        ASSERT_EQ(chown(dir_.c_str(), user, user), 0);
        ASSERT_EQ(chown(old.c_str(), user, user), 0);
    }
    ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
    for (const Saver& saver : kSavers) {
        SCOPED_TRACE(saver.name);
        EXPECT_EQ(save_in_child(saver, old, user), Outcome::failed);
        EXPECT_EQ(read_file(old), kOldFile);
        EXPECT_EQ(listing(dir_), std::vector<std::string>{"old"});
    }
}

TEST_F(SaveTest, AFullFileSystemKeepsTheOldFile) {
    ASSERT_TRUE(fs::create_directory(mount_point()));
    if (mount("tmpfs", mount_point().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << "): no full file system";
    mounted_ = true;
    const std::string old = mount_point() + "/old";
    write_file(old, kOldFile);
    // Fill what is left, page by page, until the file system refuses more.
    FILE* filler = std::fopen((mount_point() + "/filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    std::setvbuf(filler, nullptr, _IONBF, 0);
    const std::vector<char> page(4096, 'f');
    while (std::fwrite(page.data(), 1, page.size(), filler) == page.size()) {
    }
    std::fclose(filler);
    for (const Saver& saver : kSavers) {
        SCOPED_TRACE(saver.name);
        EXPECT_EQ(save_in_child(saver, old), Outcome::failed);
        EXPECT_EQ(read_file(old), kOldFile);
        EXPECT_EQ(listing(mount_point()), (std::vector<std::string>{"filler", "old"}));
    }
}

TEST_F(SaveTest, AGoodSaveReplacesTheFileKeepingItsModeAndWritesThroughALink) {
    const std::string old = path("old"), link = path("link"), fresh = path("new");
    const mode_t mask = current_umask();
    for (const Saver& saver : kSavers) {
        SCOPED_TRACE(saver.name);
        write_file(old, kOldFile);
        ASSERT_EQ(chmod(old.c_str(), 0604), 0);
        std::remove(link.c_str());
        ASSERT_EQ(symlink("old", link.c_str()), 0);
        std::remove(fresh.c_str());

        EXPECT_EQ(save_in_child(saver, link), Outcome::saved);
        struct stat status {};
        ASSERT_EQ(lstat(link.c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode));
        ASSERT_EQ(stat(old.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0604u);
        const Bytes written = read_file(old);
        EXPECT_GT(written.size(), 0u);
        EXPECT_NE(written, kOldFile);

        EXPECT_EQ(save_in_child(saver, fresh), Outcome::saved);
        ASSERT_EQ(stat(fresh.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, saver.new_file_mode & ~mask);
        EXPECT_EQ(read_file(fresh), written);
        EXPECT_EQ(listing(dir_), (std::vector<std::string>{"link", "new", "old"}));
    }
}

TEST_F(SaveTest, ADanglingLinkKeepsItsLinkAndGetsTheFileItNames) {
    const std::string link = path("link"), made = path("made");
    for (const Saver& saver : kSavers) {
        SCOPED_TRACE(saver.name);
        std::remove(made.c_str());
        std::remove(link.c_str());
        ASSERT_EQ(symlink("made", link.c_str()), 0);
        EXPECT_EQ(save_in_child(saver, link), Outcome::saved);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_GT(read_file(made).size(), 0u);
        EXPECT_EQ(listing(dir_), (std::vector<std::string>{"link", "made"}));
    }
}

// Only ".NAME.save-PID-N" of the target's NAME whose process has ended goes.
TEST_F(SaveTest, ASaveRemovesTheTemporaryFilesOfEndedProcessesBesideItsTarget) {
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const std::string dead = std::to_string(ended), live = std::to_string(getpid());
    const std::vector<std::string> kept = {
        ".old.save-" + live + "-1", ".other.save-" + dead + "-1", ".old.save-" + dead + "-x", ".old.save-" + dead,
        "old.save-" + dead + "-1",  ".old.save-" + dead + "x-1",  ".old.sav-" + dead + "-1",
    };
    for (const Saver& saver : kSavers) {
        SCOPED_TRACE(saver.name);
        write_file(path("old"), kOldFile);
        write_file(path(".old.save-" + dead + "-1"), kOldFile);
        write_file(path(".old.save-" + dead + "-22"), kOldFile);
        for (const std::string& name : kept) write_file(path(name), kOldFile);
        EXPECT_EQ(save_in_child(saver, path("old")), Outcome::saved);
        std::vector<std::string> expected = kept;
        expected.push_back("old");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listing(dir_), expected);
    }
}

// A signal during a save ends the program as it would have (the parent sees
// the signal), with the temporary file gone and the old file as it was; one
// the program ignores stays ignored, and after the save the program's
// handling is what it was.
TEST_F(SaveTest, ASaveEndedBySigintSigtermOrSighupLeavesNoTemporaryFile) {
    const std::string old = path("old");
    write_file(old, kOldFile);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            PC_SAVE save;
            if (pc_save_begin(old.c_str(), 0666, &save) == nullptr) _exit(kSaverFailed);
            std::fputs("half a file", save.file);
            std::fflush(save.file);
            std::raise(signal_number);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
        EXPECT_EQ(listing(dir_), std::vector<std::string>{"old"});
        EXPECT_EQ(read_file(old), kOldFile);
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGHUP, SIG_IGN);
        PC_SAVE save;
        if (pc_save_begin(old.c_str(), 0666, &save) == nullptr) _exit(kSaverFailed);
        std::raise(SIGHUP);
        std::fputs("new", save.file);
        const bool saved = pc_save_commit(&save) == 0;
        struct sigaction term {};
        sigaction(SIGTERM, nullptr, &term);
        _exit(saved && term.sa_handler == SIG_DFL && std::signal(SIGHUP, SIG_DFL) == SIG_IGN ? 0 : kSaverFailed);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_file(old), (Bytes{'n', 'e', 'w'}));
}

}  // namespace
