// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/name_lookup.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <system_error>
#include <thread>
#include <utility>

namespace sw7240 {

// Shared by the lookup and its thread: whichever lets go last frees it.
struct NameLookup::Answer {
  // Both pipe ends live as long as the answer, so a thread that finishes after its NameLookup is
  // gone still writes to an open pipe and not to a closed or reused descriptor.
  ~Answer() {
    if (addresses != nullptr) freeaddrinfo(addresses);
    for (const int fd : done) {
      if (fd >= 0) close(fd);
    }
  }
  void Finish(int errorNumber, std::string why) {
    error = errorNumber;
    reason = std::move(why);
    // Stored last and with release order: a caller that sees Done() true through the acquire load
    // also sees the error, reason and addresses. Nothing may be written to them after this.
    finished.store(true, std::memory_order_release);
  }
  // What getaddrinfo returned.
  void Settle(int status) {
    if (status == 0) return Finish(0, "");
    // After a failure the pointer's content cannot be relied on, and the destructor would free
    // whatever it held.
    addresses = nullptr;
    const bool notFound =
        status == EAI_NONAME || status == EAI_NODATA || status == EAI_FAIL || status == EAI_AGAIN;
    Finish(68, notFound ? "name not found" : gai_strerror(status));
  }

  int done[2] = {-1, -1};
  std::atomic<bool> finished{false};
  addrinfo* addresses = nullptr;
  int error = 0;
  std::string reason;
};

NameLookup::NameLookup(const std::string& host, int port, ResolveFunction resolve)
    : answer_(std::make_shared<Answer>()) {
  const std::string service = std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // An address needs no name server ([::1] with no other IPv6 address too).
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &answer_->addresses) == 0) {
    answer_->Settle(0);
    return;
  }
  answer_->addresses = nullptr;
  if (pipe2(answer_->done, O_CLOEXEC | O_NONBLOCK) != 0) {
    // Marks both ends as not open, so that the destructor closes nothing.
    answer_->done[0] = answer_->done[1] = -1;
    answer_->Finish(67, "out of descriptors");
    return;
  }
  // Replaces the numeric-only flags, so the resolver may now look names up, and asks only for
  // address families this machine has configured.
  hints.ai_flags = AI_ADDRCONFIG;
  try {
    // Everything is captured by value: the thread is detached and may outlive both the
    // constructor's arguments and the NameLookup itself.
    std::thread([answer = answer_, host, service, hints, resolve] {
      answer->Settle(resolve(host.c_str(), service.c_str(), &hints, &answer->addresses));
      // Written after Settle, so a caller woken by the pipe finds Done() already true.
      const char byte = 1;
      (void)!write(answer->done[1], &byte, 1);
    }).detach();
  } catch (const std::system_error&) {
    answer_->Finish(67, "no thread to look the name up");
  }
}

int NameLookup::Descriptor() const { return Done() ? -1 : answer_->done[0]; }

bool NameLookup::Done() const { return answer_->finished.load(std::memory_order_acquire); }

int NameLookup::Error() const { return answer_->error; }

const std::string& NameLookup::Reason() const { return answer_->reason; }

const addrinfo* NameLookup::Addresses() const { return answer_->addresses; }

}  // namespace sw7240
