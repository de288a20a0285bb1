"""A local SMTP sink: the sync server delivers its mail here, and a journey reads it as the
person reads their inbox. Plain SMTP on loopback, no authentication, every message kept."""

import email
import email.policy
import re
import socket
import socketserver
import threading
import time


class _Session(socketserver.StreamRequestHandler):
    def _say(self, line):
        self.wfile.write((line + "\r\n").encode())
        self.wfile.flush()

    def handle(self):
        self._say("220 localhost journey mail sink")
        recipients = []
        while True:
            raw = self.rfile.readline()
            if not raw:
                return
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            verb = line[:4].upper()
            if verb in ("HELO", "EHLO"):
                self._say("250 localhost")
            elif verb == "MAIL":
                recipients = []
                self._say("250 OK")
            elif verb == "RCPT":
                found = re.search(r"<([^>]*)>", line)
                recipients.append(found.group(1) if found else line[8:].strip())
                self._say("250 OK")
            elif verb == "DATA":
                self._say("354 End data with <CR><LF>.<CR><LF>")
                body = []
                while True:
                    part = self.rfile.readline()
                    if not part or part in (b".\r\n", b".\n"):
                        break
                    body.append(part[1:] if part.startswith(b"..") else part)
                self.server.sink.keep(recipients, b"".join(body))
                self._say("250 OK")
            elif verb == "QUIT":
                self._say("221 Bye")
                return
            elif verb in ("RSET", "NOOP"):
                self._say("250 OK")
            else:
                self._say("502 Not implemented")


class _Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


class Mail:
    def __init__(self, recipients, message):
        self.to = recipients
        self.subject = str(message.get("Subject", ""))
        part = message.get_body(preferencelist=("plain", "html"))
        self.text = part.get_content() if part is not None else ""

    def code(self):
        """The first group of six digits (a sign-up code, possibly written as 123 456)."""
        found = re.search(r"\b(\d{3})[ -]?(\d{3})\b", self.text)
        if not found:
            raise AssertionError("no code in the mail: " + self.text[:400])
        return found.group(1) + found.group(2)


class MailSink:
    def __init__(self, folder):
        self._folder = folder
        self._mails = []
        self._lock = threading.Condition()
        self._server = _Server(("127.0.0.1", 0), _Session)
        self._server.sink = self
        self.port = self._server.server_address[1]
        threading.Thread(target=self._server.serve_forever, daemon=True).start()

    def keep(self, recipients, data):
        message = email.message_from_bytes(data, policy=email.policy.default)
        with self._lock:
            index = len(self._mails)
            self._mails.append(Mail(recipients, message))
            with open(f"{self._folder}/mail-{index:02d}.eml", "wb") as out:
                out.write(data)
            self._lock.notify_all()

    def wait_for(self, to, after=0, timeout=30.0):
        """The first mail to `to` among those that came after the first `after` mails."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                for mail in self._mails[after:]:
                    if any(to.lower() == r.lower() for r in mail.to):
                        return mail
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"no mail to {to} within {timeout:.0f} s")
                self._lock.wait(left)

    def count(self):
        with self._lock:
            return len(self._mails)

    def stop(self):
        self._server.shutdown()
        self._server.server_close()
