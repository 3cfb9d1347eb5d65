# SPDX-License-Identifier: GPL-3.0-or-later
"""A TCP port in front of a CUPS scheduler's local socket that passes every byte unchanged and
only delays or holds back the answers, as a print server across a slow or broken network does.

mode "pass": each answer comes in pieces of at most `piece` bytes, `delay` seconds apart.
mode "lose-create-job": as "pass", but the answer to a Create-Job request never comes (the
connection stays open and silent), as when the link drops at that moment.
mode "options-only": a scheduler that answers the HTTP check "OPTIONS *" and then no request
at all, as one that hangs or lost its link mid-print. Nothing reaches the scheduler."""
import socket
import threading
import time

CREATE_JOB = 0x0005


class DelayingProxy:
    def __init__(self, upstream):
        self.upstream = upstream
        self.mode = "pass"
        self.delay = 0.0
        self.piece = 128
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(16)
        self.address = "127.0.0.1:%d" % self.listener.getsockname()[1]
        self.connections = 0
        self.closing = False
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while not self.closing:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            self.connections += 1
            mode = self.mode
            target = self._options_only if mode == "options-only" else self._relay
            threading.Thread(target=target, args=(client, mode), daemon=True).start()

    def _options_only(self, client, _mode):
        data = b""
        with client:
            while True:
                chunk = client.recv(65536)
                if not chunk:
                    return
                data += chunk
                while b"\r\n\r\n" in data:
                    head, data = data.split(b"\r\n\r\n", 1)
                    if head.startswith(b"OPTIONS "):
                        client.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")
                    # Any other request is taken and never answered.

    def _relay(self, client, mode):
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        server.connect(self.upstream)
        lost = threading.Event()

        def requests():
            """Client to scheduler, unchanged; marks a Create-Job whose answer is to be lost."""
            data = b""
            while True:
                try:
                    chunk = client.recv(65536)
                except OSError:
                    chunk = b""
                if not chunk:
                    break
                data += chunk
                while mode == "lose-create-job" and b"\r\n\r\n" in data:
                    head, rest = data.split(b"\r\n\r\n", 1)
                    length = 0
                    for line in head.split(b"\r\n")[1:]:
                        name, _, value = line.partition(b":")
                        if name.strip().lower() == b"content-length":
                            length = int(value.strip())
                    if len(rest) < max(length, 4):
                        break
                    if int.from_bytes(rest[2:4], "big") == CREATE_JOB:
                        lost.set()
                    data = rest[length:]
                try:
                    server.sendall(chunk)
                except OSError:
                    break
            server.close()

        threading.Thread(target=requests, daemon=True).start()
        try:
            while True:
                chunk = server.recv(65536)
                if not chunk:
                    break
                if lost.is_set():
                    continue
                for i in range(0, len(chunk), self.piece):
                    if self.delay:
                        time.sleep(self.delay)
                    client.sendall(chunk[i:i + self.piece])
        except OSError:
            pass
        if lost.is_set():
            time.sleep(30)  # silent, the connection open, until the program gives up on it
        client.close()
        server.close()

    def close(self):
        self.closing = True
        self.listener.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
