#!/usr/bin/python3
"""HTTPS peer for the update check tests.

Serves on 127.0.0.1 with a server certificate signed by a test CA that it
creates with openssl in --dir (ca.pem is what the client must trust). Prints
"PORT <n>" on stdout once it listens.

Replies come from --dir/routes.json, read again for every request, so a test
can change them while the server runs:

  { "/path": { "status": 200,            # HTTP status (default 200)
               "body": "text",           # or "body_b64": "..."
               "length": "auto",         # "auto": Content-Length of the body,
                                         # "none": no Content-Length (body ends with the connection),
                                         # or a number sent as Content-Length
               "cut": 100,               # send only the first 100 body bytes, then drop the connection
               "stall_after": 65536,     # pause after these body bytes ...
               "stall": 2.0,             # ... for this many seconds, then send the rest
               "delay": 1.5 } }          # seconds to wait before answering

A path that is not listed gets 404. Every request line's target is appended to
--dir/requests.log. The server ends by itself after --idle seconds without a
request, or when the process that started it is gone.
"""

import argparse
import base64
import http.server
import json
import os
import socket
import ssl
import subprocess
import sys
import threading
import time


def make_certificates(directory):
    ca_key = os.path.join(directory, "ca.key")
    ca_pem = os.path.join(directory, "ca.pem")
    key = os.path.join(directory, "server.key")
    csr = os.path.join(directory, "server.csr")
    pem = os.path.join(directory, "server.pem")
    ext = os.path.join(directory, "server.ext")
    if os.path.exists(pem) and os.path.exists(ca_pem):
        return pem, key

    def run(*args):
        subprocess.run(["openssl", *args], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca_pem,
        "-days", "2", "-subj", "/CN=daqstation test CA",
        "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr,
        "-subj", "/CN=127.0.0.1")
    with open(ext, "w") as f:
        f.write("basicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\n"
                "subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    run("x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key, "-CAcreateserial",
        "-out", pem, "-days", "2", "-extfile", ext)
    return pem, key


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    directory = "."

    def log_message(self, fmt, *args):
        pass

    def route(self):
        path = self.path.split("?", 1)[0]
        try:
            with open(os.path.join(self.directory, "routes.json"), encoding="utf-8") as f:
                routes = json.load(f)
        except (OSError, ValueError):
            routes = {}
        return routes.get(path)

    def do_GET(self):
        self.server.last_request = time.monotonic()
        with open(os.path.join(self.directory, "requests.log"), "a", encoding="utf-8") as f:
            f.write(self.path + "\n")
        route = self.route()
        if route is None:
            route = {"status": 404, "body": "not found"}
        if route.get("delay"):
            time.sleep(float(route["delay"]))
        if "body_b64" in route:
            body = base64.b64decode(route["body_b64"])
        else:
            body = route.get("body", "").encode("utf-8")
        self.send_response(int(route.get("status", 200)))
        self.send_header("Content-Type", route.get("type", "application/octet-stream"))
        length = route.get("length", "auto")
        if length == "auto":
            self.send_header("Content-Length", str(len(body)))
        elif length != "none":
            self.send_header("Content-Length", str(length))
        self.send_header("Connection", "close")
        self.end_headers()
        cut = route.get("cut")
        if cut is not None:
            self.wfile.write(body[:int(cut)])
            self.wfile.flush()
            # Drop the connection without a TLS close: the body stays incomplete.
            self.request.shutdown(socket.SHUT_RDWR)
            self.close_connection = True
            return
        stall_after = route.get("stall_after")
        if stall_after is not None:
            self.wfile.write(body[:int(stall_after)])
            self.wfile.flush()
            time.sleep(float(route.get("stall", 1.0)))
            body = body[int(stall_after):]
        try:
            self.wfile.write(body)
            self.wfile.flush()
        except (OSError, ssl.SSLError):
            return  # the client went away during the pause
        try:
            self.request.settimeout(0.5)
            self.request.unwrap()  # orderly TLS close: the body ends here
        except (OSError, ssl.SSLError):
            pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, handler, context):
        self.context = context
        self.last_request = time.monotonic()
        super().__init__(address, handler)

    def get_request(self):
        sock, address = self.socket.accept()
        sock.settimeout(10)
        return self.context.wrap_socket(sock, server_side=True), address

    def handle_error(self, request, client_address):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--idle", type=float, default=120.0)
    args = parser.parse_args()

    directory = os.path.abspath(args.dir)
    os.makedirs(directory, exist_ok=True)
    pem, key = make_certificates(directory)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(pem, key)
    Handler.directory = directory
    server = Server(("127.0.0.1", 0), Handler, context)
    parent = os.getppid()

    def watchdog():
        while True:
            time.sleep(0.2)
            if os.getppid() != parent or time.monotonic() - server.last_request > args.idle:
                server.shutdown()
                return

    threading.Thread(target=watchdog, daemon=True).start()
    sys.stdout.write("PORT %d\n" % server.server_address[1])
    sys.stdout.flush()
    try:
        server.serve_forever(poll_interval=0.1)
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
