// SPDX-License-Identifier: GPL-3.0-or-later
// The printer as a file or device that every print is appended to.
//
// The descriptor is non-blocking: when the device takes no more (a printer that is busy, a
// FIFO whose reader does not read) the job sleeps in the PrinterWait on the descriptor and the
// keyboard, and a device that takes nothing for kPrinterTimeoutMs has timed out.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_files.h"
#include "platform/printer.h"

namespace sw7240 {

namespace {

class FilePrinter final : public Printer {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}

  PrintOutcome Print(const PrintJob& job, PrinterWait& wait) override {
    // Under /dev a missing node is an absent printer, never a new file.
    const bool underDev = path_.rfind("/dev/", 0) == 0;
    const int flags =
        O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (underDev ? 0 : O_CREAT);
    int fd;
    do {
      fd = ::open(path_.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return ErrorOf(errno == ENOENT && underDev ? ENODEV : errno, false);
    struct stat st {};
    const bool device = ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);

    int error = 0;
    int64_t deadline = wait.Now() + kPrinterTimeoutMs;
    for (size_t i = 0; i < job.lines.size() && error == 0; ++i) {
      const std::string bytes = PrinterLineBytes(job.lines[i]);
      size_t done = 0;
      while (done < bytes.size() && error == 0) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n >= 0) {
          done += static_cast<size_t>(n);
          deadline = wait.Now() + kPrinterTimeoutMs;  // the bound is on a device taking nothing
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
          if (wait.Now() >= deadline) {
            error = 24;
          } else if (!wait.Wait(fd, POLLOUT, deadline)) {
            ::close(fd);
            return 0;  // stopped: what was written stays written
          }
        } else if (errno != EINTR) {
          error = ErrorOf(errno, device);
        }
      }
    }
    if (::close(fd) != 0 && errno != EINTR && error == 0) error = ErrorOf(errno, device);
    return error;
  }

 private:
  // Printer devices report their state through errno: paper out as ENOSPC, off line or
  // faulty as EIO. Everything else is a file error.
  static int ErrorOf(int error, bool device) {
    if (device) {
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
    return ErrorNumber(error, device ? ErrorKind::kDevice : ErrorKind::kFile, true);
  }

  std::string path_;
};

}  // namespace

std::unique_ptr<Printer> MakeFilePrinter(std::string path) {
  return std::make_unique<FilePrinter>(std::move(path));
}

}  // namespace sw7240
