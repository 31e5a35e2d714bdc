// SPDX-License-Identifier: Zlib
// Acceptance checks of the viewer program from outside. Every case writes its
// own palettestuff and sprite files (with writers of its own, independent of
// tools/), runs the built morvit headless with an input script, and compares
// the exit status, the messages and the shots (as colour indices) with what
// the viewer must show. One case runs the demo tour of demo.sh on the
// generated demo files and compares a hash of its shots with a pinned one:
// the generators, the viewer and these expectations cannot drift together
// unseen.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "tests/host/shot_fixture.h"

namespace {

namespace fs = std::filesystem;

// The size each shot must have, and the size of the flat, row-by-row arrays that hold the expected
// picture; pixel (x, y) sits at index y * 640 + x.
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
// Compared with the whole of standard output, so a change of wording or of the final newline in
// the viewer fails the usage test.
const std::string kUsage = "Usage: morvit palettefile.pal spritefile.spr [frame rotation]\n";
// Goes to standard error together with exit status 3, when the script runs out while the viewer is
// still running.
const std::string kScriptEnded = "morvit: input script ended\n";

// ---------------------------------------------------------------------------
// File writers.

using Bytes = std::vector<uint8_t>;

// Low byte first. Bits above the sixteenth are dropped silently, so callers must keep values
// within 65535; encode_image checks this for its blocks.
void put_u16(Bytes& out, unsigned v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

// Low byte first. The value goes through uint32_t so that shifting a negative number is well
// defined: -1 becomes four 0xFF bytes.
void put_i32(Bytes& out, int32_t v) {
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back((u >> (8 * i)) & 0xFF);
}

// Appends the characters without the terminating zero, so a four-letter magic takes exactly four
// bytes in the file.
void put_text(Bytes& out, const char* text) { out.insert(out.end(), text, text + std::strlen(text)); }

// Replaces a file that is already there, which lets a test with several cases reuse the same names
// in its directory.
void write_file(const fs::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Gives an empty string when the file cannot be opened, so a run that left no output file compares
// like a run that printed nothing.
std::string read_text(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Palette intensities the test palette uses for colour c.
std::array<uint8_t, 3> PaletteRgb(int c) {
    // Intensities are six-bit, 0 to 63. Colour 100 gives (36, 25, 60). The first channel holds the
    // low six bits of c and the second its high six, so the 256 colours are all different and a
    // swapped entry shows up.
    return {static_cast<uint8_t>(c % 64), static_cast<uint8_t>((c / 4) % 64), static_cast<uint8_t>((c * 7) % 64)};
}

// A palettestuff file: "PALS", version, the six channel tables, rgb_to_index,
// light_rgb and shade_table; cut to length bytes when length is given.
Bytes palette_file(int32_t version = 0x101, size_t length = 116488, const char* magic = "PALS") {
    // The full file is 4 + 4 + 768 + 768 + 32768 + 65536 + 16640 = 116488 bytes. It is built whole
    // and cut last, so a short file is a true prefix of a full one.
    Bytes out;
    put_text(out, magic);
    put_i32(out, version);
    for (int channel = 0; channel < 3; ++channel)
        for (int c = 0; c < 256; ++c) out.push_back(PaletteRgb(c)[channel]);
    for (int i = 0; i < 3 * 256; ++i) out.push_back((i * 13) & 0x3F);  // alt tables
    for (int i = 0; i < 32768; ++i) out.push_back(i & 0xFF);           // rgb_to_index
    for (int i = 0; i < 16384; ++i) put_i32(out, i * 3);               // light_rgb
    for (int i = 0; i < 65 * 256; ++i) out.push_back((i * 5) & 0xFF);  // shade_table
    // Checked before the cut, so it holds for deliberately short files too. It needs a magic of
    // four characters.
    EXPECT_EQ(out.size(), 116488u);
    // The minimum keeps resize from padding: a length above the full size leaves the file as it
    // is.
    out.resize(std::min(out.size(), length));
    return out;
}

// A run-length image: per pixel -1 (transparent), a colour 0..255 (plain run)
// or kRemapped | colour (remapped run).
constexpr int kRemapped = 0x100;
// Pixels are stored row by row, i being the column and j the row. There is no bounds check, so
// callers stay within width and height.
struct Image {
    int width = 0, height = 0;
    std::vector<int> pixels;
    int at(int i, int j) const { return pixels[static_cast<size_t>(j) * width + i]; }
};

// Encodes one row as groups of a transparent count and a run code. Stretches
// over 255 pixels are split with empty plain runs, runs over 127 pixels are
// split, and trailing transparent pixels become an end code; a row that ends
// with a run has no end code.
void encode_row(const Image& image, int j, Bytes& out) {
    // Row 3 of the grid sprite, 24 wide, shows the three outcomes: 0, 0x85 and five colours; then
    // 1, 0x84 and four colours after the transparent column 5; then 14, 0x80 for the transparent
    // rest.
    int i = 0;
    while (i < image.width) {
        int t = 0;
        while (i + t < image.width && image.at(i + t, j) < 0) ++t;
        // Nothing visible remains, so the end code closes the row. The count before it is a single
        // byte and is capped: a wholly transparent row of 400 gives 255, 0x80.
        if (i + t == image.width) {
            out.push_back(static_cast<uint8_t>(std::min(t, 255)));
            out.push_back(0x80);
            return;
        }
        // A count byte holds at most 255, so longer gaps use up 255 pixels at a time with a run of
        // length zero. A gap of 300 followed by 100 remapped pixels becomes 255, 0x00, then 45,
        // 0xE4 and the colours. A gap of exactly 255 needs no split.
        while (t > 255) {
            out.push_back(255);
            out.push_back(0x00);
            t -= 255;
            i += 255;
        }
        i += t;
        // Pixel i is visible here, because the gap ended before the row did. The flag of this
        // first pixel decides the kind of the whole run.
        const int kind = image.at(i, j) & kRemapped;
        int n = 0;
        // The run stops at a change of kind, at a transparent pixel or at 127, the most that seven
        // bits can hold. The test for >= 0 is needed because -1 has the kRemapped bit set and
        // would pass as a remapped pixel. 400 plain pixels split into 127, 127, 127 and 19.
        while (i + n < image.width && n < 127 && image.at(i + n, j) >= 0 && (image.at(i + n, j) & kRemapped) == kind)
            ++n;
        out.push_back(static_cast<uint8_t>(t));
        // The top bit marks a remapped run. Since n is at least 1 here, the code can't come out as
        // a bare 0x80, which would read as the end of the row.
        out.push_back(static_cast<uint8_t>(kind ? 0x80 | n : n));
        for (int k = 0; k < n; ++k) out.push_back(image.at(i + k, j) & 0xFF);
        i += n;
    }
}

// A block is a table of 16-bit row offsets followed by the encoded rows. Offsets count from the
// start of the block, so the first one equals the size of the table: 8 for an image 4 rows high.
Bytes encode_image(const Image& image) {
    Bytes rows;
    std::vector<unsigned> offsets;
    for (int j = 0; j < image.height; ++j) {
        // Taken before the row is appended, while rows.size() is still the place where this row
        // will start.
        offsets.push_back(2u * image.height + rows.size());
        encode_row(image, j, rows);
    }
    Bytes block;
    for (unsigned offset : offsets) put_u16(block, offset);
    block.insert(block.end(), rows.begin(), rows.end());
    // Both the row offsets and the file's size table have 16 bits, so a larger block could not be
    // described. Test images must encode to less than that.
    EXPECT_LE(block.size(), 65535u);
    return block;
}

// The three values are written as single bytes, so tests keep them within 0 to 255. For the marks,
// infront counts as zero or non-zero, but the status line prints its number.
struct Hotspot {
    int x = 0, y = 0, infront = 1;
};

// The counts are written as they stand and are not checked against the vectors. That lets a test
// declare no frames while images are present, or a negative hsize with no hot spots.
struct Sprite {
    int frames = 1, rotations = 1, width = 1, height = 1;
    std::vector<Image> images;      // frame-major: index f * rotations + r
    bool hotspot_part = false;      // write the optional hot-spot part
    int32_t hsize = 0;              // the value written as hsize
    std::vector<Hotspot> hotspots;  // index (h * frames + f) * rotations + r
    const Image& image(int f, int r) const { return images[static_cast<size_t>(f) * rotations + r]; }
    // How many hot spots the viewer should find: a missing part, a zero hsize and a negative hsize
    // all count as none.
    int hotspot_count() const { return hotspot_part && hsize > 0 ? hsize : 0; }
};

// The layout is a 24-byte header (magic and five integers), two bytes of size per image, the image
// blocks, then the optional hot-spot part. Tests that damage a file rely on these positions, for
// instance on the size table starting at byte 24.
Bytes sprite_file(const Sprite& sprite, int32_t version = 0x100) {
    Bytes out;
    put_text(out, "RSPR");
    put_i32(out, version);
    put_i32(out, sprite.frames);
    put_i32(out, sprite.rotations);
    put_i32(out, sprite.width);
    put_i32(out, sprite.height);
    // The blocks are encoded first because the table of their sizes comes before them in the file.
    std::vector<Bytes> blocks;
    for (const Image& image : sprite.images) blocks.push_back(encode_image(image));
    for (const Bytes& block : blocks) put_u16(out, static_cast<unsigned>(block.size()));
    for (const Bytes& block : blocks) out.insert(out.end(), block.begin(), block.end());
    if (sprite.hotspot_part) {
        put_i32(out, sprite.hsize);
        for (const Hotspot& h : sprite.hotspots) {
            out.push_back(static_cast<uint8_t>(h.x));
            out.push_back(static_cast<uint8_t>(h.y));
            out.push_back(static_cast<uint8_t>(h.infront));
        }
    }
    return out;
}

// The callback gets (column, row) and must return -1, a colour from 0 to 255, or a colour with
// kRemapped set; its results are stored unchecked.
Image make_image(int width, int height, const std::function<int(int, int)>& pixel) {
    Image image{width, height, {}};
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) image.pixels.push_back(pixel(i, j));
    return image;
}

// The main test sprite: every frame and rotation looks different; rows 0..3
// are remapped runs of colours 32..41, row 4 a plain run of 32..41 (never
// remapped), row 5 a remapped run outside 32..41, column 5 transparent, row 3
// ends early with an end code, and the rest is plain and depends on (f, r).
Sprite grid_sprite(int frames, int rotations, int hotspots) {
    // With no hot spots asked for, the optional part is left out of the file altogether instead of
    // being written with a count of 0.
    Sprite s{frames, rotations, 24, 16, {}, hotspots > 0, hotspots, {}};
    for (int f = 0; f < frames; ++f)
        for (int r = 0; r < rotations; ++r)
            s.images.push_back(make_image(s.width, s.height, [&](int i, int j) {
                // Transparency is decided first, so column 5 cuts through the remapped and plain
                // rows alike, and row 3 is empty from column 10 on.
                if (i == 5 || (j == 3 && i >= 10)) return -1;
                // Adding f and r rotates the ten colours, so neighbouring frames and rotations
                // differ in these rows too, while the values stay within 32..41.
                if (j < 4) return kRemapped | (32 + (i + f + r) % 10);
                if (j == 4) return 32 + i % 10;
                // Remapped by its run code but outside the range that changes, so these colours
                // must look the same in each bank.
                if (j == 5) return kRemapped | (200 + i % 5);
                // Frame 2, rotation 1 uses 121 to 123. With up to three rotations the values of
                // one frame do not run into those of the next.
                return 100 + 10 * f + r + (i * j) % 3;
            }));
    // The loops run in the file's order: hot spot outermost, then frame, then rotation. Hot spot 1
    // of frame 2, rotation 1 is (7, 8) with infront 9. The 9 shows that a non-zero value other
    // than 1 counts as in front.
    for (int h = 0; h < hotspots; ++h)
        for (int f = 0; f < frames; ++f)
            for (int r = 0; r < rotations; ++r)
                s.hotspots.push_back({2 + 3 * h + f, 1 + 2 * r + 5 * h, (f + r + h) % 2 ? 0 : 9});
    return s;
}

// ---------------------------------------------------------------------------
// Running the program.

struct Result {
    // The exit code of the program, or 128 plus the signal number when a signal ended it.
    int status = -1;
    std::string out, err;
};

class Blackbox : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // A slash in a test's name would otherwise split it into nested directories.
        std::replace(name.begin(), name.end(), '/', '_');
        // The process number keeps test processes that run at the same time out of each other's
        // files.
        dir_ = fs::temp_directory_path() / ("morvit-blackbox-" + std::to_string(getpid())) / name;
        // Clears what an earlier process with the same number may have left, so that an old shot
        // can't be taken for a new one.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // After a failure the files and shots stay on disk for inspection.
        if (HasFailure()) return;
        std::error_code ignored;
        // The error_code form reports trouble through its argument instead of throwing out of the
        // teardown.
        fs::remove_all(dir_, ignored);
        fs::remove(dir_.parent_path(), ignored);  // only when no other case is left in it
    }

    std::string file_path(const std::string& name) const { return (dir_ / name).string(); }

    // Runs morvit with args in the case's directory; script text (when given)
    // becomes MORVIT_SCRIPT. A run that takes longer than a minute is killed.
    Result run_morvit(const std::vector<std::string>& args, const std::string* script = nullptr) {
        const std::string binary = MORVIT_BINARY_DIR "/app/morvit";
        std::vector<std::string> env_text;
        for (char** e = environ; *e; ++e) {
            // strncmp gives non-zero for a difference, so a variable is kept when it matches
            // neither name. The lengths include the equals sign, which spares longer names with
            // the same beginning. Settings of the caller's shell thus can't change a run.
            if (std::strncmp(*e, "MORVIT_SCRIPT=", 14) && std::strncmp(*e, "MORVIT_VIDEO=", 13)) env_text.push_back(*e);
        }
        env_text.push_back("MORVIT_VIDEO=headless");
        // A data directory set by the caller wins over the one of the build tree.
        if (!getenv("MORVIT_DATA_DIR")) env_text.push_back("MORVIT_DATA_DIR=" MORVIT_BUILD_DATA_DIR);
        if (script) {
            // The temporary stream closes at the end of this statement, so the script is complete
            // on disk before the program starts.
            std::ofstream(file_path("input.txt")) << *script;
            env_text.push_back("MORVIT_SCRIPT=" + file_path("input.txt"));
        }
        // argv and envp hold pointers into binary, args and env_text. Those strings must not
        // change or move until execve, so the environment is finished before envp is built from
        // it.
        std::vector<char*> argv{const_cast<char*>(binary.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : env_text) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string out_path = file_path("stdout.txt"), err_path = file_path("stderr.txt");

        // The strings and pointer arrays are ready before the fork, which leaves the child little
        // more to do than system calls.
        const pid_t pid = fork();
        if (pid == 0) {
            // The move makes names such as test.pal and the shots of the script land in the case's
            // directory, and keeps that directory out of the expected messages. The child leaves
            // by _exit so that it does not run the test program's exit handlers or flush its
            // copied buffers; 126 or 127 then appears as the run's status.
            if (chdir(dir_.c_str()) != 0) _exit(126);
            const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // Standard output and error go to separate files because the tests check which of the
            // two a message went to.
            dup2(out, 1);
            dup2(err, 2);
            execve(binary.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        Result run;
        int wstatus = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // With WNOHANG, waitpid returns 0 while the program is still running, so the loop polls
        // every 5 ms and can watch the deadline.
        while (waitpid(pid, &wstatus, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                // Waits for the killed program to be collected and fills wstatus, so the status
                // below becomes 128 + 9 = 137.
                waitpid(pid, &wstatus, 0);
                ADD_FAILURE() << "morvit did not end within a minute";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        // Read after the program has ended, when its output is complete.
        run.out = read_text(out_path);
        run.err = read_text(err_path);
        return run;
    }

    // Writes the palette and sprite, runs the viewer with the script and
    // returns the run; shots land in the case's directory.
    Result view_sprite(const Sprite& sprite, const std::string& script, std::vector<std::string> extra_args = {}) {
        // Both files are written anew for each run, so a test can call this in a loop with
        // changing sprites. The extra arguments are the optional frame and rotation, given as a
        // pair or not at all.
        write_file(file_path("test.pal"), palette_file());
        write_file(file_path("test.spr"), sprite_file(sprite));
        std::vector<std::string> args{"test.pal", "test.spr"};
        args.insert(args.end(), extra_args.begin(), extra_args.end());
        return run_morvit(args, &script);
    }

    HOST_PNG_IMAGE read_shot(const std::string& name) {
        HOST_PNG_IMAGE picture;
        EXPECT_TRUE(read_png_shot(file_path(name).c_str(), &picture)) << name;
        EXPECT_EQ(picture.width, kScreenWidth);
        EXPECT_EQ(picture.height, kScreenHeight);
        return picture;
    }

    fs::path dir_;
};

// ---------------------------------------------------------------------------
// What the viewer must show for a given state.

struct ViewState {
    // Tests fill this by position, so the order of the fields matters: {3, 2, 0, 1, 1} is frame 3,
    // rotation 2, bank 0, hot spot 1, marks on.
    int frame = 0, rotation = 0, bank = 0, hotspot = 0, marks = 0;
    int x = 0, y = 0;  // frame's top-left on screen
};

// The colour group each bank selects, in steps of eight colours. Bank 0 moves 32..41 to 64..73,
// bank 1 to 40..49, and bank 7 leaves them unchanged.
constexpr std::array<int, 8> kBankOrder{4, 1, 2, 3, 5, 6, 7, 0};

// Applies to pixels of remapped runs; render passes plain ones through untouched. Colours outside
// 32..41 come back as they are.
int remap_colour(int bank, int c) { return c >= 32 && c <= 41 ? c + 8 * kBankOrder[bank] : c; }

// A 24 x 16 sprite starts at (308, 232). One larger than the screen gets a negative corner: 700 x
// 500 starts at (-30, -10).
ViewState centred(const Sprite& s) {
    return {0, 0, 0, 0, 0, (kScreenWidth - s.width) / 2, (kScreenHeight - s.height) / 2};
}

// The expected picture on a black ground, plus what is needed to judge the text: drawn tells which
// pixels the sprite or marks cover, and text_length gives the characters in each status line.
struct Expected {
    std::vector<int> pixels = std::vector<int>(kScreenWidth * kScreenHeight, 0);
    std::vector<bool> drawn = std::vector<bool>(kScreenWidth * kScreenHeight, false);  // sprite or marks
    std::array<int, 3> text_length{};
    void set(int x, int y, int c) {
        // Clips at the four edges. Without the test on x, a pixel left of the screen would land at
        // the end of the row above.
        if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return;
        pixels[y * kScreenWidth + x] = c;
        drawn[y * kScreenWidth + x] = true;
    }
    void line(int x1, int y1, int x2, int y2, int c) {  // horizontal or vertical only
        // Both ends are included and may come in either order. Points off the screen are dropped
        // one by one by set.
        for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
            for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) set(x, y, c);
    }
};

Hotspot hotspot_of(const Sprite& s, const ViewState& v) {
    // Without a stored hot spot the centre stands in, with infront 1: (16, 10) for a 33 x 20
    // sprite.
    if (v.hotspot >= s.hotspot_count()) return {s.width / 2, s.height / 2, 1};
    // Hot spot 1 of frame 1, rotation 0 with two frames and two rotations is entry (1 * 2 + 1) * 2
    // + 0 = 6.
    return s.hotspots[static_cast<size_t>((v.hotspot * s.frames + v.frame) * s.rotations + v.rotation)];
}

// Paints in the order sprite, cross, box, so a later step wins where they overlap. The status text
// is not drawn; its three lines are formatted just to learn their lengths.
Expected render(const Sprite& s, const ViewState& v) {
    Expected e;
    const Hotspot hot = hotspot_of(s, v);
    char text[256];
    // snprintf returns the number of characters without the terminating zero, so the buffer can be
    // reused for each line.
    e.text_length[0] =
        std::snprintf(text, sizeof text, "(frame,rotation)=(%d,%d), hotspot=%d", v.frame, v.rotation, v.hotspot);
    e.text_length[1] = std::snprintf(text, sizeof text, "(xhot,yhot)=(%d,%d), infront=%d", hot.x, hot.y, hot.infront);
    e.text_length[2] = std::snprintf(text, sizeof text, "(xsize,ysize)=(%d,%d)", s.width, s.height);
    const Image& image = s.image(v.frame, v.rotation);
    for (int j = 0; j < s.height; ++j)
        for (int i = 0; i < s.width; ++i) {
            const int p = image.at(i, j);
            // Transparent pixels are skipped and stay undrawn, which lets status text show through
            // the sprite's gaps.
            if (p >= 0) e.set(v.x + i, v.y + j, p & kRemapped ? remap_colour(v.bank, p & 0xFF) : p);
        }
    if (v.marks) {
        // The cross reaches four pixels each way from the hot spot. Its colour is 28 when infront
        // is non-zero and 25 when it is zero.
        const int X = v.x + hot.x, Y = v.y + hot.y, m = hot.infront ? 28 : 25;
        e.line(X - 4, Y, X + 4, Y, m);
        e.line(X, Y - 4, X, Y + 4, m);
        // The box lies one pixel outside the sprite. For 24 x 16 at (308, 232) its corners are
        // (307, 231) and (332, 248).
        e.line(v.x - 1, v.y - 1, v.x + s.width, v.y - 1, 7);
        e.line(v.x - 1, v.y - 1, v.x - 1, v.y + s.height, 7);
        e.line(v.x - 1, v.y + s.height, v.x + s.width, v.y + s.height, 7);
        e.line(v.x + s.width, v.y, v.x + s.width, v.y + s.height, 7);
    }
    return e;
}

// Status line k (0..2) is printed at y = 0, 12, 30: its cells cover rows y + 1
// to y + 16 and 8 columns per character.
constexpr std::array<int, 3> kTextRows{0, 12, 30};
// The cells of the first two lines overlap in rows 13 to 16, and a pixel in either counts.
// "(xsize,ysize)=(24,16)" has 21 characters and so covers columns 0 to 167 of rows 31 to 46.
bool in_text_cell(const Expected& e, int x, int y) {
    for (int k = 0; k < 3; ++k)
        if (y > kTextRows[k] && y <= kTextRows[k] + 16 && x < 8 * e.text_length[k]) return true;
    return false;
}

// Compares a shot with the expected view. Text glyphs are the display's own:
// inside the status lines' cells an undrawn pixel may be 0 or 7. The rows
// that belong to one line only (1..12, 17..28, 31..46) must have their
// rightmost text pixel in that line's last character cell.
void expect_view(const HOST_PNG_IMAGE& shot, const Expected& e, const std::string& what) {
    ASSERT_EQ(shot.pixels.size(), static_cast<size_t>(kScreenWidth * kScreenHeight)) << what;
    int bad = 0;
    std::ostringstream first;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const int i = y * kScreenWidth + x, got = shot.pixels[i];
            const bool ok = (!e.drawn[i] && in_text_cell(e, x, y)) ? (got == 0 || got == 7) : got == e.pixels[i];
            if (!ok && bad++ < 8) first << " (" << x << "," << y << ")=" << got << " want " << e.pixels[i];
        }
    EXPECT_EQ(bad, 0) << what << ": pixels differ, first:" << first.str();
    constexpr std::array<std::array<int, 2>, 3> kOwnRows{{{1, 12}, {17, 28}, {31, 46}}};
    for (int k = 0; k < 3; ++k) {
        const int last_cell = 8 * (e.text_length[k] - 1);
        bool covered = false;
        int rightmost = -1;
        for (int y = kOwnRows[k][0]; y <= kOwnRows[k][1]; ++y)
            for (int x = 0; x < kScreenWidth; ++x) {
                const int i = y * kScreenWidth + x;
                if (e.drawn[i]) {
                    covered |= x >= last_cell && x < last_cell + 8;
                } else if (shot.pixels[i] == 7) {
                    rightmost = std::max(rightmost, x);
                }
            }
        if (covered) continue;
        EXPECT_TRUE(rightmost >= last_cell && rightmost < last_cell + 8)
            << what << ": status line " << k + 1 << " should have " << e.text_length[k]
            << " characters; rightmost text pixel at column " << rightmost;
    }
}

// A script that takes the first view, applies the commands, waits a frame
// per command (the viewer takes one key per pass) and ends with Escape.
std::string shot_after(const std::string& commands, const std::string& shot = "shot.png") {
    // Counts commands by their newlines, so each command must end with one. Two commands give
    // "frames 8", and none gives "frames 4". The frames after Escape leave the viewer time to end
    // by itself, before the script runs out and turns the status into 3.
    const auto lines = std::count(commands.begin(), commands.end(), '\n');
    return "shot first.png\n" + commands + "frames " + std::to_string(4 + 2 * lines) + "\nshot " + shot +
           "\nkey esc\nframes 5\n";
}

// ---------------------------------------------------------------------------
// Usage, load failures, script errors and script end.

TEST_F(Blackbox, WrongArgumentCountPrintsUsage) {
    // Two and four arguments are the accepted counts, so the cases are the ones around them: 0, 1,
    // 3 and 5.
    const std::vector<std::vector<std::string>> cases{
        {}, {"a.pal"}, {"a.pal", "b.spr", "1"}, {"a.pal", "b.spr", "1", "2", "3"}};
    for (const auto& args : cases) {
        const Result run = run_morvit(args);
        EXPECT_EQ(run.status, 1) << args.size() << " arguments";
        EXPECT_EQ(run.out, kUsage) << args.size() << " arguments";
        EXPECT_EQ(run.err, "") << args.size() << " arguments";
    }
}

TEST_F(Blackbox, LoadFailuresPrintTheReasonAndExitWithStatus1) {
    const Sprite good = grid_sprite(2, 1, 0);
    Bytes short_table = sprite_file(good);
    short_table.resize(24 + 3);
    Bytes short_image = sprite_file(good);
    short_image.resize(short_image.size() - 5);
    Sprite zero_frames = good;
    zero_frames.frames = 0;
    Bytes zero_size = sprite_file(grid_sprite(1, 1, 0));
    zero_size[24] = zero_size[25] = 0;
    Bytes bad_magic = sprite_file(good);
    bad_magic[3] = 'X';
    const Bytes pal = palette_file();
    struct Case {
        const char* what;
        Bytes pal, spr;
        bool pal_exists, spr_exists;
        std::string out;
    };
    const std::vector<Case> cases{
        {"palette missing", pal, sprite_file(good), false, true,
         "Error opening palettestuff file p.pal : No such file or directory\nError loading palette file p.pal\n"},
        {"palette and sprite missing",
         pal,
         {},
         false,
         false,
         "Error opening palettestuff file p.pal : No such file or directory\nError loading palette file p.pal\n"},
        {"palette magic", palette_file(0x101, 116488, "PALX"), sprite_file(good), true, true,
         "Error reading palettestuff file p.pal : not a palettestuff file\nError loading palette file p.pal\n"},
        {"palette of 2 bytes", palette_file(0x101, 2), sprite_file(good), true, true,
         "Error reading palettestuff file p.pal : not a palettestuff file\nError loading palette file p.pal\n"},
        {"palette cut in the tables", palette_file(0x101, 8 + 768), sprite_file(good), true, true,
         "Error reading palettestuff file p.pal : file too short\nError loading palette file p.pal\n"},
        {"palette version", palette_file(0x100), sprite_file(good), true, true,
         "Error reading palettestuff file p.pal : version 0100 not supported\nError loading palette file p.pal\n"},
        {"palette version 0x12345", palette_file(0x12345), sprite_file(good), true, true,
         "Error reading palettestuff file p.pal : version 12345 not supported\nError loading palette file p.pal\n"},
        {"sprite missing",
         pal,
         {},
         true,
         false,
         "Error opening sprite file s.spr : No such file or directory\nError loading sprite file s.spr\n"},
        {"sprite magic", pal, bad_magic, true, true,
         "Error reading sprite file s.spr : not a rle sprite file\nError loading sprite file s.spr\n"},
        {"sprite of 3 bytes", pal, Bytes{'R', 'S', 'P'}, true, true,
         "Error reading sprite file s.spr : not a rle sprite file\nError loading sprite file s.spr\n"},
        {"sprite version", pal, sprite_file(good, 0x101), true, true,
         "Error reading sprite file s.spr : version 0101 not supported\nError loading sprite file s.spr\n"},
        {"sprite version -1", pal, sprite_file(good, -1), true, true,
         "Error reading sprite file s.spr : version ffffffff not supported\nError loading sprite file s.spr\n"},
        {"size table short", pal, short_table, true, true,
         "Error reading sprite file s.spr : couldn't load size table\nError loading sprite file s.spr\n"},
        {"image short", pal, short_image, true, true,
         "Error reading sprite file s.spr : couldn't load frame 1 rotation 0\nError loading sprite file s.spr\n"},
        {"no frames", pal, sprite_file(zero_frames), true, true, "Error allocating 0 bytes for sprite s.spr\n"},
        {"image of 0 bytes", pal, zero_size, true, true, "Error allocating 0 bytes for sprite s.spr\n"},
    };
    for (const Case& c : cases) {
        fs::remove(file_path("p.pal"));
        fs::remove(file_path("s.spr"));
        if (c.pal_exists) write_file(file_path("p.pal"), c.pal);
        if (c.spr_exists) write_file(file_path("s.spr"), c.spr);
        const std::string script = "frames 1\n";
        const Result run = run_morvit({"p.pal", "s.spr"}, &script);
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_EQ(run.out, c.out) << c.what;
        EXPECT_EQ(run.err, "") << c.what << ": a failed start never starts the script";
    }
}

TEST_F(Blackbox, BadScriptLineEndsWithStatus2BeforeAnythingElse) {
    struct Case {
        const char* script;
        int line;
        std::vector<std::string> args;
    };
    // Comments and blank lines count towards the reported line number. p.pal and s.spr are not
    // created here, and the empty standard output shows that the script is rejected before any
    // loading is tried.
    const std::vector<Case> cases{
        {"jump 3\n", 1, {"p.pal", "s.spr"}},
        {"# comment\n\nkey nosuchkey\n", 3, {"p.pal", "s.spr"}},
        {"frames\n", 1, {"p.pal", "s.spr"}},
        {"frames many\n", 1, {"p.pal", "s.spr"}},
        {"mouse 10\n", 1, {"p.pal", "s.spr"}},
        {"press up\n", 1, {"p.pal", "s.spr"}},
        {"frames 2 # wait\nkey a\nshot\n", 3, {"p.pal", "s.spr"}},
        {"key\n", 1, {}},  // the script is checked before the arguments
    };
    for (const Case& c : cases) {
        const std::string script = c.script;
        const Result run = run_morvit(c.args, &script);
        const std::string prefix = "morvit: script line " + std::to_string(c.line) + ": ";
        EXPECT_EQ(run.status, 2) << c.script;
        EXPECT_EQ(run.out, "") << c.script;
        EXPECT_EQ(run.err.substr(0, prefix.size()), prefix) << c.script << " gave: " << run.err;
        // The exact reason is left open, but more than a lone newline must follow the prefix.
        EXPECT_GT(run.err.size(), prefix.size() + 1) << "a reason follows: " << run.err;
    }
}

TEST_F(Blackbox, ScriptEndAndEscape) {
    const Sprite s = grid_sprite(2, 2, 0);
    struct Case {
        const char* script;
        int status;
        std::string err;
    };
    // Status 3 means the script ran out with the viewer still open, also for a script without
    // commands. Status 0 needs Escape followed by enough frames for the viewer to act on it.
    const std::vector<Case> cases{
        {"frames 1\n", 3, kScriptEnded},
        {"# nothing but a comment\n\n", 3, kScriptEnded},
        {"key period\nframes 3\n", 3, kScriptEnded},
        {"key esc\nframes 5\n", 0, ""},
        {"key b\nframes 2\nkey esc\n", 0, ""},
    };
    for (const Case& c : cases) {
        const Result run = view_sprite(s, c.script);
        EXPECT_EQ(run.status, c.status) << c.script;
        EXPECT_EQ(run.out, "") << c.script;
        EXPECT_EQ(run.err, c.err) << c.script;
    }
}

// ---------------------------------------------------------------------------
// The picture.

TEST_F(Blackbox, FirstViewIsCentredWithThePaletteOnTheDisplay) {
    const Sprite s = grid_sprite(5, 3, 2);
    const Result run = view_sprite(s, "shot first.png\nkey esc\nframes 5\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const HOST_PNG_IMAGE shot = read_shot("first.png");
    expect_view(shot, render(s, centred(s)), "first view");
    ASSERT_EQ(shot.palette.size(), 256u);
    for (int c = 0; c < 256; ++c) {
        const HOST_PNG_COLOUR& colour = shot.palette[c];
        const int got[3] = {colour.r, colour.g, colour.b};
        for (int k = 0; k < 3; ++k) {
            const int v = PaletteRgb(c)[k];
            EXPECT_EQ(got[k], (v << 2) | (v >> 4)) << "colour " << c << " channel " << k;
        }
    }
}

// The position in want is left at zero; KeyTable fills it in, since the keys do not move the
// sprite.
struct KeyCase {
    const char* keys;  // script commands, one a line
    std::vector<std::string> args;
    ViewState want;  // frame, rotation, bank, hotspot, marks
};

TEST_F(Blackbox, KeyTable) {
    // 5 frames, 3 rotations, 2 hot spots.
    const std::vector<KeyCase> cases{
        {"key period\n", {}, {1, 0, 0, 0, 0}},
        {"key period\nkey period\nkey period\nkey period\n", {}, {4, 0, 0, 0, 0}},
        {"key period\n", {"4", "0"}, {1, 0, 0, 0, 0}},
        {"key period\n", {"2", "1"}, {3, 1, 0, 0, 0}},
        {"key comma\n", {}, {4, 0, 0, 0, 0}},
        {"key comma\n", {"1", "0"}, {4, 0, 0, 0, 0}},
        {"key comma\n", {"3", "0"}, {2, 0, 0, 0, 0}},
        {"key up\n", {}, {4, 0, 0, 0, 0}},
        {"key kp-up\n", {"2", "0"}, {1, 0, 0, 0, 0}},
        {"key up\n", {"1", "0"}, {0, 0, 0, 0, 0}},
        {"key down\n", {"4", "0"}, {0, 0, 0, 0, 0}},
        {"key kp-down\n", {}, {1, 0, 0, 0, 0}},
        {"key left\n", {}, {0, 2, 0, 0, 0}},
        {"key kp-left\n", {"0", "2"}, {0, 1, 0, 0, 0}},
        {"key right\n", {"0", "2"}, {0, 0, 0, 0, 0}},
        {"key kp-right\n", {}, {0, 1, 0, 0, 0}},
        {"key pgup\n", {}, {0, 0, 1, 0, 0}},
        {"key kp-pgup\nkey kp-pgup\nkey kp-pgup\n", {}, {0, 0, 3, 0, 0}},
        {"key pgdn\n", {}, {0, 0, 7, 0, 0}},
        {"key kp-pgdn\nkey kp-pgdn\n", {}, {0, 0, 6, 0, 0}},
        {"key pgup\nkey kp-pgdn\n", {}, {0, 0, 0, 0, 0}},
        {"key pgdn\nkey pgdn\nkey pgdn\nkey pgdn\n", {}, {0, 0, 4, 0, 0}},
        {"key pgdn\nkey pgup\n", {}, {0, 0, 0, 0, 0}},  // 7 wraps to 0
        {"key pgup\nkey pgup\nkey pgup\nkey pgup\nkey pgup\n", {}, {0, 0, 5, 0, 0}},
        {"key b\n", {}, {0, 0, 0, 0, 1}},
        {"key b\nkey b\n", {}, {0, 0, 0, 0, 0}},
        {"key b\nkey h\n", {}, {0, 0, 0, 1, 1}},
        {"key b\nkey h\nkey h\n", {}, {0, 0, 0, 0, 1}},
        {"key b\nkey h\n", {"3", "2"}, {3, 2, 0, 1, 1}},
        {"key b\n", {"2", "1"}, {2, 1, 0, 0, 1}},
        {"down down\nrepeat down 2\nup down\n", {}, {3, 0, 0, 0, 0}},
        {"down pgup\nrepeat pgup 9\nup pgup\n", {}, {0, 0, 2, 0, 0}},
        {"bytes 0xE0 0x48 0xE0 0xC8\n", {}, {4, 0, 0, 0, 0}},                      // grey Up as raw bytes
        {"bytes 52 180\n", {}, {1, 0, 0, 0, 0}},                                   // full stop, decimal
        {"bytes 0xE0 0x34 0xE0 0xB4\n", {}, {0, 0, 0, 0, 0}},                      // code 180 is not full stop
        {"bytes 0xE1 0x34 0x34 0x34 0x34 0x34 0x34 0xB4\n", {}, {1, 0, 0, 0, 0}},  // Pause skips five bytes
        {"bytes 0xE0 0xE0 0x4D 0xCD\n", {}, {0, 1, 0, 0, 0}},                      // a second 0xE0 is a release
        {"press left\nrelease left\npress right\nrelease right\nticks 100\n", {}, {0, 0, 0, 0, 0}},
        {"key a\nkey space\nkey enter\nkey kp-enter\nkey kp-minus\nkey kp-star\nkey home\nkey kp-home\n"
         "key ins\nkey del\nkey end\nkey kp-end\nkey f1\nkey tab\nkey lshift\nkey rctrl\nkey pause\nkey 1\nkey kp-5\n",
         {"2", "1"},
         {2, 1, 0, 0, 0}},
    };
    const Sprite s = grid_sprite(5, 3, 2);
    for (const KeyCase& c : cases) {
        const std::string what = std::string(c.keys) + (c.args.empty() ? "" : " args " + c.args[0] + " " + c.args[1]);
        const Result run = view_sprite(s, shot_after(c.keys), c.args);
        ASSERT_EQ(run.status, 0) << what << run.err;
        ViewState want = c.want;
        want.x = centred(s).x;
        want.y = centred(s).y;
        expect_view(read_shot("shot.png"), render(s, want), what);
    }
}

TEST_F(Blackbox, StepsOnSpritesWithOneOrTwoFrames) {
    struct Case {
        int frames, rotations;
        const char* keys;
        int want_frame, want_rotation;
    };
    // With two frames, full stop and comma have just frame 1 to go to, so a second press stays
    // there. With a single frame and rotation, each step must wrap back to 0.
    const std::vector<Case> cases{
        {1, 1, "key period\n", 0, 0},
        {1, 1, "key comma\n", 0, 0},
        {1, 1, "key up\nkey kp-down\nkey left\nkey kp-right\n", 0, 0},
        {2, 1, "key period\n", 1, 0},
        {2, 1, "key period\nkey period\n", 1, 0},
        {2, 1, "key period\nkey comma\n", 1, 0},
        {2, 1, "key comma\n", 1, 0},
        {2, 2, "key down\nkey down\nkey right\nkey right\n", 0, 0},
    };
    for (const Case& c : cases) {
        const Sprite s = grid_sprite(c.frames, c.rotations, 0);
        const Result run = view_sprite(s, shot_after(c.keys));
        ASSERT_EQ(run.status, 0) << c.keys << run.err;
        ViewState want = centred(s);
        want.frame = c.want_frame;
        want.rotation = c.want_rotation;
        expect_view(read_shot("shot.png"), render(s, want), std::to_string(c.frames) + " frames: " + c.keys);
    }
}

TEST_F(Blackbox, FrameAndRotationArgumentsAreNormalised) {
    struct Case {
        std::string frame, rotation;
        int want_frame, want_rotation;
    };
    // With three frames and rotations a negative number loses its sign before the remainder is
    // taken: -5 gives 5 % 3 = 2, and -4 gives 1. Leading blanks and a plus sign are accepted, text
    // after the digits is ignored, and text without digits counts as 0.
    const std::vector<Case> cases{
        {"-5", "0", 2, 0},  {"7", "0", 1, 0},      {"-3", "0", 0, 0}, {"abc", "xyz", 0, 0},
        {" 2", "-4", 2, 1}, {"+1", "2junk", 1, 2}, {"3", "3", 0, 0},  {"-0", "-1", 0, 1},
    };
    // Three of each, so that the remainders in the table can tell -5 from 5 counted downwards,
    // which would give 1.
    const Sprite s = grid_sprite(3, 3, 0);
    for (const Case& c : cases) {
        const Result run = view_sprite(s, "shot first.png\nkey esc\nframes 5\n", {c.frame, c.rotation});
        ASSERT_EQ(run.status, 0) << c.frame << " " << c.rotation << run.err;
        ViewState want = centred(s);
        want.frame = c.want_frame;
        want.rotation = c.want_rotation;
        expect_view(read_shot("first.png"), render(s, want), "args '" + c.frame + "' '" + c.rotation + "'");
    }
}

TEST_F(Blackbox, SpritesWithoutHotspotsMarkTheCentre) {
    // 33 x 20: the centre is (16, 10) with infront 1; H keeps hot spot 0.
    Sprite base{1, 2, 33, 20, {}, false, 0, {}};
    // Every fourth diagonal is a remapped run of colour 33 and the rest is plain 60 or 61, so the
    // two rotations can be told apart.
    for (int r = 0; r < 2; ++r)
        base.images.push_back(make_image(33, 20, [r](int i, int j) { return (i + j) % 4 ? 60 + r : kRemapped | 33; }));
    struct Case {
        const char* what;
        bool part;
        int32_t hsize;
    };
    // Three ways to have no hot spots: the part is absent, its count is zero, or its count is
    // negative. In the last two the file ends right after the count.
    for (const Case& c : {Case{"no hot-spot part", false, 0}, Case{"hsize 0", true, 0}, Case{"hsize -2", true, -2}}) {
        Sprite s = base;
        s.hotspot_part = c.part;
        s.hsize = c.hsize;
        // The H key must leave the hot spot number at 0, and stepping the rotation must keep the
        // marks at the centre.
        const Result run = view_sprite(s, shot_after("key b\nkey h\nkey right\n"));
        ASSERT_EQ(run.status, 0) << c.what << run.err;
        ViewState want = centred(s);
        want.marks = 1;
        want.rotation = 1;
        expect_view(read_shot("shot.png"), render(s, want), c.what);
    }
}

TEST_F(Blackbox, HotspotsAreReadHotspotMajorAndMarkedByInfront) {
    // 2 frames, 2 rotations, 3 hot spots with infront bytes 0, 1 and 255.
    Sprite s = grid_sprite(2, 2, 0);
    // Added by hand to a sprite made without hot spots, to use infront values that grid_sprite
    // does not produce.
    s.hotspot_part = true;
    s.hsize = 3;
    // Hot spot 2 of frame 0, rotation 0 is (15, 12) with infront 255. In frame 1 the sum is 3, so
    // infront is 0 and the cross changes colour. Reading 255 as a signed byte would print -1, one
    // character fewer, and the length check would notice.
    for (int h = 0; h < 3; ++h)
        for (int f = 0; f < 2; ++f)
            for (int r = 0; r < 2; ++r)
                s.hotspots.push_back({1 + 7 * h + f, 2 + 5 * h + 3 * r, (h + f + r) % 3 == 0 ? 0 : (h == 2 ? 255 : 1)});
    struct Case {
        const char* keys;
        int frame, rotation, hotspot;
    };
    // Three hot spots wrap to 0 on the third press, and the chosen number must survive a change of
    // frame or rotation.
    const std::vector<Case> cases{
        {"key b\n", 0, 0, 0},
        {"key b\nkey h\n", 0, 0, 1},
        {"key b\nkey h\nkey h\n", 0, 0, 2},
        {"key b\nkey h\nkey h\nkey h\n", 0, 0, 0},
        {"key b\nkey h\nkey h\nkey down\n", 1, 0, 2},
        {"key b\nkey h\nkey right\n", 0, 1, 1},
        {"key b\nkey h\nkey down\nkey right\n", 1, 1, 1},
    };
    for (const Case& c : cases) {
        const Result run = view_sprite(s, shot_after(c.keys));
        ASSERT_EQ(run.status, 0) << c.keys << run.err;
        ViewState want = centred(s);
        want.frame = c.frame;
        want.rotation = c.rotation;
        want.hotspot = c.hotspot;
        want.marks = 1;
        expect_view(read_shot("shot.png"), render(s, want), c.keys);
    }
}

TEST_F(Blackbox, FrameFollowsTheMouse) {
    // 24 x 16 sprite: the pointer's range is 0..664 by 0..496 and the frame's
    // lower-right corner sits just above and left of the pointer.
    const Sprite s = grid_sprite(2, 1, 1);
    struct Case {
        const char* commands;
        int x, y, marks;
    };
    // The corner is the pointer minus the sprite's size: (100, 200) gives (76, 184). At (1, 1) a
    // single sprite pixel is left on the screen, and at (664, 496) the sprite is wholly outside
    // it. The last case moves twice, and the later position must win.
    const std::vector<Case> cases{
        {"mouse 100 200\n", 76, 184, 0},
        {"mouse 10 5\n", -14, -11, 0},
        {"mouse 10 5\nkey b\n", -14, -11, 1},
        {"mouse 1 1\n", -23, -15, 0},
        {"mouse 640 480\n", 616, 464, 0},
        {"mouse 650 490\nkey b\n", 626, 474, 1},
        {"mouse 664 496\n", 640, 480, 0},
        {"mouse 5000 5000\n", 640, 480, 0},  // held at the driver's range
        {"mouse 300 100\nframes 2\nmouse 24 16\nkey b\n", 0, 0, 1},
    };
    for (const Case& c : cases) {
        const Result run = view_sprite(s, shot_after(c.commands));
        ASSERT_EQ(run.status, 0) << c.commands << run.err;
        ViewState want{0, 0, 0, 0, c.marks, c.x, c.y};
        expect_view(read_shot("shot.png"), render(s, want), c.commands);
    }
}

TEST_F(Blackbox, PointerAtTheOriginLeavesTheFrameWhereItWas) {
    // At (0, 0) the pointer equals its position before the start-up placement,
    // so the viewer sees no movement: only the key redraws, at the old place.
    const Sprite s = grid_sprite(2, 1, 0);
    // The first move puts the sprite at (200 - 24, 150 - 16) = (176, 134), the place it must keep
    // after the pointer goes to the origin. The marks in the shot prove that a redraw did take
    // place there.
    const Result run = view_sprite(s,
                                   "mouse 200 150\nframes 3\nmouse 0 0\nkey b\nframes 1\nshot shot.png\n"
                                   "mouse 300 300\nframes 3\nkey esc\nframes 5\n");
    ASSERT_EQ(run.status, 0) << run.err;
    expect_view(read_shot("shot.png"), render(s, {0, 0, 0, 0, 1, 176, 134}), "pointer at 0 0");
}

TEST_F(Blackbox, FrameLargerThanTheScreenIsClipped) {
    // 700 x 500, mostly transparent diagonals (plain and remapped runs that
    // cross every screen edge): starts at (-30, -10); the range is 0..1340 by
    // 0..980.
    Sprite s{1, 1, 700, 500, {}, false, 0, {}};
    s.images.push_back(make_image(700, 500, [](int i, int j) {
        // Five visible pixels in 61 keep the encoded image below 65535 bytes; 350,000 opaque
        // pixels would not fit its 16-bit offsets.
        const int d = (i + 2 * j) % 61;
        if (d >= 5) return -1;
        // The remapped colours run from 32 to 43, so 42 and 43 also test the upper end of the
        // range that changes.
        return d < 2 ? kRemapped | (32 + (i + j) % 12) : 50 + (i * 3 + j) % 150;
    }));
    struct Case {
        const char* commands;
        int x, y, marks;
    };
    // The first two cases keep the centred start. The others subtract 700 and 500 from the
    // pointer, so (1000, 700) gives (300, 200) and (5, 7) leaves a small piece in the upper left
    // corner.
    const std::vector<Case> cases{
        {"", -30, -10, 0},
        {"key b\nkey pgup\n", -30, -10, 1},
        {"mouse 700 500\nkey b\n", 0, 0, 1},
        {"mouse 1000 700\n", 300, 200, 0},
        {"mouse 5 7\n", -695, -493, 0},
        {"mouse 1340 980\n", 640, 480, 0},
    };
    for (const Case& c : cases) {
        const Result run = view_sprite(s, shot_after(c.commands));
        ASSERT_EQ(run.status, 0) << c.commands << run.err;
        // The bank is read off the commands: the one case that presses page up does so once.
        const int bank = std::string(c.commands).find("pgup") != std::string::npos ? 1 : 0;
        expect_view(read_shot("shot.png"), render(s, {0, 0, bank, 0, c.marks, c.x, c.y}), c.commands);
    }
}

// Sizes near the int limits, which a sprite file may declare (rows that end
// at once fit any width): positions, mouse range and marks stay in range.
TEST_F(Blackbox, ExtremeDeclaredSizesRunCleanly) {
    for (int32_t size : {INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(size);
        Bytes file;
        put_text(file, "RSPR");
        for (int32_t v : {0x100, 1, 1, size, 1}) put_i32(file, v);
        file.insert(file.end(), {4, 0, 2, 0, 0, 0x80});  // one block of 4 bytes: an empty row
        put_i32(file, 1);
        file.insert(file.end(), {0, 0, 1});  // hot spot (0, 0), infront
        write_file(file_path("test.pal"), palette_file());
        write_file(file_path("huge.spr"), file);
        const std::string script =
            "key b\nframes 2\nmouse 0 3\nframes 2\nmouse 32767 32767\nframes 2\nshot a.png\nkey esc\n";
        const Result run = run_morvit({"test.pal", "huge.spr"}, &script);
        ASSERT_EQ(run.status, 0) << run.err;
        const HOST_PNG_IMAGE shot = read_shot("a.png");
        ASSERT_EQ(shot.pixels.size(), static_cast<size_t>(kScreenWidth * kScreenHeight));
        for (int y = 48; y < kScreenHeight; y += 7)
            for (int x = 0; x < kScreenWidth; x += 7) ASSERT_EQ(shot.pixels[y * kScreenWidth + x], 0) << x << "," << y;
    }
}

TEST_F(Blackbox, LongRunsAcrossVideoBankBoundaries) {
    // 400 x 4: a plain run of 400 (split at 127), 300 transparent (split at
    // 255 with an empty plain run) then 100 remapped, a wholly transparent
    // row, and 400 remapped. Placed so that a run crosses the 64 KiB window
    // boundary of row 102 (column 256) or row 409 (column 384). Its hot spot
    // (250, 3) with infront 128 checks that the bytes are read unsigned.
    Sprite s{1, 1, 400, 4, {}, true, 1, {{250, 3, 128}}};
    // The remapped rows use colours 30..43 and 28..47, which pass both ends of 32..41, so an error
    // of one at either limit shows.
    s.images.push_back(make_image(400, 4, [](int i, int j) {
        switch (j) {
            case 0:
                return 60 + i % 70;
            case 1:
                return i < 300 ? -1 : kRemapped | (30 + i % 14);
            case 2:
                return -1;
            default:
                return kRemapped | (28 + i % 20);
        }
    }));
    struct Case {
        const char* commands;
        int x, y, bank, marks;
    };
    const std::vector<Case> cases{
        {"key b\n", 120, 238, 0, 1},
        {"mouse 500 106\n", 100, 102, 0, 0},
        {"mouse 500 410\nkey pgup\nkey pgup\n", 100, 406, 2, 0},
        {"mouse 500 105\nkey b\n", 100, 101, 0, 1},
    };
    for (const Case& c : cases) {
        const Result run = view_sprite(s, shot_after(c.commands));
        ASSERT_EQ(run.status, 0) << c.commands << run.err;
        expect_view(read_shot("shot.png"), render(s, {0, 0, c.bank, 0, c.marks, c.x, c.y}), c.commands);
    }
}

// ---------------------------------------------------------------------------
// The demo tour.

// 64-bit FNV-1a over every shot in order: width and height (4 bytes each,
// little-endian), the indices, the palette's size and its RGB triples.
class PictureHash {
public:
    void add(const HOST_PNG_IMAGE& picture) {
        for (int v : {picture.width, picture.height}) add_word(static_cast<uint32_t>(v));
        add_bytes(picture.pixels.data(), picture.pixels.size());
        add_word(static_cast<uint32_t>(picture.palette.size()));
        for (const HOST_PNG_COLOUR& colour : picture.palette) {
            const uint8_t rgb[3] = {colour.r, colour.g, colour.b};
            add_bytes(rgb, 3);
        }
    }
    std::string text() const {
        char out[17];
        std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash_));
        return out;
    }

private:
    void add_bytes(const uint8_t* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) hash_ = (hash_ ^ bytes[i]) * 0x100000001b3ull;
    }
    void add_word(uint32_t v) {
        const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        add_bytes(bytes, 4);
    }
    uint64_t hash_ = 0xcbf29ce484222325ull;
};

// The hash of the six shots of tools/datagen/demo-tour.txt on the demo files.
// A change of the demo files, the tour or the viewer's picture changes it:
// look at the shots (bash demo.sh without a display writes them) before
// pinning the new value.
const std::string kDemoTourHash = "1218fc631a273563";

TEST_F(Blackbox, DemoTourShotsKeepTheirPinnedHash) {
    const std::string tour = read_text(MORVIT_DEMO_TOUR);
    const std::string data = MORVIT_BUILD_DATA_DIR;
    const Result run = run_morvit({data + "/demo.pal", data + "/demo.spr"}, &tour);
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(tour);
    PictureHash hash;
    int shots = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("shot ", 0) != 0) continue;
        hash.add(read_shot(line.substr(5)));
        ++shots;
    }
    EXPECT_EQ(shots, 6);
    EXPECT_EQ(hash.text(), kDemoTourHash) << "the demo tour's shots hash to " << hash.text();
}

}  // namespace
