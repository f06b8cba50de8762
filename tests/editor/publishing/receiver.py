#!/usr/bin/env python3
"""A loopback stand-in of the publishing server, for the upload checks.

usage: receiver.py --state <MariaDB state folder> --port-file <file> [switches]

Binds 127.0.0.1 on a free port, writes the port to the port file and serves until SIGTERM. Each
post must carry, in this order, "file1" (a zip archive whose one entry "commands.sql" holds the
batch), "submit" = "send", "magic" = the protocol tag and "uploadpass". The batch runs on a fresh
connection of the MariaDB client of the state folder's server; the reply is the success marker, or
"<error>" with the client's message. Every request is one JSON line in the log.

Switches: --database NAME, --password PW (a different one is answered with the fail marker),
--fail-from N (answer the fail marker from the N-th file on), --no-sql (answer success without
running anything), --no-marker, --status CODE, --refuse-first (the first connection is dropped
before its body is asked for), --stall (read the request, never answer), --redirect-port PORT,
--redirect-path PATH (the first post of each file is sent there), --hold FILE (each post is
answered only once FILE exists), --log FILE.
"""
import argparse
import email.parser
import email.policy
import http.server
import io
import json
import os
import signal
import subprocess
import sys
import threading
import time
import zipfile

MAGIC = "zdpub-upload-v1"
EXPECTED = ["file1", "submit", "magic", "uploadpass"]


def read_env(state):
    env = {}
    try:
        with open(os.path.join(state, "env")) as f:
            for line in f:
                key, _, value = line.strip().partition("=")
                env[key] = value
    except OSError:
        pass
    return env


def parse_form(content_type, body):
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + body)
    parts = []
    for part in message.iter_parts():
        name = part.get_param("name", header="content-disposition")
        parts.append((name, part.get_filename(), part.get_payload(decode=True)))
    return parts


class Receiver(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Replies go out at once (a reply written in two parts would wait for the client's ACK).
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def record(self, **fields):
        fields.update(path=self.path, method=self.command)
        with self.server.lock:
            with open(self.server.opts.log, "a") as f:
                f.write(json.dumps(fields) + "\n")

    def handle_expect_100(self):
        with self.server.lock:
            first = self.server.connections == 0
            self.server.connections += 1
        if self.server.opts.refuse_first and first:
            self.record(event="dropped before the body")
            self.close_connection = True
            return False
        return super().handle_expect_100()

    def answer(self, status, text, headers=()):
        data = text.encode()
        self.send_response(status)
        for key, value in headers:
            self.send_header(key, value)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_POST(self):
        opts = self.server.opts
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        parts = parse_form(self.headers.get("Content-Type", ""), body)
        names = [p[0] for p in parts]
        fields = {p[0]: p[2] for p in parts}
        with self.server.lock:
            self.server.files += 1
            number = self.server.files
        entry = {"event": "post", "number": number, "parts": names}
        if opts.hold:
            self.record(**entry, event2="held")
            while not os.path.exists(opts.hold) and not self.server.stalled.is_set():
                time.sleep(0.05)
        if opts.stall:
            self.record(**entry, answer="stalled")
            self.server.stalled.wait()
            return
        if opts.redirect_port or (opts.redirect_path and self.path != opts.redirect_path):
            target = ("http://127.0.0.1:%d%s" % (opts.redirect_port, self.path)) if opts.redirect_port \
                else opts.redirect_path
            with self.server.lock:
                self.server.files -= 1
            self.record(**entry, answer="redirect", to=target)
            return self.answer(302, "moved", [("Location", target)])
        if names != EXPECTED or fields.get("submit") != b"send" or fields.get("magic") != MAGIC.encode():
            self.record(**entry, answer="bad form")
            return self.answer(400, "bad form")
        try:
            archive = zipfile.ZipFile(io.BytesIO(fields["file1"]))
            entries = archive.namelist()
            sql = archive.read("commands.sql") if entries == ["commands.sql"] else None
        except (zipfile.BadZipFile, KeyError):
            entries, sql = None, None
        entry.update(entries=entries, filename=parts[0][1], bytes=len(sql) if sql is not None else -1)
        if sql is None:
            self.record(**entry, answer="bad archive")
            return self.answer(400, "bad archive")
        password = fields.get("uploadpass", b"").decode("utf-8", "replace")
        if (opts.password is not None and password != opts.password) or (opts.fail_from and number >= opts.fail_from):
            self.record(**entry, answer="fail")
            return self.answer(200, "<result>Fail</result>")
        if opts.status:
            self.record(**entry, answer=opts.status)
            return self.answer(opts.status, "server error")
        if opts.no_marker:
            self.record(**entry, answer="no marker")
            return self.answer(200, "thanks")
        if not opts.no_sql:
            env = read_env(opts.state)
            command = ["mariadb", "--no-defaults", "--socket=" + env.get("MARIADBTEST_SOCKET", ""), "-u", "root",
                       opts.database]
            run = subprocess.run(command, input=sql, capture_output=True)
            if run.returncode != 0:
                words = run.stderr.decode("utf-8", "replace")
                errors = [line for line in words.splitlines() if line.startswith("ERROR")]
                message = " ".join(errors or [words]).replace("<", " ").replace(">", " ").strip()
                self.record(**entry, answer="error", message=message)
                return self.answer(200, "<error>%s</error>" % message)
        self.record(**entry, answer="success")
        return self.answer(200, "<result>Success</result>")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--state", required=True)
    ap.add_argument("--port-file", required=True)
    ap.add_argument("--log")
    ap.add_argument("--database", default="pub")
    ap.add_argument("--password")
    ap.add_argument("--fail-from", type=int, default=0)
    ap.add_argument("--no-sql", action="store_true")
    ap.add_argument("--no-marker", action="store_true")
    ap.add_argument("--status", type=int, default=0)
    ap.add_argument("--refuse-first", action="store_true")
    ap.add_argument("--stall", action="store_true")
    ap.add_argument("--redirect-port", type=int, default=0)
    ap.add_argument("--redirect-path")
    ap.add_argument("--hold")
    opts = ap.parse_args()
    if not opts.log:
        opts.log = os.path.join(os.path.dirname(os.path.abspath(opts.port_file)), "receiver.log")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Receiver)
    server.daemon_threads = True
    server.opts = opts
    server.lock = threading.Lock()
    server.files = 0
    server.connections = 0
    server.stalled = threading.Event()
    open(opts.log, "a").close()

    def stop(*_):
        server.stalled.set()
        threading.Thread(target=server.shutdown).start()

    signal.signal(signal.SIGTERM, stop)
    aside = opts.port_file + ".part"
    with open(aside, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(aside, opts.port_file)
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
