// SPDX-License-Identifier: Zlib
#include "tools/programs/toolkit/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "pc/dos_files.h"
#include "tools/programs/toolkit/command_line.h"

namespace {

// Reads and writes whole files for the tools and turns failures into messages that begin with the
// path. Both writers go through save_bytes, which begins a save, writes the data and then commits
// it. Reads pass a byte limit down to the file layer, and Toolkit_ReadInput adds printing the
// reason.
constexpr int kNewFilePermission = 0666;  // less the umask, as creat gives it

std::string failure(const std::string& path, int error_number) { return path + ": " + std::strerror(error_number); }

std::string too_large(const std::string& path, size_t limit) {
    return path + ": file too large (more than " + std::to_string(limit) + " bytes)";
}

// Saves path with size bytes of data; false with "PATH: reason" in error on
// any failure, the old file (or none) left as it was.
bool save_bytes(const std::string& path, const void* data, size_t size, std::string* error) {
    PC_SAVE save;
    if (pc_save_begin(path.c_str(), kNewFilePermission, &save) == nullptr) {
        *error = failure(path, errno);
        return false;
    }
    // Cleared so that a short write which sets no error is reported as EIO, not as some older
    // failure.
    errno = 0;
    // Empty data skips the write, as its pointer may be null, but is still committed and gives an
    // empty file.
    if (size != 0 && std::fwrite(data, 1, size, save.file) != size) {
        *error = failure(path, errno != 0 ? errno : EIO);
        // The message is built first because abandoning the save may change errno.
        pc_save_abandon(&save);
        return false;
    }
    if (pc_save_commit(&save) != 0) {
        *error = failure(path, errno);
        return false;
    }
    return true;
}

}  // namespace

bool Toolkit_WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    return save_bytes(path, bytes.data(), bytes.size(), error);
}

bool Toolkit_WriteText(const std::string& path, const std::string& text, std::string* error) {
    return save_bytes(path, text.data(), text.size(), error);
}

bool Toolkit_ReadFile(const std::string& path, size_t limit, std::vector<uint8_t>* bytes, std::string* error) {
    if (pc_dos_read_file(path.c_str(), limit, bytes) == 0) return true;
    // Copied at once, since building the message could overwrite errno.
    const int reason = errno;
    *error = reason == EFBIG ? too_large(path, limit) : path + ": " + pc_dos_strerror(reason);
    return false;
}

bool Toolkit_ReadInput(const std::string& path, size_t limit, std::vector<uint8_t>* bytes) {
    std::string error;
    if (Toolkit_ReadFile(path, limit, bytes, &error)) return true;
    Toolkit_Error(error);
    return false;
}

bool Toolkit_WithinLimit(const std::string& path, size_t size, size_t limit, std::string* error) {
    // The limit itself is allowed: with a limit of 100, 100 bytes pass and 101 do not.
    if (size <= limit) return true;
    *error = too_large(path, limit);
    return false;
}

bool Toolkit_MakeDirectory(const std::string& directory, std::string* error) {
    std::error_code code;
    std::filesystem::create_directories(directory, code);
    // The code is tested, not the return value, because create_directories also returns false when
    // the directory already exists.
    if (code) {
        *error = directory + ": " + code.message();
        return false;
    }
    return true;
}
