#include "platform/media/songfile.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { ::close(fd_); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

Error openError(const std::string& name, int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return fail(ErrorKind::NoFile, name);
    case ENAMETOOLONG:
        return fail(ErrorKind::BadName, name);
    default:
        return fail(ErrorKind::CannotRead, name);
    }
}

}  // namespace

Result<std::vector<std::uint8_t>> readSongFile(const std::string& name, std::size_t limit)
{
    const auto cannotRead = [&name] { return fail(ErrorKind::CannotRead, name); };
    const auto tooLarge = [&name] { return fail(ErrorKind::TooLarge, name); };
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int raw = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (raw < 0)
        return openError(name, errno);
    const FileDescriptor fd(raw);

    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return cannotRead();
    if (static_cast<unsigned long long>(st.st_size) > limit)
        return tooLarge();

    // Read up to one byte past the limit: the file may grow after fstat.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == data.size()) {
            if (data.size() > limit)
                return tooLarge();
            data.resize(std::min(data.size() * 2, limit + 1));
        }
        const ssize_t n = ::read(fd.get(), data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return cannotRead();
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got > limit)
        return tooLarge();
    data.resize(got);
    return data;
}

}  // namespace plat
