#include "platform/files/datafile.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

Error openError(const std::string& path, int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return fail(ErrorKind::NoFile, path);
    case ENAMETOOLONG:
        return fail(ErrorKind::BadName, path);
    default:
        return fail(ErrorKind::CannotRead, path);
    }
}

}  // namespace

Result<DataFile> DataFile::open(const std::string& path)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer, for ever if none comes. O_NOCTTY: a terminal named here must
    // not become ours.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return openError(path, errno);
    DataFile file(fd, 0, path);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return fail(ErrorKind::CannotRead, path);
    file.size_ = static_cast<std::uint64_t>(st.st_size);
    // A regular file never blocks anyway; readers that hand the descriptor
    // on (an image decoder) then see an ordinary blocking file.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return fail(ErrorKind::CannotRead, path);
    return file;
}

DataFile::DataFile(DataFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), path_(std::move(other.path_))
{
}

DataFile& DataFile::operator=(DataFile&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        path_ = std::move(other.path_);
    }
    return *this;
}

DataFile::~DataFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

Result<std::size_t> DataFile::read(std::span<char> buffer)
{
    for (;;) {
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            return fail(ErrorKind::CannotRead, path_);
    }
}

Result<FileHead> readFileHead(const std::string& path, std::size_t limit, bool refuseLonger)
{
    Result<DataFile> opened = DataFile::open(path);
    if (!opened)
        return opened.error();
    return readFileHead(opened.value(), limit, refuseLonger);
}

Result<FileHead> readFileHead(DataFile& file, std::size_t limit, bool refuseLonger)
{
    if (refuseLonger && file.size() > limit)
        return fail(ErrorKind::TooLarge, file.path());

    // One byte past the limit tells a file of exactly `limit` bytes from a
    // longer one, also when it grew after it was opened.
    FileHead head;
    const std::size_t wanted = limit + 1;
    head.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), limit)) + 1);
    std::size_t got = 0;
    while (got < wanted) {
        if (got == head.bytes.size())
            head.bytes.resize(std::min(wanted, head.bytes.size() * 2));
        const Result<std::size_t> n = file.read(std::span<char>(head.bytes).subspan(got));
        if (!n)
            return n.error();
        if (n.value() == 0)
            break;
        got += n.value();
    }
    if (got > limit) {
        if (refuseLonger)
            return fail(ErrorKind::TooLarge, file.path());
        head.cut = true;
        got = limit;
    }
    head.bytes.resize(got);
    return head;
}

std::string fileInFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + '/' + name;
}

}  // namespace plat
