// SPDX-License-Identifier: Zlib
#include "tools/programs/toolkit/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "pc/dos_files.h"

namespace {

constexpr int kNewFilePermission = 0666;  // less the umask, as creat gives it

std::string failure(const std::string& path, int error_number) { return path + ": " + std::strerror(error_number); }

// Saves path with size bytes of data; false with "PATH: reason" in error on
// any failure, the old file (or none) left as it was.
bool save_bytes(const std::string& path, const void* data, size_t size, std::string* error) {
    PC_SAVE save;
    if (pc_save_begin(path.c_str(), kNewFilePermission, &save) == nullptr) {
        *error = failure(path, errno);
        return false;
    }
    errno = 0;
    if (size != 0 && std::fwrite(data, 1, size, save.file) != size) {
        *error = failure(path, errno != 0 ? errno : EIO);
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

bool Toolkit_ReadFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    if (std::filesystem::is_directory(path)) {
        *error = failure(path, EISDIR);
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = failure(path, errno != 0 ? errno : ENOENT);
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) {
        *error = failure(path, EIO);
        return false;
    }
    return true;
}

bool Toolkit_MakeDirectory(const std::string& directory, std::string* error) {
    std::error_code code;
    std::filesystem::create_directories(directory, code);
    if (code) {
        *error = directory + ": " + code.message();
        return false;
    }
    return true;
}
