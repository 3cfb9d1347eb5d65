# SPDX-License-Identifier: GPL-3.0-or-later
"""A CUPS scheduler of the test's own: its own socket, configuration, spool and logs in a
temporary folder, queues with a PDF "printer" (cups-filters' texttopdf; a backend script writes
each job's PDF to out/QUEUE-JOB.pdf). Needs root (cupsd runs its filters as lp and the backend
as root) and the Debian packages cups-daemon and cups-filters."""
import glob
import os
import shutil
import signal
import subprocess
import time

# A PDF printer: text goes through texttopdf and pdftopdf and the PDF to the backend. Paper
# sizes and printable areas in points: %(default)s is the default size.
PPD = """*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "SW7240.PPD"
*Manufacturer: "Test"
*Product: "(Test PDF)"
*ModelName: "Test PDF"
*ShortNickName: "Test PDF"
*NickName: "Test PDF"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: %(default)s
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: %(default)s
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: %(default)s
*ImageableArea A4/A4: "%(a4)s"
*ImageableArea Letter/Letter: "%(letter)s"
*DefaultPaperDimension: %(default)s
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/Letter: "612 792"
"""

BACKEND = """#!/bin/sh
[ $# -eq 0 ] && { echo 'direct pdfout "Unknown" "pdfout"'; exit 0; }
cat ${6:--} > "%s/${DEVICE_URI##*/}-$1.pdf"
"""


def find_cupsd():
    for d in ("/usr/sbin", "/usr/local/sbin", "/sbin"):
        p = os.path.join(d, "cupsd")
        if os.access(p, os.X_OK):
            return p
    return None


# cups-filters' driver of the Generic Text-Only printer, compiled into its PPD by ppdc.
TEXT_DRIVER = "/usr/share/cups/drv/cupsfilters.drv"


def missing(text=False):
    """Why this machine cannot run the scheduler (with text-only queues: text), or None."""
    if os.geteuid() != 0:
        return "needs root"
    if not find_cupsd():
        return "needs cupsd (cups-daemon)"
    if not os.path.exists("/usr/lib/cups/filter/texttopdf"):
        return "needs texttopdf (cups-filters)"
    if text and not os.path.exists("/usr/lib/cups/filter/texttotext"):
        return "needs texttotext (cups-filters)"
    if text and not (shutil.which("ppdc") and os.path.exists(TEXT_DRIVER)):
        return "needs ppdc (cups-ppdc) and " + TEXT_DRIVER
    return None


class CupsServer:
    """queues: {name: (default paper, A4 area, Letter area)} with areas as PPD ImageableArea
    text; paused: names of queues that are stopped, holding their jobs; text_queues: names of
    queues with the Generic Text-Only driver (Letter, 66 lines), whose jobs are the text the
    printer gets."""

    def __init__(self, folder, queues, paused=(), text_queues=()):
        self.folder = folder
        self.out = os.path.join(folder, "out")
        self.socket = os.path.join(folder, "sock")
        for sub in ("conf/ppd", "bin/backend", "bin/daemon", "spool", "tmp", "cache", "state",
                    "log", "out"):
            os.makedirs(os.path.join(folder, sub), exist_ok=True)
        # Filters run as lp: the tree must be theirs to walk, the temporary folder to write.
        os.chmod(folder, 0o755)
        os.chmod(os.path.join(folder, "tmp"), 0o1777)
        serverbin = "/usr/lib/cups"
        os.symlink(os.path.join(serverbin, "filter"), os.path.join(folder, "bin/filter"))
        os.symlink(os.path.join(serverbin, "daemon/cups-exec"),
                   os.path.join(folder, "bin/daemon/cups-exec"))
        backend = os.path.join(folder, "bin/backend/pdfout")
        with open(backend, "w") as f:
            f.write(BACKEND % self.out)
        os.chmod(backend, 0o700)  # run as root, its owner
        self._write("conf/cupsd.conf",
                    "Listen %s\nServerAlias *\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                    "DefaultAuthType None\nPageLogFormat %%j %%{job-name} %%P %%{media}\n"
                    "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n"
                    % self.socket)
        d = lambda sub: os.path.join(folder, sub)  # noqa: E731
        self._write("conf/cups-files.conf",
                    "ServerRoot %s\nServerBin %s\nRequestRoot %s\nTempDir %s\nCacheDir %s\n"
                    "StateDir %s\nDataDir /usr/share/cups\nAccessLog %s\nErrorLog %s\n"
                    "PageLog %s\nPrintcap %s\n"
                    % (d("conf"), d("bin"), d("spool"), d("tmp"), d("cache"), d("state"),
                       d("log/access_log"), d("log/error_log"), d("log/page_log"),
                       d("printcap")))
        printers = []
        for i, (name, (default, a4, letter)) in enumerate(sorted(queues.items())):
            self._write("conf/ppd/%s.ppd" % name, PPD % {"default": default, "a4": a4,
                                                         "letter": letter})
            kind = "DefaultPrinter" if i == 0 else "Printer"
            state = "Stopped\nReason paused" if name in paused else "Idle"
            printers.append("<%s %s>\nState %s\nAccepting Yes\nDeviceURI pdfout:/%s\n</%s>\n"
                            % (kind, name, state, name, kind))
        if text_queues:
            ppds = os.path.join(folder, "ppdc")
            subprocess.run(["ppdc", "-d", ppds, TEXT_DRIVER], check=True, capture_output=True)
        for name in text_queues:
            shutil.copy(os.path.join(ppds, "textonly.ppd"),
                        os.path.join(folder, "conf/ppd/%s.ppd" % name))
            printers.append("<Printer %s>\nState Idle\nAccepting Yes\nDeviceURI pdfout:/%s\n"
                            "</Printer>\n" % (name, name))
        self._write("conf/printers.conf", "".join(printers))
        self.process = subprocess.Popen(
            [find_cupsd(), "-f", "-c", d("conf/cupsd.conf"), "-s", d("conf/cups-files.conf")],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.env = {"CUPS_SERVER": self.socket}
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and not self.answers():
            time.sleep(0.05)

    def _write(self, name, text):
        with open(os.path.join(self.folder, name), "w") as f:
            f.write(text)

    def lpstat(self, *args):
        return subprocess.run(["lpstat", "-h", self.socket] + list(args), capture_output=True,
                              text=True, timeout=10).stdout

    def answers(self):
        if shutil.which("lpstat") is None:
            return os.path.exists(self.socket)
        return subprocess.run(["lpstat", "-h", self.socket, "-r"], capture_output=True,
                              timeout=10).returncode == 0

    def jobs(self, queue, which="not-completed"):
        """The job names (QUEUE-N) lpstat lists for the queue."""
        return [line.split()[0] for line in self.lpstat("-W", which, "-o", queue).splitlines()
                if line.strip()]

    def pdfs(self, queue):
        return sorted(glob.glob(os.path.join(self.out, queue + "-*.pdf")),
                      key=lambda p: int(p.rsplit("-", 1)[1].split(".")[0]))

    def page_log(self):
        path = os.path.join(self.folder, "log/page_log")
        if not os.path.exists(path):
            return []
        with open(path) as f:
            return f.read().splitlines()

    def stop(self):
        self.process.send_signal(signal.SIGSTOP)

    def cont(self):
        self.process.send_signal(signal.SIGCONT)

    def close(self):
        self.cont()
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
