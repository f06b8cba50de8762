#!/usr/bin/env python3
"""A loopback stand-in for an AI server that misbehaves.

usage: aiserver.py hang|garbage <port file> <request log>
"hang" takes each request and never answers it; "garbage" answers every request with a body that
is not JSON. The chosen port is written to the port file once the server listens; each request's
path and body go to the log.
"""
import http.server
import os
import socketserver
import sys
import time

mode, port_file, log_file = sys.argv[1:4]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with open(log_file, "ab") as log:
            log.write(self.path.encode() + b" " + body + b"\n")
        if mode == "hang":
            time.sleep(600)  # sound sleep: a server that never answers is what the check exercises
            return
        data = b"<html>no answer here</html>\x00\xff"
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
with open(port_file + ".new", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + ".new", port_file)
server.serve_forever()
