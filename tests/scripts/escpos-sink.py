#!/usr/bin/python3
"""A raw-TCP ESC/POS printer on loopback for tests: it keeps what it is sent.

    escpos-sink.py OUTPUT [--mode MODE] [--lifetime SECONDS]

Listens on 127.0.0.1 on a free port and prints "porta N" on standard output. The bytes
of each connection are appended to OUTPUT; when a connection ends it prints
"fechada N" (the bytes of that connection). Modes:
  pronta        answers the status queries (DLE EOT n) as a ready printer (default)
  muda          answers nothing, as a printer without status
  sem-papel     answers that the paper is out
  tampa-aberta  answers that the cover is open
  parada        accepts and never reads, with a small receive buffer, so that the
                sender's writes stall
Queries are answered only before the first ESC @, since raster data may hold the
same bytes. It stops by itself after SECONDS (60).
"""
import argparse
import select
import socket
import sys
import time

DLE, EOT, ESC = 0x10, 0x04, 0x1B
READY = 0x12  # the fixed bits of a status byte
ANSWERS = {
    "pronta": {2: READY, 4: READY},
    "sem-papel": {2: READY | 0x20, 4: READY | 0x60},
    "tampa-aberta": {2: READY | 0x04, 4: READY},
}


def answer_queries(head, mode):
    """The answers to the status queries in `head`, the bytes before ESC @."""
    answers = bytearray()
    table = ANSWERS.get(mode)
    for i in range(len(head) - 2):
        if head[i] == DLE and head[i + 1] == EOT and table is not None:
            answers.append(table.get(head[i + 2], READY))
    return bytes(answers)


def serve(connection, output, mode, deadline):
    received = bytearray()
    answered = 0
    initialised = False
    while time.monotonic() < deadline:
        ready, _, _ = select.select([connection], [], [], 0.2)
        if not ready:
            continue
        chunk = connection.recv(65536)
        if not chunk:
            break
        received += chunk
        if not initialised:
            start = received.find(bytes([ESC, ord("@")]))
            initialised = start >= 0
            head = received if start < 0 else received[:start]
            answers = answer_queries(head, mode)
            if len(answers) > answered:
                connection.sendall(answers[answered:])
                answered = len(answers)
    with open(output, "ab") as file:
        file.write(received)
    print("fechada", len(received), flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("output")
    parser.add_argument("--mode", default="pronta",
                        choices=["pronta", "muda", "sem-papel", "tampa-aberta", "parada"])
    parser.add_argument("--lifetime", type=float, default=60)
    args = parser.parse_args()
    deadline = time.monotonic() + args.lifetime

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    if args.mode == "parada":
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    print("porta", listener.getsockname()[1], flush=True)
    held = []
    while time.monotonic() < deadline:
        ready, _, _ = select.select([listener], [], [], 0.2)
        if not ready:
            continue
        connection, _ = listener.accept()
        if args.mode == "parada":
            held.append(connection)  # never read
        else:
            with connection:
                serve(connection, args.output, args.mode, deadline)
    return 0


if __name__ == "__main__":
    sys.exit(main())
