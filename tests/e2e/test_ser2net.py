#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Radios behind a real network serial server: Debian's ser2net, started here on 127.0.0.1 in
front of the radio simulator's pseudo-terminals, each radio with a Telnet RFC 2217 port and a
raw TCP port.

Clone In and Clone Out byte for byte over both kinds; the screen's Clone In through
SW7240_COM1=rfc2217://...; a fleet of 8 radios over 8 server ports; and the faults: a port
that refuses, a server that accepts and never answers, a radio that hangs up mid-transfer
(ser2net drops the connection), a server that sends Telnet options the program does not know
(refused, once each) and one that answers RFC 2217 with other settings (refused before a
byte of the clone is sent), a port name that is neither a device nor a valid URL."""
import argparse
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from optional import need_commands  # noqa: E402
from tmux_screen import (Checks, Simulator, TmuxServer, clone_file, open_menu,  # noqa: E402
                         press, program_under_test, read, status_row, wait_until)

args, binary, simulator = program_under_test(argparse.ArgumentParser())
need_commands({"ser2net": "ser2net"})
checks = Checks()
check = checks.check

IAC, WILL, WONT, DO, DONT, SB, SE, COM_PORT = 255, 251, 252, 253, 254, 250, 240, 44


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def answers(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
        return True
    except OSError:
        return False


def run(*words, timeout=60):
    return subprocess.run([binary, *words], capture_output=True, text=True, timeout=timeout)


class FakeServer:
    """A Telnet server of a few lines on 127.0.0.1: sends `first` on each connection, confirms
    the com-port settings with `baud`, then echoes the line; keeps what the client sent."""

    def __init__(self, first=b"", baud=4800, silent=False):
        self.first, self.baud, self.silent = first, baud, silent
        self.heard = b""
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            if self.silent:
                continue  # accepted, never answered
            client.sendall(self.first)
            confirmed = False
            while True:
                data = client.recv(4096)
                if not data:
                    break
                self.heard += data
                if not confirmed and bytes([IAC, WILL, COM_PORT]) in self.heard:
                    reply = bytes([IAC, DO, COM_PORT])
                    for command, value in ((101, self.baud.to_bytes(4, "big")), (102, b"\x08"),
                                           (103, b"\x01"), (104, b"\x01"), (112, b"\x03")):
                        reply += bytes([IAC, SB, COM_PORT, command]) + value + bytes([IAC, SE])
                    client.sendall(reply)
                    confirmed = True
                elif confirmed and data.startswith(b"\xfe"):
                    client.sendall(data)  # the clone's frames carry no 0xFF
            client.close()

    def close(self):
        self.listener.close()


with tempfile.TemporaryDirectory() as work:
    sims, servers = [], []
    ser2net = None
    try:
        radio_file = os.path.join(work, "radio.qlx")
        with open(radio_file, "wb") as f:
            f.write(clone_file(3, 13))
        boat = os.path.join(work, "boat.qlx")
        with open(boat, "wb") as f:
            f.write(clone_file(9, 13))
        # Radios 0 and 10 hold radio.qlx, radios 1 to 8 and 11 store what they are sent, radio
        # 9 hangs up. A radio is reached through one kind of server port only: ser2net holds
        # the device for a while after a connection ends, and refuses the other port meanwhile.
        for i in range(12):
            options = ["--speed", "0"]
            options += ["--load", radio_file] if i in (0, 10) else []
            options += ["--save", os.path.join(work, "stored%d.qlx" % i)] if 1 <= i <= 8 or \
                i == 11 else []
            options += ["--load", radio_file, "--hang-up-after", "5"] if i == 9 else []
            sims.append(Simulator(simulator, *options))
        telnet = [free_port() for _ in sims]
        raw = [free_port() for _ in sims]
        config = os.path.join(work, "ser2net.yaml")
        with open(config, "w") as f:
            for i, sim in enumerate(sims):
                for name, kind, port in (("telnet", "telnet(rfc2217),tcp", telnet[i]),
                                         ("raw", "tcp", raw[i])):
                    f.write("connection: &%s%d\n  accepter: %s,127.0.0.1,%d\n"
                            "  connector: serialdev,%s,4800n81,local\n"
                            % (name, i, kind, port, sim.device))
        ser2net = subprocess.Popen(["ser2net", "-n", "-d", "-c", config],
                                   stdout=subprocess.DEVNULL,
                                   stderr=open(os.path.join(work, "ser2net.log"), "w"))
        if not wait_until(lambda: all(answers(p) for p in telnet + raw), timeout=15):
            check(False, "ser2net did not open its ports: %s" %
                  read(os.path.join(work, "ser2net.log"))[-2000:])
            sys.exit(checks.report())

        def url(kind, i):
            return "%s://127.0.0.1:%d" % (kind, (telnet if kind == "rfc2217" else raw)[i])

        # Clone In and Clone Out, byte for byte, over both kinds of port; the trace records
        # what went out and what came back.
        trace = os.path.join(work, "trace.txt")
        got = os.path.join(work, "in.qlx")
        done = run("--clone-in", got, "--port", url("rfc2217", 0), "--trace", trace)
        check(done.returncode == 0, "Clone In over rfc2217: %s" % done.stderr)
        check(read(got) == read(radio_file), "Clone In over rfc2217 is not byte for byte")
        lines = read(trace).decode().splitlines()
        check(any(" > FE FE EE EF E2 14 28 00 01 FD" in line for line in lines),
              "the trace has the request: %r" % lines[:4])
        check(sum(line.count(" FD") for line in lines if " < " in line) >= 31,
              "the trace has the echo and every frame of the radio")
        if os.path.exists(got):
            os.remove(got)
        done = run("--clone-in", got, "--port", url("tcp", 10))
        check(done.returncode == 0 and read(got) == read(radio_file),
              "Clone In over tcp: %s" % done.stderr)
        done = run("--clone-out", boat, "--port", url("tcp", 11), "--verify")
        check(done.returncode == 0 and "verified" in done.stdout, "Clone Out over tcp: %s%s" % (
            done.stdout, done.stderr))
        check(read(os.path.join(work, "stored11.qlx")) == read(boat),
              "Clone Out over tcp is not byte for byte")
        done = run("--clone-out", radio_file, "--port", url("rfc2217", 2))
        check(done.returncode == 0, "Clone Out over rfc2217: %s" % done.stderr)
        check(read(os.path.join(work, "stored2.qlx")) == read(radio_file),
              "Clone Out over rfc2217 is not byte for byte")

        # A fleet of 8 radios, each on its own server port.
        words = ["--clone-out", boat, "--verify", "--same-identity"]
        for i in range(1, 9):
            words += ["--port", url("rfc2217", i)]
        done = run(*words, timeout=120)
        check(done.returncode == 0 and "8 radios: 8 written, 8 verified, 0 failed" in done.stdout,
              "the fleet: %s%s" % (done.stdout, done.stderr))
        for i in range(1, 9):
            check(read(os.path.join(work, "stored%d.qlx" % i)) == read(boat),
                  "fleet radio %d does not hold the file" % i)

        # The screen's Clone In through SW7240_COM1.
        with TmuxServer() as tmux:
            pane = tmux.start(binary, cwd=work, env={"SW7240_COM1": url("rfc2217", 0)})
            first = pane.wait_for(status_row("NONAME.QLX"), "the first screen")
            open_menu(pane, "c", "Clone In")
            # The transfer also waits in poll, and its status row starts as the first screen's
            # does: it has ended once the table shows the radio's memory.
            press(pane, "i", lambda rows: status_row("NONAME.QLX")(rows) and rows[3:24] !=
                  first[3:24], "the end of the Clone In")
            open_menu(pane, "f", "Save")
            pane.keys("s")
            pane.settled()
            pane.keys("Enter")
            saved = os.path.join(work, "NONAME.QLX")
            check(wait_until(lambda: read(saved) == read(radio_file)),
                  "the screen's Clone In through rfc2217 then Save is not the radio's memory")
            pane.keys("C-c")

        # Faults. Each ends within its bound with a clear message and writes nothing.
        kept = os.path.join(work, "kept.qlx")
        with open(kept, "wb") as f:
            f.write(b"14280001\r\n")

        def fails(port, message, seconds):
            start = time.monotonic()
            done = run("--clone-in", kept, "--port", port)
            took = time.monotonic() - start
            check(done.returncode == 1 and message in done.stderr,
                  "%s: %r, not %r" % (port, done.stderr, message))
            check(took < seconds, "%s took %.1f s" % (port, took))
            check(read(kept) == b"14280001\r\n", "%s: the file was written" % port)

        closed = free_port()
        fails("rfc2217://127.0.0.1:%d" % closed,
              "cannot connect to 127.0.0.1 port %d: connection refused" % closed, 2)
        silent = FakeServer(silent=True)
        servers.append(silent)
        fails("rfc2217://127.0.0.1:%d" % silent.port, "but the server did not confirm its "
              "serial settings within 5 s (time-out)", 7)
        fails("tcp://127.0.0.1:%d" % silent.port, "no echo: nothing came back on the line", 4)
        fails(url("rfc2217", 9), "the server closed the connection after block 5 of 29", 5)
        other = FakeServer(baud=9600)
        servers.append(other)
        fails("rfc2217://127.0.0.1:%d" % other.port,
              "the server set its serial port to 9600 baud, not 4800", 2)
        check(b"\xfe" not in other.heard, "a byte of the clone went to a server set otherwise")
        fails("radio:4001", "radio:4001: not a device path or a URL", 1)
        fails("rfc2217://127.0.0.1:99999", "is not a port number", 1)

        # Options the program does not know are refused once each; the Clone Out then runs
        # over the echo alone.
        odd = FakeServer(first=bytes([IAC, WILL, 1, IAC, DO, 24, IAC, WILL, 99, IAC, WONT, 42]))
        servers.append(odd)
        done = run("--clone-out", boat, "--port", "rfc2217://127.0.0.1:%d" % odd.port)
        check(done.returncode == 0, "Clone Out past unknown options: %s" % done.stderr)
        for refusal in ([DONT, 1], [WONT, 24], [DONT, 99]):
            check(odd.heard.count(bytes([IAC] + refusal)) == 1,
                  "the refusal %r was not sent once" % refusal)
        check(bytes([IAC, DONT, 42]) not in odd.heard and bytes([IAC, WONT, 42]) not in odd.heard,
              "a refusal of what was never on was answered")
    finally:
        for server in servers:
            server.close()
        if ser2net is not None:
            ser2net.terminate()
            ser2net.wait(timeout=10)
        for sim in sims:
            sim.stop()

sys.exit(checks.report())
