# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program in a real terminal: tmux, 80 x 25, TERM=xterm-256color, UTF-8.

Each Pane runs the program as a job (job_shell.py), which records the terminal modes
(stty -g) before and after, and the exit status, in files of its own folder; the pane then
stays open so that the screen left behind can be read. One private tmux server serves all panes
of a test and goes away with it.
"""
import atexit
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

from optional import need_commands, skip, status


class TmuxServer:
    def __init__(self):
        need_commands({"tmux": "tmux"})
        self.folder = tempfile.mkdtemp(prefix="sw7240-e2e-")
        self.env = dict(os.environ)
        self.env.pop("TMUX", None)
        self.env["TMUX_TMPDIR"] = self.folder
        # What the program keeps goes here, not to the home folder; a pane's env may say else.
        self.state = os.path.join(self.folder, "state")
        self.env["SW7240_STATE"] = self.state
        self.socket = "sw7240-%d" % os.getpid()
        self.count = 0

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null"] + list(args),
                              env=self.env, capture_output=True, text=True, check=check)

    def start(self, binary, args=(), width=80, height=25, cwd=None, env=None):
        self.count += 1
        return Pane(self, "p%d" % self.count, binary, args, width, height, cwd, env or {})

    def close(self):
        self.tmux("kill-server", check=False)
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Pane:
    def __init__(self, server, name, binary, args, width, height, cwd, env):
        self.server = server
        self.name = name
        self.files = os.path.join(server.folder, name)
        os.mkdir(self.files)
        exports = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        exports.update(env)
        script = "".join("export %s=%s; " % (k, shlex.quote(v)) for k, v in exports.items())
        script += "ulimit -c 0; cd %s; " % shlex.quote(cwd or self.files)
        job_shell = os.path.join(os.path.dirname(os.path.abspath(__file__)), "job_shell.py")
        script += " ".join(shlex.quote(w) for w in [sys.executable, job_shell, self.files, binary]
                           + list(args))
        script += "; "
        script += "exec sleep 600"
        server.tmux("new-session", "-d", "-s", name, "-x", str(width), "-y", str(height),
                    "sh -c %s" % shlex.quote(script))
        self.shell_pid = int(self.display("#{pane_pid}"))

    def display(self, fmt):
        return self.server.tmux("display-message", "-p", "-t", self.name, fmt).stdout.strip()

    def rows(self):
        """The screen as text rows (trailing blanks removed)."""
        out = self.server.tmux("capture-pane", "-p", "-t", self.name).stdout
        rows = out.split("\n")
        return rows[:-1] if rows and rows[-1] == "" else rows

    def cells(self):
        """The screen as rows of (character, foreground, background, blink), the colours as
        DOS numbers (None: the terminal's own), trailing blanks removed."""
        out = self.server.tmux("capture-pane", "-p", "-e", "-t", self.name).stdout
        return parse_styled_screen(out)

    def keys(self, *keys):
        self.server.tmux("send-keys", "-t", self.name, *keys)

    def resize(self, width, height):
        self.server.tmux("resize-window", "-t", self.name, "-x", str(width), "-y", str(height))

    def program_pid(self, timeout=10.0):
        """The program's process id."""
        return read_pid(os.path.join(self.files, "pid"), timeout)

    def waiting_for_key(self):
        """Whether the program waits for a key (waiting_for_key); True when the process cannot
        be seen."""
        pid = self.program_pid(timeout=0)
        return pid is None or waiting_for_key(pid, unseen=True)

    def wait_for(self, predicate, what, timeout=30.0):
        """Polls until predicate(rows) holds, the screen stayed the same for a moment and the
        program waits for a key."""
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            rows = self.rows()
            if predicate(rows):
                if rows == last and self.waiting_for_key():
                    return rows
                last = rows
            else:
                last = None
            time.sleep(0.05)
        raise AssertionError("%s: timed out waiting for %s; the screen shows:\n%s" % (
            self.name, what, "\n".join(self.rows())))

    def settled(self, quiet=1.0, timeout=30.0):
        """The screen once it stayed the same for `quiet` seconds with the program waiting."""
        deadline = time.monotonic() + timeout
        last, since = None, time.monotonic()
        while time.monotonic() < deadline:
            rows = self.rows()
            if rows != last or not self.waiting_for_key():
                last, since = rows, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return rows
            time.sleep(0.05)
        return self.rows()

    def exit_status(self, timeout=30.0):
        """The program's exit status as the shell saw it (128 + n: killed by signal n)."""
        path = os.path.join(self.files, "status")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if os.path.exists(path):
                with open(path) as f:
                    return int(f.read().strip())
            time.sleep(0.02)
        return None

    def modes(self, which):
        with open(os.path.join(self.files, which)) as f:
            return f.read().strip()


def read_pid(path, timeout=10.0):
    """The process id written to the file at path, once it is there; None after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        if os.path.exists(path) and os.path.getsize(path) > 0:
            with open(path) as f:
                return int(f.read())
        if time.monotonic() >= deadline:
            return None
        time.sleep(0.02)


def waiting_for_key(pid, unseen):
    """Whether process pid sleeps in poll(2): it has drawn the screen and thrown away keys
    typed ahead, so a key sent now is read. `unseen` when the process cannot be seen."""
    try:
        with open("/proc/%d/wchan" % pid) as f:
            return "poll" in f.read()
    except OSError:
        return unseen


# ANSI colour numbers (red 1, blue 4, ...) to DOS ones (blue 1, red 4, ...).
_DOS_OF_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]


# The program sends the VGA colours: as the nearest fixed entries of 256 colours, or exactly.
_DOS_OF_256 = {16: 0, 19: 1, 34: 2, 37: 3, 124: 4, 127: 5, 130: 6, 248: 7,
               240: 8, 63: 9, 83: 10, 87: 11, 203: 12, 207: 13, 227: 14, 231: 15}
_VGA = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
        (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
        (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)]
_DOS_OF_RGB = {rgb: n for n, rgb in enumerate(_VGA)}


def _dos(ansi):
    return _DOS_OF_ANSI[ansi % 8] + (8 if ansi >= 8 else 0)


def parse_styled_screen(text):
    """tmux writes only the changes of style, carried on from row to row."""
    rows = [[]]
    fg = bg = None
    blink = False
    line = text
    i = 0
    while i < len(line):
        if line[i] == "\n":
            rows.append([])
            i += 1
            continue
        if line[i] == "\x1b" and line[i + 1:i + 2] == "[":
            end = i + 2
            while end < len(line) and not line[end].isalpha():
                end += 1
            if line[end:end + 1] == "m":
                params = [int(p) if p else 0 for p in line[i + 2:end].split(";")]
                k = 0
                while k < len(params):
                    p = params[k]
                    if p == 0:
                        fg = bg = None
                        blink = False
                    elif p == 5:
                        blink = True
                    elif p == 25:
                        blink = False
                    elif 30 <= p <= 37:
                        fg = _dos(p - 30)
                    elif 90 <= p <= 97:
                        fg = _dos(p - 90 + 8)
                    elif 40 <= p <= 47:
                        bg = _dos(p - 40)
                    elif 100 <= p <= 107:
                        bg = _dos(p - 100 + 8)
                    elif p == 39:
                        fg = None
                    elif p == 49:
                        bg = None
                    elif p in (38, 48) and k + 2 < len(params) and params[k + 1] == 5:
                        n = params[k + 2]
                        value = _dos(n) if n < 16 else _DOS_OF_256.get(n, n)
                        if p == 38:
                            fg = value
                        else:
                            bg = value
                        k += 2
                    elif p in (38, 48) and k + 4 < len(params) and params[k + 1] == 2:
                        rgb = tuple(params[k + 2:k + 5])
                        value = _DOS_OF_RGB.get(rgb, rgb)
                        if p == 38:
                            fg = value
                        else:
                            bg = value
                        k += 4
                    k += 1
            i = end + 1
        elif line[i] == "\x1b":
            i += 2
        else:
            rows[-1].append((line[i], fg, bg, blink))
            i += 1
    return rows[:-1] if not rows[-1] else rows


def keep_state_out_of_home():
    """Run by hand, without CTest's SW7240_STATE: what the program keeps goes to a folder of
    the script's, removed at its end, not into the home folder."""
    if "SW7240_STATE" not in os.environ:
        state = tempfile.mkdtemp(prefix="sw7240-state-")
        atexit.register(shutil.rmtree, state, True)
        os.environ["SW7240_STATE"] = state


def program_arguments(parser):
    """Parses the --binary and --build-dir every end-to-end script is given (and what else
    parser takes), and keeps what the program keeps out of the home folder. Returns (args,
    the program's absolute path)."""
    parser.add_argument("--binary", required=True)
    parser.add_argument("--build-dir", required=True)
    args = parser.parse_args()
    keep_state_out_of_home()
    return args, os.path.abspath(args.binary)


def program_under_test(parser):
    """program_arguments, and the radio simulator: without tmux or the simulator the script
    ends as skipped. Returns (args, the program, the simulator), the paths absolute."""
    args, binary = program_arguments(parser)
    simulator = os.path.join(os.path.abspath(args.build_dir), "radio_sim")
    need_commands({"tmux": "tmux"})
    if not os.path.exists(simulator):
        skip("needs the radio simulator " + simulator)
    return args, binary, simulator


def clone_file(seed, step):
    """The bytes of a clone data file whose memory follows a pattern of the seed."""
    lines = ["14280001"]
    for block in range(29):
        data = bytes((a * step + seed) & 0xFF for a in range(block * 16, block * 16 + 16))
        lines.append("%04X10%s" % (block * 16, data.hex().upper()))
    return ("\r\n".join(lines) + "\r\n").encode()


def read(path):
    """A file's bytes; empty when it cannot be read (not there yet)."""
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


def wait_until(condition, timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return False


def status_row(text):
    """A wait_for predicate: row 25 starts with text."""
    return lambda rows: len(rows) >= 25 and rows[24].startswith(text)


def shows(text):
    """A wait_for predicate: some row holds text."""
    return lambda rows: any(text in r for r in rows)


def press(pane, key, until, what):
    """Sends one key and waits until the screen shows its effect."""
    pane.keys(key)
    return pane.wait_for(until, what)


def open_menu(pane, hot, item):
    """Esc, then the hot key of a pull-down, waiting for the item to show."""
    press(pane, "Escape", shows("TOP MENU"), "the menu bar")
    press(pane, hot, shows(item), "the pull-down with " + item)


class Simulator:
    """The radio simulator (program) on a pseudo-terminal of its own: .device is its path."""

    def __init__(self, program, *options):
        self.proc = subprocess.Popen([program, *options], stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
        self.device = self.proc.stdout.readline().strip()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
        self.proc.wait(timeout=10)


class Checks:
    """Counts checks that pass, keeps the messages of those that fail, and reports them in
    the closing line that CTest's runner reads."""

    def __init__(self):
        self.failures = []
        self.passed = 0

    def check(self, condition, message):
        if condition:
            self.passed += 1
        else:
            self.failures.append(message)

    def report(self):
        for f in self.failures:
            print("FAIL:", f)
        print("%d passed, %d failed" % (self.passed, len(self.failures)))
        return status(self.failures)


class Screens(Checks):
    """Whole screens compared with the files of a folder (one text file per screen, the rows
    as tmux shows them). With update set, the screens shown are written as the new files."""

    def __init__(self, folder, update=False):
        super().__init__()
        self.folder = folder
        self.update = update

    def expect(self, pane, name, quiet=2.0, timeout=30.0):
        """Waits until the pane shows the screen `name`; a different screen that stays while
        the program waits for a key for `quiet` seconds is a failure, shown beside the
        expected one. Returns the rows."""
        path = os.path.join(self.folder, name + ".txt")
        if self.update:
            rows = pane.settled()
            with open(path, "w") as f:
                f.write("\n".join(rows) + "\n")
            self.passed += 1
            return rows
        with open(path) as f:
            expected = f.read().split("\n")[:-1]
        deadline = time.monotonic() + timeout
        last, since = None, time.monotonic()
        rows = pane.rows()
        while time.monotonic() < deadline:
            rows = pane.rows()
            waiting = pane.waiting_for_key()
            if rows == expected and waiting:
                self.passed += 1
                return rows
            # Only a program that waits for a key while showing another screen has failed.
            if rows != last or not waiting:
                last, since = rows, time.monotonic()
            elif time.monotonic() - since >= quiet:
                break
            time.sleep(0.05)
        diff = ["%2d %s %s" % (i + 1, "|" if a == b else "X", b if a == b else "%s\n      want %s" % (b, a))
                for i, (a, b) in enumerate(zip(expected + [""] * 30, rows + [""] * 30))
                if i < max(len(expected), len(rows))]
        self.failures.append("%s: screen %s differs (X: shown, then wanted; where the new screen"
                             " is right, --update writes it as the expected one):\n%s" % (
                                 pane.name, name, "\n".join(diff)))
        return rows
