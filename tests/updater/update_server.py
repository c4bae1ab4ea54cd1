#!/usr/bin/env python3
"""A stand-in for the publisher's update server, for the updater's tests.

usage: update_server.py <root folder>

Serves GET and HEAD of /Trelwick/versioninfo.asp and /Trelwick/Trelwick.exe from <root>/files/versioninfo.asp and
<root>/files/Trelwick.exe on 127.0.0.1 at a free port, which it prints as "PORT <n>" once it listens.
Every request is appended to <root>/requests.log as one JSON line (method, path, headers).
<root>/config.json, read on every request, says how to answer, by "METHOD path" (default "ok"):
  ok        200 with Content-Length and the file
  nolength  200 with the file but no Content-Length (the connection end marks the end of the body)
  404, 500  that status
  redirect  302 to /Trelwick/moved
  drop      announce the whole file, send half of it, close the connection
  stall     announce the whole file, send half of it, then send nothing more
The hostile ones (a server that means harm, or a broken one) for GET of the program file:
  endless   no Content-Length, zeros without end (stops after 4 GiB or when the client goes)
  drip      announce the whole file, then send it one byte every 0.2 s
  hugelength announce 1 TB, then send zeros without end like "endless"
  shortlength announce half the file, send all of it
After each body it appends "<mode> <bytes sent>" to <root>/sent.log.
"""
import json
import os
import sys
import threading
import time

CHUNK = 64 * 1024
ENDLESS_CAP = 4 << 30
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ROOT = sys.argv[1]
FILES = {"/Trelwick/versioninfo.asp": "versioninfo.asp", "/Trelwick/Trelwick.exe": "Trelwick.exe"}
log_lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.answer(with_body=True)

    def do_HEAD(self):
        self.answer(with_body=False)

    def record(self):
        entry = {"method": self.command, "path": self.path, "headers": {k.lower(): v for k, v in self.headers.items()}}
        with log_lock, open(os.path.join(ROOT, "requests.log"), "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")

    def config(self):
        try:
            with open(os.path.join(ROOT, "config.json"), encoding="utf-8") as f:
                return json.load(f)
        except FileNotFoundError:
            return {}

    def status_only(self, code, extra=None):
        body = b"" if not self.command == "GET" else (str(code).encode() + b"\n")
        self.send_response(code)
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body:
            self.wfile.write(body)

    def answer(self, with_body):
        self.record()
        if self.path not in FILES:
            self.status_only(404)
            return
        mode = self.config().get(f"{self.command} {self.path}", "ok")
        if mode in ("404", "500"):
            self.status_only(int(mode))
            return
        if mode == "redirect":
            self.status_only(302, {"Location": "/Trelwick/moved"})
            return
        try:
            with open(os.path.join(ROOT, "files", FILES[self.path]), "rb") as f:
                data = f.read()
        except FileNotFoundError:
            self.status_only(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        announced = {"nolength": None, "endless": None, "hugelength": 10**12, "shortlength": len(data) // 2}
        length = announced.get(mode, len(data))
        if length is not None:
            self.send_header("Content-Length", str(length))
        self.end_headers()
        if not with_body:
            return
        if mode in ("endless", "hugelength", "drip", "shortlength"):
            self.hostile_body(mode, data)
            return
        if mode in ("drop", "stall"):
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            if mode == "stall":
                # Long enough for any inactivity limit under test; the client gives up first.
                time.sleep(120)
            return
        try:
            self.wfile.write(data)
        except OSError:
            pass  # the client gave up on the body (a limit, a cancel): its business

    def hostile_body(self, mode, data):
        sent = 0
        try:
            if mode == "drip":
                for i in range(len(data)):
                    self.wfile.write(data[i : i + 1])
                    self.wfile.flush()
                    sent += 1
                    time.sleep(0.2)
            elif mode == "shortlength":
                self.wfile.write(data)
                sent = len(data)
            else:
                zeros = bytes(CHUNK)
                while sent < ENDLESS_CAP:
                    self.wfile.write(zeros)
                    sent += CHUNK
        except OSError:
            pass  # the client went away, as it should
        with log_lock, open(os.path.join(ROOT, "sent.log"), "a", encoding="utf-8") as log:
            log.write(f"{mode} {sent}\n")


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(f"PORT {server.server_address[1]}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
