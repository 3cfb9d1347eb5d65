// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program driven by long random key streams: every screen, menu, the file dialog
// over a temp folder, Print, Dos and Clone In/Out against the simulated radio. After every
// key the screen, the menu path and the protected memory records must still be sound, and
// the program must come back to read the next key.
//
// SW7240_MONKEY_KEYS sets the keys per seed (default a short run), SW7240_MONKEY_SEEDS the
// number of seeds and SW7240_MONKEY_FIRST_SEED the first one, for long runs by hand.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "app/dispatcher.h"
#include "app/startup.h"
#include "base/definition_data.h"
#include "base/keys.h"
#include "comm/clone_transfer.h"
#include "comm/simulated_line.h"
#include "core/status.h"
#include "files/clone_file.h"
#include "files/dos_services.h"
#include "menu/key_script.h"
#include "sim/radio_simulator.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace sw7240 {
namespace {

using test::TempDir;

// The key stream ran out: the scripted end of a run.
struct StreamEnded {};

// A fault found after a key; carries the text for the failure message.
struct Broken {
  std::string what;
};

long EnvNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return fallback;
  return std::strtol(v, nullptr, 10);
}

std::string Printable(const std::string& key) {
  std::string out;
  for (unsigned char c : key) {
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

// Keys weighted towards the ones the program acts on.
class KeyStream {
 public:
  KeyStream(uint32_t seed, long count) : rng_(seed), left_(count) {}

  bool Empty() const { return left_ <= 0; }
  // In a table and the file dialog Esc is rarer, so that the cursor goes far and files get
  // chosen.
  void SetCalm(bool calm) { calm_ = calm; }
  long Left() const { return left_; }

  std::string Next() {
    --left_;
    if (burstLeft_ > 0) {
      --burstLeft_;
      return burst_;
    }
    const int pick = Roll(100);
    if (pick < 14 && (!calm_ || Roll(5) == 0)) return std::string(KeyEsc);
    if (pick < 24) return std::string(KeyEnter);
    if (pick < 44) {
      static const std::string_view moves[] = {KeyUp,    KeyDown,  KeyLeft,   KeyRight,
                                               KeyCtrlE, KeyCtrlX, KeyCtrlS,  KeyCtrlD,
                                               KeyHome,  KeyEnd,   KeyPageUp, KeyPageDown};
      // Now and then a run of one move, so that the far rows and columns are reached.
      std::string move(moves[Roll(std::size(moves))]);
      if (Roll(6) == 0) {
        burst_ = move;
        burstLeft_ = 2 + Roll(20);
      }
      return move;
    }
    if (pick < 50) return std::string(KeySpace);
    if (pick < 54) return std::string(KeyBackspace);
    if (pick < 58) return std::string(pick < 56 ? KeyInsert : KeyDelete);
    if (pick < 74) {
      // Hot keys of the menus, in both cases; Q (Quit) is rarer so that runs go deep.
      static const char hot[] = "FMCPLSDIUNTAWORfmcplsdiunt";
      if (Roll(40) == 0) return "Q";
      return std::string(1, hot[Roll(sizeof hot - 1)]);
    }
    if (pick < 84) {
      static const char entry[] = "0123456789.:-+ OFofxX";
      return std::string(1, entry[Roll(sizeof entry - 1)]);
    }
    if (pick < 88) return FunctionKey(1 + Roll(10));
    if (pick < 92) {
      // Any extended key.
      return std::string(1, '\0') + static_cast<char>(Roll(256));
    }
    if (pick < 93 && Roll(8) == 0) return std::string(KeyCtrlC);
    // Any byte but Ctrl+C, which ends the program.
    char c;
    do {
      c = static_cast<char>(Roll(256));
    } while (c == '\x03');
    return std::string(1, c);
  }

  int Roll(size_t n) { return static_cast<int>(rng_() % n); }

 private:
  std::mt19937 rng_;
  long left_;
  bool calm_ = false;
  std::string burst_;
  int burstLeft_ = 0;
};

// A terminal whose keys come from the stream. Before every key it checks what the program
// shows; while the program polls (a transfer, the discarding of typed-ahead keys) a key
// comes now and then, and a poll that never ends in a key read counts as a spin.
class MonkeyTerminal final : public Terminal {
 public:
  MonkeyTerminal(KeyStream& keys, bool color, std::function<void()> check)
      : keys_(keys), check_(std::move(check)), color_(color) {}

  void Present(const VirtualScreen&) override { Count(); }
  std::optional<std::string> ReadKey(int timeoutMs) override {
    if (timeoutMs >= 0) {
      Count();
      if (keys_.Empty() || keys_.Roll(64) != 0) return std::nullopt;
      return Take();
    }
    check_();
    callsSinceKey_ = 0;
    if (keys_.Empty()) throw StreamEnded{};
    return Take();
  }
  bool SupportsColor() const override { return color_; }

  std::vector<std::string> recent;  // the last keys, for the failure message
  long keysTaken = 0;

 private:
  std::string Take() {
    std::string k = keys_.Next();
    ++keysTaken;
    recent.push_back(k);
    if (recent.size() > 60) recent.erase(recent.begin());
    return k;
  }
  void Count() {
    // A single key never needs this many screen or key polls.
    if (++callsSinceKey_ > 2'000'000) throw Broken{"no key read for 2000000 terminal calls"};
  }

  KeyStream& keys_;
  std::function<void()> check_;
  bool color_;
  long callsSinceKey_ = 0;
};

// The clock of the program, counting readings between keys; the simulated line shares it.
class CountingClock final : public Clock {
 public:
  explicit CountingClock(test::FakeClock& inner) : inner_(inner) {}
  double TimeOfDaySeconds() override {
    Count();
    return inner_.TimeOfDaySeconds();
  }
  int64_t MonotonicMilliseconds() override {
    Count();
    return inner_.MonotonicMilliseconds();
  }
  void SleepMilliseconds(int64_t ms) override {
    Count();
    inner_.SleepMilliseconds(ms);
  }
  int64_t UnixSeconds() override { return inner_.UnixSeconds(); }
  void KeyRead() { readings_ = 0; }

 private:
  void Count() {
    if (++readings_ > 50'000'000) throw Broken{"no key read for 50000000 clock readings"};
  }
  test::FakeClock& inner_;
  long readings_ = 0;
};

MemoryImage MappedImage() {
  MemoryImage image;
  DefinitionReader map(DefinitionTableText("memory_map"));
  ReadMemoryMap(map, image);
  return image;
}

constexpr int kProtected[3] = {0x006, 0x00A, 0x12C};

bool RecordValid(const MemoryImage& image, int first) {
  int sum = 0;
  for (int a = first; a < first + 4; ++a) sum += image.ReadByte(a);
  return sum % 256 == 255;
}

// An image of varied bytes whose protected records are sound.
MemoryImage SoundImage(uint32_t seed) {
  MemoryImage image = MappedImage();
  std::mt19937 rng(seed);
  for (int i = 0; i < image.Size(); ++i) {
    image.WriteByte(image.ImageBase() + 1 + i, static_cast<int>(rng() % 256));
  }
  for (int first : kProtected) {
    int sum = 0;
    for (int a = first; a < first + 3; ++a) sum += image.ReadByte(a);
    image.WriteByte(first + 3, (255 - sum % 256 + 256) % 256);
  }
  return image;
}

// Aborts the process when no key was read for a long time: a hang with no platform call.
class Watchdog {
 public:
  explicit Watchdog(const std::atomic<long>& progress, std::string& where)
      : progress_(progress), where_(where), thread_([this] { Watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  void Watch() {
    long last = -1;
    int still = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return done_; })) {
      const long now = progress_.load();
      still = now == last ? still + 1 : 0;
      last = now;
      if (still >= 120) {
        std::fprintf(stderr, "monkey: no key read for two minutes (%s)\n", where_.c_str());
        std::abort();
      }
    }
  }
  const std::atomic<long>& progress_;
  std::string& where_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

// One seed: program sessions one after another until the stream has no keys left.
class MonkeyRun {
 public:
  MonkeyRun(uint32_t seed, long keys) : seed_(seed), keys_(seed, keys) {
    tmp_.MakeDir("a/sub/deeper");
    tmp_.MakeDir("d");
    tmp_.Write("a/junk.qlx", "not a clone file at all\r\n");
    tmp_.Write("a/empty.qlx", "");
    tmp_.Write("a/sub/half.qlx", std::string(600, 'F'));
    tmp_.Write("a/averyveryverylongfilename_radio.qlx", "");
    tmp_.Write("d/notes.txt", "text");
    // Names that are no regular file, and files that are no clone file.
    mkfifo((tmp_ / "a/fifo.qlx").c_str(), 0600);
    std::filesystem::create_symlink("loop.qlx", tmp_ / "a/loop.qlx");
    std::filesystem::create_symlink("nowhere/at/all.qlx", tmp_ / "a/dangling.qlx");
    tmp_.MakeDir("a/folder.qlx");
    tmp_.Write("a/sub/long.qlx", "14280001\r\n" + std::string(200000, '0'));
  }

  // H0.QLX to H9.QLX: the valid BOAT.QLX cut, spliced and with bytes changed.
  void WriteHostileFiles(const std::string& valid) {
    std::mt19937 rng(seed_ * 7919u);
    for (int i = 0; i < 10; ++i) {
      std::string text = valid;
      switch (rng() % 5) {
        case 0:
          text.resize(rng() % text.size());
          break;
        case 1:
          for (int n = 0; n < 5; ++n) text[rng() % text.size()] = static_cast<char>(rng() % 256);
          break;
        case 2:
          text.insert(rng() % text.size(), valid.substr(rng() % valid.size()));
          break;
        case 3:
          for (char& c : text) {
            if (rng() % 50 == 0) c = "\r\n\x1A\0 G,;"[rng() % 9];
          }
          break;
        default:
          text.clear();
          for (int n = 0; n < 2000; ++n) text.push_back(static_cast<char>(rng() % 256));
      }
      tmp_.Write("a/H" + std::to_string(i) + ".QLX", text);
    }
  }

  // Runs the stream; returns the fault found, or "".
  std::string Run() {
    std::string fault;
    while (!keys_.Empty() && fault.empty()) {
      ++sessions_;
      fault = Session();
    }
    return fault;
  }
  long sessions() const { return sessions_; }
  long keysTaken() const { return keysTaken_; }

 private:
  std::string Session() {
    test::FakeClock lineClock;
    CountingClock clock(lineClock);
    // The radio holds a sound image, or (now and then) one with faults of its line.
    RadioFaults faults;
    switch (keys_.Roll(8)) {
      case 0:
        faults.noEcho = true;
        break;
      case 1:
        faults.badChecksumBlock = 1 + keys_.Roll(8);
        break;
      case 2:
        faults.hangUpAfterBlock = 1 + keys_.Roll(8);
        break;
      case 3:
        faults.garbageBetweenFrames = true;
        break;
      default:
        break;
    }
    RadioSimulator radio(SoundImage(seed_ + static_cast<uint32_t>(sessions_)), faults);
    test::SimulatedPorts ports(radio, lineClock);
    if (keys_.Roll(10) == 0) ports.openError = 57;
    test::FakePrinter printer;
    if (keys_.Roll(4) == 0) printer.FailAt(keys_.Roll(30), 68);
    test::FakeCommandShell shell;
    // The shell removes a folder now and then, as a user might.
    shell.during = [this] {
      if (keys_.Roll(3) == 0) {
        std::error_code ec;
        std::filesystem::remove_all(tmp_ / "a/sub/deeper", ec);
      } else {
        tmp_.MakeDir("a/sub/deeper");
      }
    };

    ProgramState* current = nullptr;
    bool replaced = true;  // the last key may have put a whole new image in place
    std::array<bool, 3> validBefore{};
    Bytes lastImage;
    std::string fault;
    auto check = [&] {
      clock.KeyRead();
      progress_.fetch_add(1);
      ProgramState& s = *current;
      const std::string problem = Invariants(s, replaced, validBefore);
      if (!replaced && s.image.Raw() != lastImage) {
        ++visited_["(edits)"];
        for (size_t i = 0; i < 3; ++i) {
          const size_t at = static_cast<size_t>(kProtected[i] - s.image.ImageBase() - 1);
          if (lastImage.size() == s.image.Raw().size() &&
              lastImage.compare(at, 4, s.image.Raw(), at, 4) != 0) {
            ++visited_["(edits of record " + std::to_string(i) + ")"];
          }
        }
      }
      lastImage = s.image.Raw();
      replaced = false;
      ++visited_[s.menuPath];
      keys_.SetCalm(s.menuPath.size() == 2 || LastPathCode(s.menuPath) == 11 ||
                    LastPathCode(s.menuPath) == 12);
      for (size_t i = 0; i < 3; ++i) validBefore[i] = RecordValid(s.image, kProtected[i]);
      if (!problem.empty()) throw Broken{problem};
    };
    // Now and then a terminal without bright backgrounds: the monochrome frames and colours.
    MonkeyTerminal terminal(keys_, keys_.Roll(4) != 0, check);

    Platform platform;
    platform.terminal = &terminal;
    platform.clock = &clock;
    platform.serial = &ports;
    platform.printer = &printer;
    platform.shell = &shell;
    DosFiles files("A=" + (tmp_ / "a") + ";D=" + (tmp_ / "d"), tmp_ / "a");
    platform.files = &files;
    ProgramState state(platform);
    current = &state;

    DispatchActions actions = ProgramActions();
    const auto load = actions.loadFile;
    actions.loadFile = [&](ProgramState& s, const std::string& name) {
      replaced = true;
      ++visited_["(load)"];
      return load(s, name);
    };
    const auto transfer = actions.cloneTransfer;
    actions.cloneTransfer = [&](ProgramState& s, CloneMode mode) {
      replaced = true;
      ++visited_[mode == CloneMode::kIn ? "(clone in)" : "(clone out)"];
      const int result = transfer(s, mode);
      if (result == 0) ++visited_["(clone done)"];
      return result;
    };

    static const char* const starts[] = {
        "",   "BOAT", "JUNK", "SUB\\HALF.QLX", "/USA",   "A:NONE.QLX", "H1",
        "H2", "H3",   "FIFO", "LOOP",          "FOLDER", "DANGLING",   "SUB\\LONG"};
    const std::string commandLine = starts[keys_.Roll(std::size(starts))];
    where_ = "seed " + std::to_string(seed_) + " session " + std::to_string(sessions_);
    const long before = terminal.keysTaken;
    try {
      StartUp(state, commandLine);
      for (;;) DispatchStep(state, actions);
    } catch (const EndProgram&) {
    } catch (const StreamEnded&) {
    } catch (const test::ScriptEnded&) {
      fault = "the fake's script ended";
    } catch (const Broken& b) {
      fault = b.what;
    } catch (const std::exception& e) {
      fault = std::string("exception: ") + e.what();
    } catch (...) {
      fault = "unknown exception";
    }
    keysTaken_ += terminal.keysTaken - before;
    visited_["(prints)"] += printer.jobs;
    visited_["(shell)"] += static_cast<long>(shell.directories.size());
    if (!fault.empty()) {
      fault += "\n  " + where_ + " command line \"" + commandLine + "\", after key " +
               std::to_string(terminal.keysTaken) + ", path \"" + state.menuPath +
               "\"\n  last keys:";
      for (const std::string& k : terminal.recent) fault += " " + Printable(k);
    }
    return fault;
  }

  static std::string Invariants(const ProgramState& s, bool replaced,
                                const std::array<bool, 3>& validBefore) {
    const std::string row25 = s.screen.RowText(25, 59, 78);
    if (row25 != kProductString) return "row 25 columns 59-78 read \"" + row25 + "\"";
    for (int c = 79; c <= 80; ++c) {
      const Cell& cell = s.screen.CellAt(25, c);
      if (cell.ch != ' ' || cell.fg != 7 || cell.bg != 0 || cell.blink) {
        return "row 25 column " + std::to_string(c) + " was written";
      }
    }
    const std::string& path = s.menuPath;
    if (path.size() < 2 || path.size() % 2 != 0) return "menu path \"" + path + "\" of odd length";
    for (char c : path) {
      if (c < '0' || c > '9') return "menu path \"" + path + "\" not digits";
    }
    const int screen = PathCode(path, 0);
    if (screen < 61 || screen > 69) return "menu path \"" + path + "\" starts outside 61-69";
    if (!replaced) {
      for (size_t i = 0; i < 3; ++i) {
        if (validBefore[i] && !RecordValid(s.image, kProtected[i])) {
          char buf[80];
          std::snprintf(buf, sizeof buf, "record at 0x%03X lost its check byte", kProtected[i]);
          return buf;
        }
      }
    }
    return "";
  }

 public:
  // The valid clone file BOAT.QLX in drive A, written by the program's own writer.
  void WriteBoat() {
    test::Harness h;
    h.UseFiles("A=" + (tmp_ / "a"), tmp_ / "a");
    h.state.image = SoundImage(seed_);
    ASSERT_EQ(
        WriteCloneFile(h.state.files(), nullptr, "A:\\BOAT.QLX", "14280001", h.state.image).error,
        0);
    WriteHostileFiles(tmp_.Read("a/BOAT.QLX"));
  }
  std::atomic<long> progress_{0};
  std::string where_;

 private:
  uint32_t seed_;
  TempDir tmp_;
  KeyStream keys_;
  long sessions_ = 0;
  long keysTaken_ = 0;

 public:
  std::map<std::string, long> visited_;  // keys read at each menu path
};

TEST(MonkeyTest, RandomKeysNeverBreakTheProgram) {
  const long keys = EnvNumber("SW7240_MONKEY_KEYS", 5000);
  const long seeds = EnvNumber("SW7240_MONKEY_SEEDS", 4);
  const long first = EnvNumber("SW7240_MONKEY_FIRST_SEED", 1);
  for (long seed = first; seed < first + seeds; ++seed) {
    MonkeyRun run(static_cast<uint32_t>(seed), keys);
    run.WriteBoat();
    std::string fault;
    {
      Watchdog dog(run.progress_, run.where_);
      fault = run.Run();
    }
    EXPECT_EQ(fault, "") << "seed " << seed;
    if (!fault.empty()) break;
    if (std::getenv("SW7240_MONKEY_KEYS") != nullptr) {
      std::fprintf(stderr, "seed %ld: %ld keys, %ld sessions\n", seed, run.keysTaken(),
                   run.sessions());
      if (std::getenv("SW7240_MONKEY_PATHS") != nullptr) {
        for (const auto& [path, n] : run.visited_)
          std::fprintf(stderr, "  %-12s %ld\n", path.c_str(), n);
      }
    }
  }
}

}  // namespace
}  // namespace sw7240
