// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/serial_diagnosis.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/network_line.h"

namespace sw7240 {

namespace {

namespace fs = std::filesystem;

// The device names that serial drivers give their ports, for the list of other devices.
constexpr const char* kSerialPrefixes[] = {"ttyUSB", "ttyACM", "ttyS", "ttyAMA", "rfcomm"};

// A file that is missing or cannot be read gives an empty string, which callers treat as "no such
// fact". The trimming matters because the results are joined into one line of text and compared,
// as with the port type "0".
std::string FirstLine(const fs::path& p) {
  std::ifstream in(p);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
    line.pop_back();
  }
  return line;
}

using Holder = SerialHolder;
using Device = SerialDeviceFacts;

// Gathers the facts of one device at a time. Inspect is the entry: it settles whether the path
// names a device, then lets the private steps fill in the same SerialDeviceFacts. Paths go through
// Under, while the facts keep the names as seen from "/", so the report reads the same over a
// test's tree.
class Inspector {
 public:
  // Keeps a reference, so the surroundings must outlive the inspector.
  explicit Inspector(const SerialSurroundings& where) : w_(where) {}

  // relative_path drops the leading slash; joining an absolute path would replace the root instead
  // of extending it. With root "/tmp/t", "/dev/ttyS0" becomes "/tmp/t/dev/ttyS0"; with root "/" it
  // stays as it was.
  fs::path Under(const std::string& absolute) const {
    return fs::path(w_.root) / fs::path(absolute).relative_path();
  }

  // Follows links, so a link whose target is gone counts as absent, and so does a path whose
  // lookup fails.
  bool Exists(const std::string& path) const {
    std::error_code e;
    return fs::exists(Under(path), e);
  }

  // The order of the steps matters: Describe sets pseudo and noHardware, and Access sets mayOpen,
  // before Holders and the low-latency question read them. The early returns leave mayOpen false,
  // so a missing path or a folder is never usable.
  Device Inspect(const std::string& path) const {
    Device d;
    d.path = path;
    std::error_code e;
    const fs::path real = Under(path);
    // A path through /dev/serial/by-id or another link names the device it points to.
    fs::path resolved = real;
    if (fs::is_symlink(real, e)) resolved = fs::canonical(real, e);
    d.name = resolved.filename().string();
    struct stat st {};
    // stat follows links, so a by-id link is judged by the device node behind it.
    if (::stat(real.c_str(), &st) != 0) return d;
    d.present = true;
    if (!S_ISCHR(st.st_mode) && !(w_.filesAreDevices && S_ISREG(st.st_mode))) {
      d.notDevice = S_ISDIR(st.st_mode) ? "a folder, not a device" : "not a device";
      return d;
    }
    Describe(d);
    Access(d, st);
    Holders(d);
    // The real probe opens the device and may briefly change its driver settings, so it is asked
    // only where there is hardware and this user has the rights.
    if (w_.lowLatency && !d.pseudo && !d.noHardware && d.mayOpen) d.lowLatency = LowLatency(d);
    return d;
  }

  // Every serial device under /dev that has hardware behind it; `problem` says why the list
  // may lack some (a listing that failed).
  std::vector<std::string> SerialDevices(std::string& problem) const {
    std::vector<std::string> paths;
    std::error_code e;
    fs::directory_iterator entries(Under("/dev"), e);
    for (; !e && entries != fs::directory_iterator(); entries.increment(e)) {
      const fs::directory_entry& entry = *entries;
      const std::string name = entry.path().filename().string();
      for (const char* prefix : kSerialPrefixes) {
        // The name must go on after the prefix: "ttyS0" is taken, a bare "ttyS" is not, and
        // neither is the console "tty1".
        if (name.rfind(prefix, 0) == 0 && name.size() > std::string(prefix).size()) {
          paths.push_back("/dev/" + name);
          break;
        }
      }
    }
    // A folder that is not there holds nothing; one that cannot be read may hold anything.
    if (e && e != std::errc::no_such_file_or_directory) {
      problem = "cannot list " + Under("/dev").string() + ": " + e.message();
    }
    // Directory order is unspecified; sorting keeps the report stable. The order is by text, so
    // ttyUSB10 comes before ttyUSB2.
    std::sort(paths.begin(), paths.end());
    return paths;
  }

 private:
  // Works from sysfs: the device link of the tty class entry leads to the hardware's folder, and
  // the folders above it tell a USB adapter from a built-in port. Without that link the port is
  // taken as pseudo, which later makes Usable accept other holders.
  void Describe(Device& d) const {
    const fs::path tty = Under("/sys/class/tty") / d.name;
    std::error_code e;
    const fs::path device = fs::canonical(tty / "device", e);
    if (e) {
      d.kind = "no driver information (a pseudo-terminal or a virtual port)";
      d.pseudo = true;
      return;
    }
    // A failed read of the link leaves driver empty, which the texts below show as "unknown".
    const std::string driver = fs::read_symlink(device / "driver", e).filename().string();
    // A USB adapter: the USB device is the first folder up that has a vendor number.
    const std::string sys = Under("/sys").string();
    // The tty's own folder lies below the USB device that carries the ids, so the walk goes
    // upwards. It stops on leaving /sys, and the test against parent_path ends it at the top,
    // where a path is its own parent.
    for (fs::path up = device; up.string().rfind(sys, 0) == 0 && up != up.parent_path();
         up = up.parent_path()) {
      if (fs::exists(up / "idVendor", e)) {
        d.kind = "USB serial adapter, driver " + (driver.empty() ? "unknown" : driver) + ", USB " +
                 FirstLine(up / "idVendor") + ":" + FirstLine(up / "idProduct");
        for (const char* about : {"manufacturer", "product"}) {
          if (const std::string text = FirstLine(up / about); !text.empty()) d.kind += " " + text;
        }
        break;
      }
    }
    // Still empty means the walk met no idVendor, so the port is not on USB.
    if (d.kind.empty()) {
      d.kind = "built-in serial port, driver " + (driver.empty() ? "unknown" : driver);
      // The 8250 driver registers ports that it finds no UART at as type 0.
      if (FirstLine(tty / "type") == "0") d.noHardware = true;
    }
    for (const fs::directory_entry& link : fs::directory_iterator(Under("/dev/serial/by-id"), e)) {
      // Compares resolved names: a link that leads to .../ttyUSB0 matches d.name "ttyUSB0". A link
      // that cannot be resolved gives an empty name and matches nothing.
      if (fs::canonical(link.path(), e).filename() == d.name) {
        d.stableName = "/dev/serial/by-id/" + link.path().filename().string();
      }
    }
  }

  // Decides from the mode bits without opening the device. Read and write must both be granted by
  // the same class: mode 0660 with group 20 lets in a user who has 20 among the groups, while 0640
  // does not. uid 0 passes whatever the mode.
  void Access(Device& d, const struct stat& st) const {
    const bool member = std::find(w_.groups.begin(), w_.groups.end(), st.st_gid) != w_.groups.end();
    const mode_t rw = S_IRUSR | S_IWUSR;
    if (w_.uid == 0 || (st.st_uid == w_.uid && (st.st_mode & rw) == rw) ||
        (member && (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP)) ||
        (st.st_mode & (S_IROTH | S_IWOTH)) == (S_IROTH | S_IWOTH)) {
      d.mayOpen = true;
      return;
    }
    const std::string group = w_.groupName ? w_.groupName(st.st_gid) : std::string();
    // Joining a group is advised only when that would help: the group has both rights, the user
    // lacks it, its name is known, and it is not group 0, root's own.
    if ((st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP) && !member && !group.empty() &&
        st.st_gid != 0) {
      d.denied = "only the group " + group + " may open it, and you are not in it now; join it:\n" +
                 "      sudo usermod -aG " + group + " $USER\n" +
                 "    then log out and in again (a new terminal is not enough)";
    } else {
      d.denied = "only root may open it";
    }
  }

  std::string LowLatency(const Device& d) const {
    const LowLatencyProbe probe = w_.lowLatency(Under(d.path).string());
    switch (probe.answer) {
      case LowLatencyProbe::kTakes:
        return "yes, the driver takes it (on for each transfer, then put back)";
      case LowLatencyProbe::kAlreadyOn:
        return "yes, on already";
      case LowLatencyProbe::kRefuses:
        return "no, " + probe.detail + "; received bytes wait for the adapter's latency timer";
      // Leaves the switch for the last return, which then gives the probe's reason.
      case LowLatencyProbe::kUnknown:
        break;
    }
    return "not known: " + probe.detail;
  }

  // strtol skips leading blanks and stops at the first other character, so a lock file holding "
  // 1234\n" gives 1234. Entries of /proc such as "self" have no digits at the start and give
  // nullopt; zero and negative numbers do too.
  static std::optional<pid_t> PidOf(const std::string& text) {
    char* end = nullptr;
    const long pid = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || pid <= 0) return std::nullopt;
    return static_cast<pid_t>(pid);
  }

  // A process that ended in the meantime gives an empty name, which HolderText leaves out.
  std::string ProcessName(pid_t pid) const {
    return FirstLine(Under("/proc") / std::to_string(pid) / "comm");
  }

  // Looks in two places: the open descriptors of each process, then the lock files. The lock files
  // come second so that a process already found by its descriptor is not listed again.
  void Holders(Device& d) const {
    std::error_code e;
    const std::string target = "/dev/" + d.name;
    fs::directory_iterator processes(Under("/proc"), e);
    for (; !e && processes != fs::directory_iterator(); processes.increment(e)) {
      const fs::directory_entry& process = *processes;
      const std::optional<pid_t> pid = PidOf(process.path().filename().string());
      if (!pid || *pid == w_.self) continue;
      std::error_code fdError;
      for (const fs::directory_entry& fd : fs::directory_iterator(process.path() / "fd", fdError)) {
        std::error_code linkError;
        const std::string link = fs::read_symlink(fd.path(), linkError).string();
        // The link text in an fd folder is compared as it stands, with the kernel's name and with
        // the path the user gave.
        if (!linkError && (link == target || link == d.path)) {
          d.holders.push_back({*pid, ProcessName(*pid),
                               d.pseudo
                                   ? "has it open too, as the other end of a pseudo-terminal may"
                                   : "has it open"});
          // One entry for a process is enough, however many descriptors it has on the device.
          break;
        }
      }
    }
    if (e && e != std::errc::no_such_file_or_directory) {
      d.holdersUnknown = "cannot list " + Under("/proc").string() + ": " + e.message();
    }
    // UUCP-style lock files: the holder's pid in ASCII (or a binary int from old programs).
    for (const char* folder : {"/var/lock", "/run/lock"}) {
      const fs::path lock = Under(folder) / ("LCK.." + d.name);
      if (!fs::exists(lock, e)) continue;
      std::ifstream in(lock, std::ios::binary);
      std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::optional<pid_t> pid = PidOf(content);
      // Tried only when the text gave no pid. The bytes are copied into an int, since the string's
      // buffer need not be aligned for one.
      if (!pid && content.size() == sizeof(int)) {
        int binary = 0;
        std::copy(content.begin(), content.end(), reinterpret_cast<char*>(&binary));
        if (binary > 0) pid = binary;
      }
      const std::string file = std::string(folder) + "/LCK.." + d.name;
      if (!pid || *pid == w_.self) continue;
      // No folder in /proc means the process has ended. The final true marks the holder stale, so
      // Usable does not count it.
      if (!fs::exists(Under("/proc") / std::to_string(*pid), e)) {
        d.holders.push_back(
            {*pid, "", "stale lock file " + file + " of a program that is gone; remove it", true});
        continue;
      }
      const bool listed = std::any_of(d.holders.begin(), d.holders.end(),
                                      [&](const Holder& h) { return h.pid == *pid; });
      if (!listed) d.holders.push_back({*pid, ProcessName(*pid), "lock file " + file});
    }
  }

  const SerialSurroundings& w_;
};

// Gives, for example, "pid 1234 (cat): has it open", or "pid 1234: ..." when the name is not
// known.
std::string HolderText(const Holder& h) {
  std::string text = "pid " + std::to_string(h.pid);
  if (!h.name.empty()) text += " (" + h.name + ")";
  return text + ": " + h.how;
}

// Writes the facts of one device as indented lines. It stops after "present" when there is no
// device, because the later fields were never filled in.
void Describe(std::ostringstream& out, const Device& d, const char* indent) {
  if (!d.present) {
    out << indent << "present: no such device\n";
    return;
  }
  if (!d.notDevice.empty()) {
    out << indent << "present: " << d.notDevice << "\n";
    return;
  }
  out << indent << "present: yes, " << d.kind << "\n";
  if (d.noHardware) out << indent << "  but the driver found no serial port hardware there\n";
  if (!d.stableName.empty()) out << indent << "stable name: " << d.stableName << "\n";
  if (!d.lowLatency.empty()) out << indent << "low latency: " << d.lowLatency << "\n";
  out << indent << "access: " << (d.mayOpen ? "you may open it" : "denied: " + d.denied) << "\n";
  // The reason for an incomplete search is shown only when no holder was found; a known holder
  // already answers the question.
  if (d.holders.empty() && !d.holdersUnknown.empty()) {
    out << indent << "in use: not known (" << d.holdersUnknown << ")\n";
  } else if (d.holders.empty()) {
    out << indent << "in use: no\n";
  } else {
    for (const Holder& h : d.holders) out << indent << "in use: " << HolderText(h) << "\n";
  }
}

}  // namespace

// Stale locks keep nobody out, and a pseudo-terminal is expected to be open at its other end, so
// neither blocks use. With no holders all_of is true.
bool SerialDeviceFacts::Usable() const {
  return present && notDevice.empty() && !noHardware && mayOpen &&
         std::all_of(holders.begin(), holders.end(),
                     [this](const Holder& h) { return h.stale || pseudo; });
}

SerialSurroundings RealSerialSurroundings() {
  SerialSurroundings w;
  w.getenv = [](const char* name) -> const char* { return std::getenv(name); };
  w.uid = ::geteuid();
  // A size of 0 asks only for the number of groups; a failure gives -1, which max turns into an
  // empty list.
  const int count = ::getgroups(0, nullptr);
  w.groups.resize(static_cast<size_t>(std::max(count, 0)));
  if (count > 0) w.groups.resize(static_cast<size_t>(::getgroups(count, w.groups.data())));
  // getgroups need not include the effective group, so it is added; a duplicate does no harm to
  // the search in Access.
  w.groups.push_back(::getegid());
  w.groupName = [](gid_t gid) -> std::string {
    const group* g = ::getgrgid(gid);
    // A group without an entry is named by its number.
    return g != nullptr && g->gr_name != nullptr ? g->gr_name : std::to_string(gid);
  };
  w.self = ::getpid();
  w.lowLatency = ProbeLowLatency;
  w.answers = [](const PortName& name) {
    // The line belongs to this local result, so the connection ends when the lambda returns. 4800
    // baud is the speed that the report names for transfers.
    const LineOpen open = OpenNetworkLine(name, 4800, -1);
    return open.line ? std::string() : open.reason;
  };
  return w;
}

// Builds the text and the data side by side from the same facts: first COM1 to COM3, then the
// devices that none of them uses.
PortsReport DiagnoseSerialPorts(const SerialSurroundings& where) {
  const Inspector look(where);
  PortsReport report;
  std::ostringstream out;
  std::vector<std::string> shown;
  for (int port = 1; port <= 3; ++port) {
    const std::string variable = "SW7240_COM" + std::to_string(port);
    const char* set = where.getenv ? where.getenv(variable.c_str()) : nullptr;
    // Uses the same choice as the opening of a port, but with existence checked under the root.
    // The lookup is called without a test there, so an unset one is replaced by one that finds
    // nothing.
    const std::string path =
        SerialDevicePath(port, where.getenv ? where.getenv : EnvironmentLookup([](const char*) {
                           return static_cast<const char*>(nullptr);
                         }),
                         [&](const std::string& p) { return look.Exists(p); });
    // Repeats the default rule only to word the reason: COM1 goes with ttyUSB0, COM3 with ttyUSB2.
    // An empty variable counts as not set, as in SerialDevicePath.
    const std::string usb = "/dev/ttyUSB" + std::to_string(port - 1);
    std::string why;
    if (set != nullptr && *set != '\0') {
      why = "from " + variable;
    } else if (path == usb) {
      why = "the default: " + usb + " is there; " + variable + " is not set";
    } else {
      why = "the default: there is no " + usb + "; " + variable + " is not set";
    }
    out << "COM" << port << ": " << path << " (" << why << ")\n";
    // This reference is good only until the next emplace_back, which may move the elements.
    PortFacts& facts = report.ports.emplace_back();
    facts.port = port;
    facts.setting = path;
    facts.why = why;
    std::string problem;
    if (const std::optional<PortName> name = ParsePortName(path, problem); !name) {
      out << "  " << problem << "\n";
      facts.problem = problem;
    } else if (name->Network()) {
      out << "  network serial server: host " << name->HostText() << ", port " << name->port << ", "
          << (name->kind == PortName::kRfc2217
                  ? "Telnet with RFC 2217 com-port control (4800 baud 8N1 set for each transfer)"
                  : "raw TCP (the server's serial port must be set to 4800 baud 8N1)")
          << "\n";
      // Only an empty answer means success, so with no function to ask, "not asked" leaves the
      // port unusable.
      const std::string answer = where.answers ? where.answers(*name) : "not asked";
      out << "  answers: " << (answer.empty() ? "yes" : "no: " + answer) << "\n";
      facts.network = name;
      facts.answer = answer;
      facts.usable = answer.empty();
    } else {
      const Device d = look.Inspect(path);
      facts.device = d;
      facts.usable = d.Usable();
      // Both names are kept: a setting of /dev/serial/by-id/... that leads to ttyUSB0 must also
      // keep /dev/ttyUSB0 out of the other devices.
      shown.push_back(d.path);
      shown.push_back("/dev/" + d.name);
      Describe(out, d, "  ");
    }
    out << "  usable: " << (facts.usable ? "yes" : "no") << "\n";
    report.anyUsable = report.anyUsable || facts.usable;
  }
  std::ostringstream others;
  std::string unlisted;
  for (const std::string& path : look.SerialDevices(unlisted)) {
    if (std::find(shown.begin(), shown.end(), path) != shown.end()) continue;
    const Device d = look.Inspect(path);
    if (d.noHardware) continue;  // the kernel's placeholders for ports the machine lacks
    others << path << "\n";
    Describe(others, d, "  ");
    // The by-id name is preferred because ttyUSB numbers can change with the order of plugging in.
    others << "  to use it as COM1: SW7240_COM1=" << (d.stableName.empty() ? path : d.stableName)
           << " sw7240\n";
    report.others.push_back(d);
  }
  out << "\nOther serial devices:\n";
  // Written into others rather than out, so that a failed listing is not reported as "none".
  if (!unlisted.empty()) others << "  " << unlisted << "; some may be missing here\n";
  out << (others.str().empty() ? std::string("  none\n") : others.str());
  report.text = out.str();
  return report;
}

}  // namespace sw7240
