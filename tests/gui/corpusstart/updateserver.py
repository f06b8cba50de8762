#!/usr/bin/env python3
"""A loopback stand-in for the maker's update-check endpoint.

usage: updateserver.py <port file> <request log>
Every GET is answered as the endpoint answers a program older than 99.0: a newer version 99.0 with
an https download link. The chosen port is written to the port file once the server listens; each
request's path goes to the log.
"""
import http.server
import os
import sys

port_file, log_file = sys.argv[1:3]
REPLY = (b"<result>\n<succeeded>true</succeeded>\n<newversion>true</newversion>\n"
         b"<latestversion>99.0</latestversion>\n<url>https://dl.brenlow.example/corpus-99</url>\n</result>")


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(log_file, "a") as log:
            log.write(self.path + "\n")
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(len(REPLY)))
        self.end_headers()
        self.wfile.write(REPLY)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.replace(port_file + ".tmp", port_file)
server.serve_forever()
