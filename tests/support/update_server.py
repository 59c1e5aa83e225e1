#!/usr/bin/env python3
"""Web servers on 127.0.0.1 for the tests of the version check.

    update_server.py ROOT CERT KEY SELF_CERT SELF_KEY

Starts three listeners on free ports and prints "PORTS <main> <untrusted> <silent>":

  main       HTTPS with CERT (signed by the tests' own authority). Paths:
               /files/<path>           the file ROOT/<path>
               /big/version.txt        10 MB announced with Content-Length
               /bignolen/version.txt   10 MB without a length, ended by closing
               /drip/version.txt       no length, one byte a second for ever
               /tohttp/version.txt     a redirect to plain HTTP on the same port
               /hops/<n>/version.txt   n redirects (at least one) to ROOT/hops/version.txt
               anything else           404
  untrusted  HTTPS with the self-signed SELF_CERT, serving ROOT as /files/ does.
  silent     accepts connections and never says or reads anything.

Every request is printed as "GET <path> <user agent>", every silent connection as
"ACCEPT silent".
"""
import os
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ROOT = sys.argv[1]
BIG = 10 * 1024 * 1024


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, body, length=True):
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def stream(self, chunk, pause, total):
        self.send_response(200)
        self.send_header("Connection", "close")
        self.close_connection = True
        self.end_headers()
        sent = 0
        try:
            while total is None or sent < total:
                self.wfile.write(chunk)
                self.wfile.flush()
                sent += len(chunk)
                if pause:
                    time.sleep(pause)
        except OSError:
            pass
        print("SENT %s %d" % (self.path, sent), flush=True)

    def do_GET(self):
        print("GET %s %s" % (self.path, self.headers.get("User-Agent", "")), flush=True)
        parts = self.path.split("/")
        port = self.server.server_address[1]
        if self.path.startswith("/files/"):
            name = os.path.normpath(os.path.join(ROOT, self.path[len("/files/"):]))
            if name.startswith(ROOT) and os.path.isfile(name):
                with open(name, "rb") as f:
                    self.send_body(f.read())
                return
        elif self.path == "/big/version.txt":
            self.send_response(200)
            self.send_header("Content-Length", str(BIG))
            self.end_headers()
            try:
                self.wfile.write(b"1" * BIG)
            except OSError:
                pass
            return
        elif self.path == "/bignolen/version.txt":
            self.stream(b"9" * 4096, 0, BIG)
            return
        elif self.path == "/drip/version.txt":
            self.stream(b"1", 1.0, None)
            return
        elif self.path == "/tohttp/version.txt":
            self.redirect("http://127.0.0.1:%d/files/hops/version.txt" % port)
            return
        elif len(parts) == 4 and parts[1] == "hops" and parts[2].isdigit():
            n = int(parts[2])
            self.redirect("/hops/%d/version.txt" % (n - 1) if n > 1 else "/files/hops/version.txt")
            return
        self.send_error(404)


def https_server(cert, key):
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def silent_server():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    held = []

    def accept():
        while True:
            connection, _ = listener.accept()
            held.append(connection)
            print("ACCEPT silent", flush=True)

    threading.Thread(target=accept, daemon=True).start()
    return listener.getsockname()[1]


def main():
    main_port = https_server(sys.argv[2], sys.argv[3])
    untrusted_port = https_server(sys.argv[4], sys.argv[5])
    silent_port = silent_server()
    print("PORTS %d %d %d" % (main_port, untrusted_port, silent_port), flush=True)
    # Ends with the test: its standard input closes when the test program ends.
    sys.stdin.read()


if __name__ == "__main__":
    main()
