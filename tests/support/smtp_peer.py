#!/usr/bin/python3
"""A mail server for the tests, built on aiosmtpd.

Listens on 127.0.0.1 at a port the system chooses, offers AUTH LOGIN (and
STARTTLS when given a certificate) and records every connection's dialogue,
line by line, as JSON lines in the --record file:

  {"conn": n, "dir": "C", "line": "..."}   a line the client sent (CR LF kept)
  {"conn": n, "dir": "S", "line": "..."}   a reply line the server sent
  {"conn": n, "event": "tls"}              the connection switched to TLS
  {"conn": n, "event": "auth", "login": "...", "password": "...", "ok": true}
  {"conn": n, "event": "mail", "from": "...", "to": [...], "raw": "...",
   "subject": "...", "from_header": "...", "message_id": "...", "body": "...",
   "defects": [...]}

The "mail" event carries the message as received (raw) and as Python's e-mail
parser reads it (decoded subject, display name and body), so a test sees both
the wire form and whether the message is well formed.

Prints "READY <port>" on stdout once it accepts connections. Stops by itself
after --lifetime seconds, or earlier when its standard input closes.
"""

import argparse
import asyncio
import warnings
import email
import email.header
import email.policy
import json
import socket
import ssl
import sys
import threading
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

args = None
record_lock = threading.Lock()
conn_counter = [0]


def record(entry):
    with record_lock:
        with open(args.record, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry, ensure_ascii=False) + "\n")


def bound_socket():
    """A socket bound to a port of 127.0.0.1 the system chooses, not listening
    yet. The server listens on this very socket: a port found free and let go
    before the server binds it again could be taken meanwhile, by another
    test's server or by a connection as its own local port."""
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind(("127.0.0.1", 0))
    return s


class RecordingSMTP(SMTP):
    """SMTP that writes down every line in both directions."""

    def _client_connected_cb(self, reader, writer):
        super()._client_connected_cb(reader, writer)
        conn_counter[0] += 1
        self.conn_id = conn_counter[0]
        # StreamReader.readline() reads through readuntil(), so one wrapper sees every line.
        original_readuntil = reader.readuntil

        async def readuntil(separator=b"\n"):
            line = await original_readuntil(separator)
            record({"conn": self.conn_id, "dir": "C", "line": line.decode("utf-8", "replace")})
            return line

        reader.readuntil = readuntil

    async def push(self, status):
        if args.slow_ms > 0:
            await asyncio.sleep(args.slow_ms / 1000.0)
        if args.slow_greeting_ms > 0 and not getattr(self, "greeted", False):
            await asyncio.sleep(args.slow_greeting_ms / 1000.0)
        self.greeted = True
        text = status if isinstance(status, str) else status.decode("utf-8", "replace")
        record({"conn": getattr(self, "conn_id", 0), "dir": "S", "line": text})
        await super().push(status)

    def connection_made(self, transport):
        seen_starttls = self._original_transport is not None
        super().connection_made(transport)
        if seen_starttls:
            record({"conn": getattr(self, "conn_id", 0), "event": "tls"})


class Handler:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in args.reject:
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        raw = envelope.original_content or envelope.content
        if isinstance(raw, bytes):
            raw_text = raw.decode("utf-8", "replace")
        else:
            raw_text = raw
            raw = raw.encode("utf-8")
        message = email.message_from_bytes(raw, policy=email.policy.default)
        body = ""
        try:
            body = message.get_content()
        except Exception as error:  # recorded as a defect
            body = "<unreadable: %s>" % error
        defects = [type(d).__name__ for d in message.defects]
        for name in ("Subject", "From", "To", "Date", "Message-ID"):
            value = message.get(name)
            if value is not None:
                defects += [type(d).__name__ for d in getattr(value, "defects", ())]
        record({
            "conn": getattr(server, "conn_id", 0),
            "event": "mail",
            "from": envelope.mail_from,
            "to": envelope.rcpt_tos,
            "raw": raw_text,
            "subject": str(message.get("Subject", "")),
            "from_header": str(message.get("From", "")),
            "from_name": message["From"].addresses[0].display_name if message.get("From") else "",
            "to_header": str(message.get("To", "")),
            "date": str(message.get("Date", "")),
            "mime_version": str(message.get("MIME-Version", "")),
            "message_id": str(message.get("Message-ID", "")),
            "transfer_encoding": str(message.get("Content-Transfer-Encoding", "")),
            "content_type": message.get_content_type(),
            "charset": str(message.get_content_charset()),
            "body": body,
            "defects": defects,
        })
        return "250 Message accepted for delivery"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = False
    login = password = ""
    if isinstance(auth_data, LoginPassword):
        login = auth_data.login.decode("utf-8", "replace")
        password = auth_data.password.decode("utf-8", "replace")
        ok = login == args.user and password == args.password
    record({"conn": getattr(server, "conn_id", 0), "event": "auth", "mechanism": mechanism,
            "login": login, "password": password, "ok": ok})
    return AuthResult(success=ok, handled=False)


class RecordingController(Controller):
    """Serves on `sock` (bound, not listening), on the port it is bound to."""

    def __init__(self, handler, sock, **kwargs):
        self.sock = sock
        super().__init__(handler, hostname="127.0.0.1", port=sock.getsockname()[1], **kwargs)

    def factory(self):
        return RecordingSMTP(self.handler, **self.SMTP_kwargs)

    def _create_server(self):
        return self.loop.create_server(self._factory_invoker, sock=self.sock, ssl=self.ssl_context)


def main():
    global args
    parser = argparse.ArgumentParser()
    parser.add_argument("--record", required=True)
    parser.add_argument("--user", default="alarm@daq.test")
    parser.add_argument("--password", default="abcdefghijklmnop")
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    parser.add_argument("--reject", action="append", default=[])
    parser.add_argument("--slow-ms", type=int, default=0)
    parser.add_argument("--slow-greeting-ms", type=int, default=0)
    parser.add_argument("--lifetime", type=float, default=60.0)
    args = parser.parse_args()
    warnings.simplefilter("ignore", DeprecationWarning)

    open(args.record, "w").close()
    kwargs = dict(
        server_hostname="mail.test",
        authenticator=authenticator,
        auth_require_tls=False,
        auth_exclude_mechanism=["PLAIN"],
        enable_SMTPUTF8=False,
    )
    if args.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        kwargs["tls_context"] = context
    # The controller's own start-up probe would show up as a connection of its
    # own; it only reads the greeting, so it is recorded and ignored by tests.
    slow, slow_greeting = args.slow_ms, args.slow_greeting_ms
    args.slow_ms = args.slow_greeting_ms = 0
    controller = RecordingController(Handler(), bound_socket(), **kwargs)
    controller.start()
    args.slow_ms, args.slow_greeting_ms = slow, slow_greeting
    print("READY %d" % controller.port, flush=True)

    stop = threading.Event()

    def watch_stdin():
        try:
            while sys.stdin.buffer.read(1):
                pass
        finally:
            stop.set()

    threading.Thread(target=watch_stdin, daemon=True).start()
    stop.wait(args.lifetime)
    controller.stop()


if __name__ == "__main__":
    main()
