// SPDX-License-Identifier: GPL-3.0-or-later
// Host names looked up without holding the program up. An address ("192.0.2.7", "::1") is
// taken at once; a name is looked up on a thread of its own, whose end the caller waits for on
// Descriptor() together with what else it watches (a stop, the keyboard) and its own
// deadline, so that a slow or silent name server neither holds a stop up nor outlasts the
// time given. A lookup given up finishes on its own and is dropped.
#pragma once

#include <netdb.h>

#include <memory>
#include <string>

namespace sw7240 {

// getaddrinfo(3) as a lookup calls it on its thread; tests give one of their own.
using ResolveFunction = int (*)(const char* host, const char* service, const addrinfo* hints,
                                addrinfo** result);

class NameLookup {
 public:
  // Starts looking `host` (an IPv6 address without brackets) up for TCP connections to `port`.
  NameLookup(const std::string& host, int port, ResolveFunction resolve = ::getaddrinfo);

  // Becomes readable once the answer has come; -1 when it came at once.
  int Descriptor() const;
  // Whether the answer has come, without waiting.
  bool Done() const;

  // Once done: 0 with the addresses in the resolver's order, or the error number with the
  // reason (68 for a name not found or a resolver that failed, 67 when no lookup could be
  // started).
  int Error() const;
  const std::string& Reason() const;
  const addrinfo* Addresses() const;

 private:
  struct Answer;
  std::shared_ptr<Answer> answer_;
};

}  // namespace sw7240
