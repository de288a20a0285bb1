"""A small SMTP server for tests (RFC 5321 with STARTTLS, RFC 3207), on 127.0.0.1.

Usage: smtp_peer.py CERT KEY
Prints the port it listens on, then one JSON line per message it took:
{"tls": bool, "from": ..., "to": [...], "data": ...}. Refuses MAIL before STARTTLS when the
client was offered it, as a careful server may, and turns a recipient starting with "busy" away
once (printing {"refused": address}).
"""
import json
import socket
import ssl
import sys
import threading

turned_away = set()


def serve(conn, context):
    f = conn.makefile("rb")
    tls = False

    def send(line):
        conn.sendall((line + "\r\n").encode())

    send("220 localhost test SMTP")
    sender, recipients = None, []
    while True:
        raw = f.readline()
        if not raw:
            return
        line = raw.decode("utf-8", "replace").rstrip("\r\n")
        verb = line.split(" ", 1)[0].upper()
        if verb == "EHLO":
            send("250-localhost")
            if not tls:
                send("250-STARTTLS")
            send("250 8BITMIME")
        elif verb == "STARTTLS" and not tls:
            send("220 go ahead")
            conn = context.wrap_socket(conn, server_side=True)
            f = conn.makefile("rb")
            tls = True
        elif verb == "MAIL":
            if not tls:
                send("530 must issue STARTTLS first")
                continue
            sender = line[len("MAIL FROM:"):].strip("<>")
            send("250 ok")
        elif verb == "RCPT":
            recipient = line[len("RCPT TO:"):].strip("<>")
            # An address starting with "busy" is turned away once, as a full mailbox may be.
            if recipient.startswith("busy") and recipient not in turned_away:
                turned_away.add(recipient)
                print(json.dumps({"refused": recipient}), flush=True)
                send("452 mailbox busy, try again later")
                continue
            recipients.append(recipient)
            send("250 ok")
        elif verb == "DATA":
            send("354 end with .")
            data = b""
            while True:
                chunk = f.readline()
                if not chunk or chunk == b".\r\n":
                    break
                data += chunk
            print(json.dumps({"tls": tls, "from": sender, "to": recipients,
                              "data": data.decode("utf-8", "replace")}), flush=True)
            send("250 taken")
            sender, recipients = None, []
        elif verb == "QUIT":
            send("221 bye")
            return
        else:
            send("502 not here")


def main():
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(sys.argv[1], sys.argv[2])
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, context), daemon=True).start()


if __name__ == "__main__":
    main()
