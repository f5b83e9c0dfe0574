#pragma once

#include "platform/result/result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace plat {

// A data file the program reads by name, opened so that nothing a user can
// leave under that name makes the program wait or swell: a FIFO, a device, a
// directory or a symlink to one of them is refused (CannotRead) without
// waiting for a writer, and the size is known before anything is read.
class DataFile {
public:
    static Result<DataFile> open(const std::string& path);

    DataFile(DataFile&& other) noexcept;
    DataFile& operator=(DataFile&& other) noexcept;
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;
    ~DataFile();

    // The size when it was opened; the file may change after that, so no
    // reader relies on it for more than an early refusal or a first guess.
    std::uint64_t size() const { return size_; }
    // The descriptor, still owned by this object.
    int descriptor() const { return fd_; }
    const std::string& path() const { return path_; }

    // Up to buffer.size() bytes from where the last read ended; 0 at the end.
    Result<std::size_t> read(std::span<char> buffer);

private:
    DataFile(int fd, std::uint64_t size, std::string path) : fd_(fd), size_(size), path_(std::move(path)) {}

    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::string path_;
};

// The path of the data file `name` in `folder`, the folder named by its own
// path, so that a folder removed and made again at that path is the one
// read; `name` alone, the working directory's file, when `folder` is empty.
std::string fileInFolder(const std::string& folder, const std::string& name);

// The first bytes of a file, at most `limit` of them.
struct FileHead {
    std::vector<char> bytes;
    bool cut = false;  // the file holds more than `limit` bytes
};

// Reads a file up to `limit` bytes. A longer file is cut there, or refused
// (TooLarge) when `refuseLonger` is set.
Result<FileHead> readFileHead(const std::string& path, std::size_t limit, bool refuseLonger = false);
// The same from a file already opened, from where its reading stands.
Result<FileHead> readFileHead(DataFile& file, std::size_t limit, bool refuseLonger = false);

}  // namespace plat
