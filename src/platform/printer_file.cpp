// The printer as a file or device that every print is appended to.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_files.h"
#include "platform/printer.h"

namespace sw7240 {

namespace {

// A device that takes no data for this long has timed out.
constexpr int kDeviceTimeoutMs = 10000;

class FilePrinter final : public Printer {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}
  ~FilePrinter() override { Close(); }

  int Begin() override {
    Close();
    // Under /dev a missing node is an absent printer, never a new file.
    const bool underDev = path_.rfind("/dev/", 0) == 0;
    const int flags =
        O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (underDev ? 0 : O_CREAT);
    do {
      fd_ = ::open(path_.c_str(), flags, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) return ErrorOf(errno == ENOENT && underDev ? ENODEV : errno);
    struct stat st {};
    device_ = ::fstat(fd_, &st) == 0 && S_ISCHR(st.st_mode);
    return 0;
  }

  int WriteLine(std::string_view line) override {
    if (fd_ < 0) return 68;
    const std::string bytes = PrinterLineBytes(line);
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n >= 0) {
        done += static_cast<size_t>(n);
        continue;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return ErrorOf(errno);
      pollfd p{fd_, POLLOUT, 0};
      int ready;
      do {
        ready = ::poll(&p, 1, kDeviceTimeoutMs);
      } while (ready < 0 && errno == EINTR);
      if (ready == 0) return 24;
      if (ready < 0) return ErrorOf(errno);
    }
    return 0;
  }

  int End(bool) override { return Close(); }

 private:
  int Close() {
    if (fd_ < 0) return 0;
    const int result = ::close(fd_) == 0 || errno == EINTR ? 0 : ErrorOf(errno);
    fd_ = -1;
    return result;
  }

  // Printer devices report their state through errno: paper out as ENOSPC, off line or
  // faulty as EIO. Everything else is a file error.
  int ErrorOf(int error) const {
    if (device_) {
      switch (error) {
        case ENOSPC:
          return 27;
        case EIO:
          return 25;
        case EBUSY:
          return 68;
        default:
          break;
      }
    }
    if (error == ETIMEDOUT) return 24;
    return ErrorNumber(error, device_ ? ErrorKind::kDevice : ErrorKind::kFile, true);
  }

  std::string path_;
  int fd_ = -1;
  bool device_ = false;
};

}  // namespace

std::unique_ptr<Printer> MakeFilePrinter(std::string path) {
  return std::make_unique<FilePrinter>(std::move(path));
}

}  // namespace sw7240
