/*
 * Writes go through one path: the vector and text writers wrap their data in a callback, and the
 * write-through function gives that callback a temporary file, then renames it over the target if
 * the callback succeeds. Reading and directory creation stand apart. No state is kept between
 * calls.
 */
#include "tools/toolkit/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::string failure(const std::string& path, int error_number) { return path + ": " + std::strerror(error_number); }

// "DIR/.NAME.XXXXXX": hidden, in the same directory so that the rename stays
// within one file system.
std::string temporary_template(const std::string& path) {
    // "out/a.png" gives "out/.a.png.XXXXXX"; a bare "a.png" has an empty parent and gives
    // ".a.png.XXXXXX".
    const std::filesystem::path target(path);
    return (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
}

// umask can only be read by setting it, so the old value is put back at once.
mode_t current_umask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

bool write_bytes(const std::string& path, const void* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    // fclose comes first so that it runs even after a short write; its result counts because
    // buffered bytes may fail only when flushed.
    return std::fclose(file) == 0 && written;
}

}  // namespace

bool Toolkit_WriteThrough(const std::string& path, const TOOLKIT_WRITER& writer, std::string* error) {
    std::string temporary = temporary_template(path);
    const int handle = mkstemp(temporary.data());
    if (handle < 0) {
        *error = failure(path, errno);
        return false;
    }
    close(handle);
    // The rename keeps this mode: umask 022 gives 0644.
    chmod(temporary.c_str(), 0666 & ~current_umask());  // mkstemp made it 0600
    // Cleared so that a failing writer that sets no errno is reported as EIO, not with a stale
    // reason.
    errno = 0;
    if (!writer(temporary)) {
        // Saved before the remove, which may change errno.
        const int cause = errno != 0 ? errno : EIO;
        std::remove(temporary.c_str());
        *error = failure(path, cause);
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        *error = failure(path, errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool Toolkit_WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    return Toolkit_WriteThrough(
        path, [&](const std::string& temporary) { return write_bytes(temporary, bytes.data(), bytes.size()); }, error);
}

bool Toolkit_WriteText(const std::string& path, const std::string& text, std::string* error) {
    return Toolkit_WriteThrough(
        path, [&](const std::string& temporary) { return write_bytes(temporary, text.data(), text.size()); }, error);
}

bool Toolkit_ReadFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    // On Linux a directory can be opened for reading and fails only when read, so it is refused
    // first.
    if (std::filesystem::is_directory(path)) {
        *error = failure(path, EISDIR);
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = failure(path, errno != 0 ? errno : ENOENT);
        return false;
    }
    // Replaces earlier contents; an empty file gives an empty vector and true.
    bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) {
        *error = failure(path, EIO);
        return false;
    }
    return true;
}

bool Toolkit_MakeDirectory(const std::string& directory, std::string* error) {
    std::error_code code;
    // A directory that already exists leaves code clear and counts as success.
    std::filesystem::create_directories(directory, code);
    if (code) {
        *error = directory + ": " + code.message();
        return false;
    }
    return true;
}
