#!/usr/bin/env python3
"""The test's HTTP server: python's http.server serving the folder given, on 127.0.0.1 at a port
the system picks (printed on the first line), with two redirects added: /redirect (to /page.html)
and /tofile (to a file:// address).

    server.py <folder>
"""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        target = {"/redirect": "/page.html", "/tofile": "file:///etc/passwd"}.get(self.path)
        if target:
            self.send_response(302)
            self.send_header("Location", target)
            self.send_header("Set-Cookie", "session=secret-cookie-value")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        super().do_GET()

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=sys.argv[1]))
print(server.server_address[1], flush=True)
server.serve_forever()
