#!/usr/bin/env python3
"""HTTP and HTTPS server on 127.0.0.1 for the online tests, the demo and the
download benchmark. It serves the files of one folder with byte ranges and
offers a few misbehaving paths:

  /NAME                      the file, ranges honoured
  /throttle/NAME?rate=B      the file at about B bytes per second
  /norange/NAME[?rate=B]     the whole file whatever range was asked, at about B
                             bytes per second when given
  /drop/NAME?after=B         B bytes from the asked offset, then the connection closes
  /chunked/NAME[?after=B]    the whole file, ranges ignored, as chunks without a
                             length; with B, the connection closes after B bytes,
                             before the last chunk
  /stall/NAME?after=B&hold=S B bytes, then nothing for S seconds
  /cap/NAME?max=B            ranges honoured, but each answer carries at most B
                             bytes (206 "bytes FIRST-LAST/TOTAL" with a short LAST)
  /silent?hold=S             the connection is accepted, nothing is answered
  /status/CODE               an answer with that status
  /redirect?to=ADDRESS       302 to the address
  /_log                      every request so far as JSON (path, range, agent)

It ends by itself after --lifetime seconds.
"""
import argparse
import json
import os
import signal
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


TLS_WRITE_BYTES = 256 << 10


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, root, shared):
        super().__init__(address, Handler)
        self.root = os.path.realpath(root)
        self.shared = shared


class Shared:
    def __init__(self, deadline):
        self.lock = threading.Lock()
        self.requests = []
        self.deadline = deadline

    def log(self, entry):
        with self.lock:
            self.requests.append(entry)

    def snapshot(self):
        with self.lock:
            return list(self.requests)


def parse_range(header, size):
    """(start, end) of a single 'bytes=a-' or 'bytes=a-b' range, or None."""
    if not header or not header.startswith("bytes=") or "," in header:
        return None
    first, _, last = header[6:].strip().partition("-")
    if not first.isdigit():
        return None
    start = int(first)
    end = int(last) if last.isdigit() else size - 1
    return start, min(end, size - 1)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "VevoreTest/1.0"

    def log_message(self, fmt, *args):
        pass

    def do_HEAD(self):
        self.answer(head=True)

    def do_GET(self):
        self.answer(head=False)

    def answer(self, head):
        url = urllib.parse.urlsplit(self.path)
        query = {k: v[0] for k, v in urllib.parse.parse_qs(url.query).items()}
        path = urllib.parse.unquote(url.path)
        self.server.shared.log({"path": path, "range": self.headers.get("Range"),
                                "agent": self.headers.get("User-Agent"),
                                "scheme": "https" if isinstance(self.connection, ssl.SSLSocket) else "http"})
        kind, _, rest = path.strip("/").partition("/")
        try:
            if kind == "_log":
                self.send_bytes(200, json.dumps(self.server.shared.snapshot()).encode(), "application/json", head)
            elif kind == "status":
                code = int(rest) if rest.isdigit() else 500
                self.send_bytes(code, ("status %d\n" % code).encode(), "text/plain", head)
            elif kind == "redirect":
                self.send_response(302)
                self.send_header("Location", query.get("to", "/"))
                self.send_header("Content-Length", "0")
                self.end_headers()
            elif kind == "silent":
                self.hold(float(query.get("hold", "60")))
                self.close_connection = True
            elif kind == "chunked":
                self.send_chunked(rest, query, head)
            elif kind in ("throttle", "norange", "drop", "stall", "cap"):
                self.send_file(rest, kind, query, head)
            else:
                self.send_file(path.strip("/"), "plain", query, head)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            self.close_connection = True

    def send_bytes(self, code, body, kind, head):
        self.send_response(code)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if not head:
            self.wfile.write(body)

    def hold(self, seconds):
        end = min(time.time() + seconds, self.server.shared.deadline)
        while time.time() < end:
            time.sleep(0.2)

    def local_file(self, name):
        full = os.path.realpath(os.path.join(self.server.root, name))
        if not full.startswith(self.server.root + os.sep) or not os.path.isfile(full):
            return None
        return full

    def send_file(self, name, mode, query, head):
        full = self.local_file(name)
        if full is None:
            self.send_bytes(404, b"not found\n", "text/plain", head)
            return
        size = os.path.getsize(full)
        wanted = None if mode == "norange" else parse_range(self.headers.get("Range"), size)
        if wanted and wanted[0] >= size:
            self.send_response(416)
            self.send_header("Content-Range", "bytes */%d" % size)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        start, end = wanted if wanted else (0, size - 1)
        if wanted and mode == "cap":
            end = min(end, start + max(1, int(query.get("max", "65536"))) - 1)
        count = end - start + 1 if size else 0
        self.send_response(206 if wanted else 200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(count))
        if mode != "norange":
            self.send_header("Accept-Ranges", "bytes")
        if wanted:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, size))
        self.end_headers()
        if head or count == 0:
            return
        with open(full, "rb") as f:
            if mode == "norange" and "rate" in query:
                self.send_throttled(f, start, count, int(query["rate"]))
            elif mode in ("plain", "norange", "cap"):
                self.send_range(f, start, count)
            elif mode == "throttle":
                self.send_throttled(f, start, count, int(query.get("rate", "65536")))
            elif mode == "drop":
                self.send_range(f, start, min(count, int(query.get("after", "65536"))))
                self.close_connection = True
            elif mode == "stall":
                self.send_range(f, start, min(count, int(query.get("after", "65536"))))
                self.hold(float(query.get("hold", "60")))
                self.close_connection = True

    def send_chunked(self, name, query, head):
        full = self.local_file(name)
        if full is None:
            self.send_bytes(404, b"not found\n", "text/plain", head)
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        self.close_connection = True
        if head:
            return
        with open(full, "rb") as f:
            data = f.read()
        cut = "after" in query
        if cut:
            data = data[:int(query["after"])]
        for at in range(0, len(data), 65536):
            piece = data[at:at + 65536]
            self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
        if not cut:
            self.wfile.write(b"0\r\n\r\n")
        self.wfile.flush()

    def send_range(self, f, start, count):
        # Over TLS, sendfile() falls back to 8 KiB writes and so to 8 KiB
        # records; large writes give full records, as web servers send them.
        if count <= 0:
            return  # socket.sendfile() refuses a count of 0
        if not isinstance(self.connection, ssl.SSLSocket):
            self.connection.sendfile(f, start, count)
            return
        f.seek(start)
        while count > 0:
            chunk = f.read(min(TLS_WRITE_BYTES, count))
            if not chunk:
                break
            self.connection.sendall(chunk)
            count -= len(chunk)

    def send_throttled(self, f, start, count, rate):
        step = max(1, rate // 10)
        f.seek(start)
        while count > 0 and time.time() < self.server.shared.deadline:
            chunk = f.read(min(step, count))
            if not chunk:
                break
            self.wfile.write(chunk)
            count -= len(chunk)
            time.sleep(0.1)


def serve(server):
    threading.Thread(target=server.serve_forever, daemon=True).start()


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--root", required=True)
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--https-port", type=int, default=0)
    p.add_argument("--cert", help="server certificate (PEM); enables HTTPS")
    p.add_argument("--key", help="server key (PEM)")
    p.add_argument("--port-file", help="written once listening: {\"http\": N, \"https\": M}")
    p.add_argument("--lifetime", type=float, default=900)
    args = p.parse_args()

    shared = Shared(time.time() + args.lifetime)
    ports = {}
    http = Server(("127.0.0.1", args.port), args.root, shared)
    ports["http"] = http.server_address[1]
    serve(http)
    if args.cert:
        https = Server(("127.0.0.1", args.https_port), args.root, shared)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        # The handshake happens in the request thread, so a client that never
        # completes one cannot block the others.
        https.socket = context.wrap_socket(https.socket, server_side=True, do_handshake_on_connect=False)
        ports["https"] = https.server_address[1]
        serve(https)
    if args.port_file:
        temp = args.port_file + ".tmp"
        with open(temp, "w") as out:
            json.dump(ports, out)
        os.replace(temp, args.port_file)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    while time.time() < shared.deadline:
        time.sleep(0.5)


if __name__ == "__main__":
    main()
