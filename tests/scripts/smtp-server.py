"""SMTP server for the tests: three listeners on loopback that store what they receive.

  plain     no TLS, AUTH over the plain connection
  starttls  STARTTLS offered; AUTH only after it
  tls       implicit TLS from the first byte

Any login is accepted with the given password, so that each test can use a login of
its own. Every AUTH attempt is appended to OUT/auth.log as "mode login success". Each
message is stored in a folder OUT/messages/N with:
  message.eml     the bytes received after DATA
  envelope.json   mode, TLS state, login, MAIL FROM and the RCPT TO list
  decoded.json    the message decoded by Python's email package: header names, the
                  decoded Subject and From, the HTML body and the attachments
  attachment-K    the bytes of attachment K
The folder appears whole (renamed into place), so a reader never sees half of it.

Usage: smtp-server.py OUT_DIR CERT KEY PASSWORD PORTS_FILE
Writes "plain=P starttls=P tls=P" to PORTS_FILE once every listener is up.
"""

import asyncio
import email
import email.header
import email.policy
import itertools
import json
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult


def decode(raw):
    message = email.message_from_bytes(raw, policy=email.policy.default)
    sender = message["From"]
    mailbox = sender.addresses[0] if sender is not None and sender.addresses else None
    html = None
    attachments = []
    for part in message.walk():
        if part.is_multipart():
            continue
        if part.get_content_disposition() == "attachment":
            attachments.append({
                "filename": part.get_filename(),
                "content_type": part.get_content_type(),
                "bytes": part.get_payload(decode=True),
            })
        elif part.get_content_type() == "text/html" and html is None:
            html = part.get_content()
    return {
        "headers": [name for name, _ in message.items()],
        "subject": str(message["Subject"]) if message["Subject"] is not None else None,
        "from_name": mailbox.display_name if mailbox else None,
        "from_address": mailbox.addr_spec if mailbox else None,
        "to": [a.addr_spec for a in message["To"].addresses] if message["To"] else [],
        "html": html,
        "date": message["Date"] is not None,
        "message_id": message["Message-ID"],
    }, attachments


class Store:
    def __init__(self, out_dir):
        self.out_dir = out_dir
        self.messages = os.path.join(out_dir, "messages")
        os.makedirs(self.messages, exist_ok=True)
        self.counter = itertools.count(1)

    def log_auth(self, mode, login, success):
        with open(os.path.join(self.out_dir, "auth.log"), "a", encoding="utf-8") as f:
            f.write(f"{mode} {login} {'ok' if success else 'refused'}\n")

    def save(self, mode, session, envelope):
        n = next(self.counter)
        staging = os.path.join(self.out_dir, f".staging-{n}")
        os.makedirs(staging)
        raw = envelope.original_content or envelope.content
        with open(os.path.join(staging, "message.eml"), "wb") as f:
            f.write(raw)
        login = session.auth_data.login.decode() if session.auth_data else None
        with open(os.path.join(staging, "envelope.json"), "w", encoding="utf-8") as f:
            json.dump({
                "mode": mode,
                "tls": mode == "tls" or session.ssl is not None,
                "login": login,
                "mail_from": envelope.mail_from,
                "rcpt_tos": envelope.rcpt_tos,
            }, f)
        decoded, attachments = decode(raw)
        decoded["attachments"] = []
        for k, attachment in enumerate(attachments, 1):
            name = f"attachment-{k}"
            with open(os.path.join(staging, name), "wb") as f:
                f.write(attachment["bytes"] or b"")
            decoded["attachments"].append({
                "filename": attachment["filename"],
                "content_type": attachment["content_type"],
                "file": name,
            })
        with open(os.path.join(staging, "decoded.json"), "w", encoding="utf-8") as f:
            json.dump(decoded, f, ensure_ascii=False)
        os.rename(staging, os.path.join(self.messages, str(n)))


class Handler:
    def __init__(self, store, mode):
        self.store = store
        self.mode = mode

    async def handle_DATA(self, server, session, envelope):
        self.store.save(self.mode, session, envelope)
        return "250 OK"


def authenticator(store, mode, password):
    def check(server, session, envelope, mechanism, auth_data):
        login = auth_data.login.decode(errors="replace")
        success = auth_data.password.decode(errors="replace") == password
        store.log_auth(mode, login, success)
        return AuthResult(success=success, handled=False, auth_data=auth_data)
    return check


async def main(out_dir, cert, key, password, ports_file):
    store = Store(out_dir)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    loop = asyncio.get_running_loop()

    def factory(mode, tls_context=None, auth_require_tls=False):
        return lambda: SMTP(Handler(store, mode), hostname="localhost",
                            tls_context=tls_context, auth_required=True,
                            auth_require_tls=auth_require_tls,
                            authenticator=authenticator(store, mode, password), loop=loop)

    servers = {
        "plain": await loop.create_server(factory("plain"), "127.0.0.1", 0),
        "starttls": await loop.create_server(
            factory("starttls", tls_context=context, auth_require_tls=True), "127.0.0.1", 0),
        "tls": await loop.create_server(factory("tls"), "127.0.0.1", 0, ssl=context),
    }
    ports = " ".join(f"{mode}={server.sockets[0].getsockname()[1]}"
                     for mode, server in servers.items())
    with open(ports_file + ".tmp", "w") as f:
        f.write(ports + "\n")
    os.rename(ports_file + ".tmp", ports_file)
    await asyncio.Event().wait()


if __name__ == "__main__":
    asyncio.run(main(*sys.argv[1:6]))
