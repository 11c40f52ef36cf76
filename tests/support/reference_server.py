#!/usr/bin/env python3
"""A stand-in for the maker's web server, for tests only.

Listens on 127.0.0.1 on a free port and prints that port as its first line
on standard output. Every request that arrives is then printed as one JSON
line: {"event": "request", "method", "path", "query", "headers": [[name,
value], ...], "body": base64}; when a client leaves a "silent" request, that is
printed as {"event": "closed", "path"}. The server reads commands as JSON lines on
standard input and answers each with {"event": "ok"} (or {"event": "error",
"message"}):

  {"command": "respond", "path": "/tarnwick/check_version.php",
   "status": 200, "headers": [["Content-Type", "application/json"]],
   "body": "text" | "body_base64": "...",
   "mode": "normal" | "silent" | "reset" | "large" | "chunked" | "trickle",
   "size": 52428800, "interval": 0.05}

      sets what a path answers from now on. "silent" reads the request and
      never answers; "reset" sends the headers and half of the body, then
      resets the connection; "large" sends "size" bytes of "x" after a
      Content-Length that says so; "chunked" sends them in chunks without a
      Content-Length; "trickle" announces "size" bytes and sends one "x"
      every "interval" seconds. A redirect is a status such as 307 with a
      "Location" header.

  {"command": "defaults"}  restores the built-in answers of every path.

The server stops when its standard input closes.
"""

import base64
import http.server
import json
import socket
import struct
import sys
import threading
import time
import urllib.parse

HTML = [["Content-Type", "text/html; charset=utf-8"]]


def default_responses():
    return {
        "/tarnwick/check_version.php": {
            "status": 200,
            "headers": [["Content-Type", "application/json"]],
            "body": b'{"compared":0}',
        },
        "/tarnwick/download_version.php": {
            "status": 200, "headers": HTML, "body": b"<html><body>Download</body></html>",
        },
        "/tarnwick/bugreport_save.php": {
            "status": 200, "headers": [["Content-Type", "text/plain"]], "body": b"1",
        },
        "/tarnwick/bugreport.php": {
            "status": 200, "headers": HTML, "body": b"<html><body>Report</body></html>",
        },
        "/tarnwick/apphelp.php": {
            "status": 200, "headers": HTML, "body": b"<html><body>Help</body></html>",
        },
    }


NOT_FOUND = {"status": 404, "headers": [["Content-Type", "text/plain"]], "body": b"not found"}

state_lock = threading.Lock()
output_lock = threading.Lock()
responses = default_responses()


def emit(message):
    with output_lock:
        sys.stdout.write(json.dumps(message) + "\n")
        sys.stdout.flush()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        self.serve()

    do_POST = do_GET
    do_PUT = do_GET
    do_DELETE = do_GET
    do_HEAD = do_GET

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    self.rfile.readline()
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def serve(self):
        url = urllib.parse.urlsplit(self.path)
        body = self.read_body()
        emit({
            "event": "request",
            "method": self.command,
            "path": url.path,
            "query": url.query,
            "headers": [[name, value] for name, value in self.headers.items()],
            "body": base64.b64encode(body).decode("ascii"),
        })
        with state_lock:
            response = dict(responses.get(url.path, NOT_FOUND))
        mode = response.get("mode", "normal")
        if mode == "silent":
            self.wait_for_client_to_leave()
            emit({"event": "closed", "path": url.path})
        elif mode == "reset":
            self.send_half_and_reset(response)
        elif mode == "large":
            self.send_large(response)
        elif mode == "chunked":
            self.send_chunked(response)
        elif mode == "trickle":
            self.send_trickle(response)
        else:
            self.send_whole(response)

    def send_headers(self, response, length):
        self.send_response(response["status"])
        for name, value in response["headers"]:
            self.send_header(name, value)
        self.send_header("Content-Length", str(length))
        self.end_headers()

    def send_whole(self, response):
        self.send_headers(response, len(response["body"]))
        if self.command != "HEAD":
            self.wfile.write(response["body"])

    def send_large(self, response):
        size = int(response.get("size", 0))
        self.send_headers(response, size)
        chunk = b"x" * (1 << 20)
        remaining = size
        while remaining > 0:
            part = chunk[:min(remaining, len(chunk))]
            self.wfile.write(part)
            remaining -= len(part)

    def send_chunked(self, response):
        self.send_response(response["status"])
        for name, value in response["headers"]:
            self.send_header(name, value)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        chunk = b"x" * (1 << 20)
        remaining = int(response.get("size", 0))
        while remaining > 0:
            part = chunk[:min(remaining, len(chunk))]
            self.wfile.write(b"%x\r\n" % len(part) + part + b"\r\n")
            remaining -= len(part)
        self.wfile.write(b"0\r\n\r\n")

    def send_trickle(self, response):
        size = int(response.get("size", 0))
        self.send_headers(response, size)
        self.wfile.flush()
        for _ in range(size):
            time.sleep(float(response.get("interval", 1.0)))
            self.wfile.write(b"x")
            self.wfile.flush()

    def send_half_and_reset(self, response):
        body = response["body"] or b"x" * 1000
        self.send_headers(response, len(body))
        self.wfile.write(body[: len(body) // 2])
        self.wfile.flush()
        # A zero linger time makes close() send RST instead of FIN.
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.connection.close()
        self.close_connection = True

    def wait_for_client_to_leave(self):
        try:
            while self.connection.recv(4096):
                pass
        except OSError:
            pass
        self.close_connection = True

    def finish(self):
        try:
            super().finish()
        except OSError:
            pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # Clients that leave early are part of the tests.
        pass


def parse_response(command):
    if "body_base64" in command:
        body = base64.b64decode(command["body_base64"])
    else:
        body = command.get("body", "").encode("utf-8")
    return {
        "status": int(command.get("status", 200)),
        "headers": [list(pair) for pair in command.get("headers", [])],
        "body": body,
        "mode": command.get("mode", "normal"),
        "size": int(command.get("size", 0)),
        "interval": float(command.get("interval", 1.0)),
    }


def run_commands():
    global responses
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        try:
            command = json.loads(line)
            with state_lock:
                if command["command"] == "respond":
                    responses[command["path"]] = parse_response(command)
                elif command["command"] == "defaults":
                    responses = default_responses()
                else:
                    raise ValueError("unknown command " + command["command"])
            emit({"event": "ok"})
        except (ValueError, KeyError, TypeError) as error:
            emit({"event": "error", "message": str(error)})


def main():
    server = Server(("127.0.0.1", 0), Handler)
    with output_lock:
        sys.stdout.write("%d\n" % server.server_address[1])
        sys.stdout.flush()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    run_commands()
    server.shutdown()


if __name__ == "__main__":
    main()
