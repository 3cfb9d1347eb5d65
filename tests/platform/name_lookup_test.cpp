// SPDX-License-Identifier: GPL-3.0-or-later
// Name lookups with a resolver of the test's own, which answers only when the test lets it.
#include "platform/name_lookup.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>

namespace sw7240 {
namespace {

// What the held resolver does once let go: answer 127.0.0.1, or fail with `code`.
std::mutex heldMutex;
std::condition_variable heldChanged;
bool heldReleased = false;
int heldCode = 0;

int HeldResolve(const char*, const char* service, const addrinfo*, addrinfo** result) {
  std::unique_lock<std::mutex> lock(heldMutex);
  heldChanged.wait(lock, [] { return heldReleased; });
  if (heldCode != 0) return heldCode;
  addrinfo numeric{};
  numeric.ai_family = AF_INET;
  numeric.ai_socktype = SOCK_STREAM;
  numeric.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  return getaddrinfo("127.0.0.1", service, &numeric, result);
}

void Hold(int code) {
  const std::lock_guard<std::mutex> lock(heldMutex);
  heldReleased = false;
  heldCode = code;
}

void Release() {
  {
    const std::lock_guard<std::mutex> lock(heldMutex);
    heldReleased = true;
  }
  heldChanged.notify_all();
}

bool Readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) == 1 && (p.revents & POLLIN) != 0;
}

int PortOf(const addrinfo* a) {
  if (a->ai_family == AF_INET6)
    return ntohs(reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_port);
}

int NeverCalled(const char* host, const char*, const addrinfo*, addrinfo**) {
  ADD_FAILURE() << "the resolver was asked for " << host;
  return EAI_FAIL;
}

TEST(NameLookupTest, AnAddressIsTakenAtOnceWithoutTheResolver) {
  const struct {
    const char* host;
    int family;
  } cases[] = {{"127.0.0.1", AF_INET}, {"192.0.2.7", AF_INET}, {"::1", AF_INET6}};
  for (const auto& c : cases) {
    const NameLookup lookup(c.host, 631, NeverCalled);
    ASSERT_TRUE(lookup.Done()) << c.host;
    EXPECT_EQ(lookup.Descriptor(), -1);
    EXPECT_EQ(lookup.Error(), 0);
    ASSERT_NE(lookup.Addresses(), nullptr);
    EXPECT_EQ(lookup.Addresses()->ai_family, c.family);
    EXPECT_EQ(PortOf(lookup.Addresses()), 631);
  }
}

// The caller goes on while the name server is slow, and its descriptor tells when the
// answer has come.
TEST(NameLookupTest, ANameIsLookedUpAsideAndItsEndTold) {
  Hold(0);
  const NameLookup lookup("printhost.test", 8631, HeldResolve);
  EXPECT_FALSE(lookup.Done());
  ASSERT_GE(lookup.Descriptor(), 0);
  EXPECT_FALSE(Readable(lookup.Descriptor(), 50));
  const int descriptor = lookup.Descriptor();
  Release();
  ASSERT_TRUE(Readable(descriptor, 5000));
  ASSERT_TRUE(lookup.Done());
  EXPECT_EQ(lookup.Error(), 0);
  ASSERT_NE(lookup.Addresses(), nullptr);
  EXPECT_EQ(PortOf(lookup.Addresses()), 8631);
}

TEST(NameLookupTest, AFailedLookupSaysWhy) {
  const struct {
    int code;
    std::string reason;
  } cases[] = {{EAI_NONAME, "name not found"},
               {EAI_AGAIN, "name not found"},  // no name server could be reached
               {EAI_MEMORY, gai_strerror(EAI_MEMORY)}};
  for (const auto& c : cases) {
    Hold(c.code);
    const NameLookup lookup("printhost.test", 631, HeldResolve);
    const int descriptor = lookup.Descriptor();
    Release();
    ASSERT_TRUE(Readable(descriptor, 5000)) << c.reason;
    ASSERT_TRUE(lookup.Done());
    EXPECT_EQ(lookup.Error(), 68);
    EXPECT_EQ(lookup.Reason(), c.reason);
    EXPECT_EQ(lookup.Addresses(), nullptr);
  }
}

// A lookup dropped while its name server is still silent: the lookup ends on its own later,
// its answer freed (the sanitizers of the checked build see a use after free or a leak).
TEST(NameLookupTest, ALookupGivenUpFinishesOnItsOwn) {
  Hold(0);
  int descriptor = -1;
  {
    const NameLookup lookup("printhost.test", 631, HeldResolve);
    descriptor = dup(lookup.Descriptor());
    ASSERT_GE(descriptor, 0);
  }
  Release();
  EXPECT_TRUE(Readable(descriptor, 5000));
  close(descriptor);
}

}  // namespace
}  // namespace sw7240
