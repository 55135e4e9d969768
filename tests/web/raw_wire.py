"""Raw bytes on a socket to the server: HTTP requests as written, the
WebSocket handshake and frames built by hand (so that they can be wrong),
and reading until the server closes."""

import base64
import hashlib
import os
import socket
import struct
import time

from wire_player import STEP_SECONDS, Failure, check

WEBSOCKET_GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"


def connect(port, seconds=STEP_SECONDS, source=None):
    """A connection to the server, from the address `source` (127.0.0.2 ...)
    when given."""
    s = socket.create_connection(("127.0.0.1", port), timeout=seconds,
                                 source_address=(source, 0) if source else None)
    s.settimeout(seconds)
    return s


def read_until_closed(s, seconds=STEP_SECONDS, websocket=False, data=b""):
    """Everything the server sends (after `data`, read before) until it
    closes the connection; on a WebSocket the server's close frame is
    answered, as a page would."""
    deadline = time.monotonic() + seconds
    answered = False
    while True:
        if websocket and not answered and close_frame_of(data) is not None:
            answered = True
            try:
                s.sendall(frame(0x8, b"\x03\xe8"))
            except (BrokenPipeError, ConnectionResetError):
                pass
        left = deadline - time.monotonic()
        if left <= 0:
            raise Failure("the server kept the connection open; it sent %r" % data[:200])
        s.settimeout(left)
        try:
            chunk = s.recv(65536)
        except ConnectionResetError:
            return data
        except socket.timeout:
            continue
        if not chunk:
            return data
        data += chunk


def exchange(port, request, seconds=STEP_SECONDS, source=None):
    """Sends `request` as it is and returns all the server answers before
    it closes the connection."""
    s = connect(port, seconds, source)
    try:
        try:
            s.sendall(request)
        except (BrokenPipeError, ConnectionResetError):
            pass
        return read_until_closed(s, seconds)
    finally:
        s.close()


def status_of(response):
    """The status code of an HTTP response, or None for no response."""
    if not response:
        return None
    line = response.split(b"\r\n", 1)[0]
    parts = line.split(b" ", 2)
    check(len(parts) >= 2 and parts[0] in (b"HTTP/1.0", b"HTTP/1.1"), "not an HTTP response: %r" % line)
    return int(parts[1])


def body_of(response):
    return response.split(b"\r\n\r\n", 1)[1] if b"\r\n\r\n" in response else b""


def get(port, target, host=None, extra=b"", method=b"GET", source=None):
    host = host or ("127.0.0.1:%d" % port).encode()
    return exchange(port, method + b" " + target + b" HTTP/1.1\r\nHost: " + host +
                    b"\r\nConnection: close\r\n" + extra + b"\r\n", source=source)


def upgrade_request(port, origin=None, key=None, version=b"13", target=b"/game", method=b"GET",
                    extra=b"", host=None):
    key = key if key is not None else base64.b64encode(os.urandom(16))
    lines = [method + b" " + target + b" HTTP/1.1",
             b"Host: " + (host if host is not None else b"127.0.0.1:%d" % port),
             b"Upgrade: websocket",
             b"Connection: Upgrade"]
    if origin is not None:
        lines.append(b"Origin: " + origin)
    if key:
        lines.append(b"Sec-WebSocket-Key: " + key)
    if version:
        lines.append(b"Sec-WebSocket-Version: " + version)
    return b"\r\n".join(lines) + b"\r\n" + extra + b"\r\n", key


def accept_value(key):
    return base64.b64encode(hashlib.sha1(key + WEBSOCKET_GUID).digest())


def read_head(s, seconds=STEP_SECONDS):
    """An HTTP response head, and any bytes after it."""
    deadline = time.monotonic() + seconds
    data = b""
    while b"\r\n\r\n" not in data:
        left = deadline - time.monotonic()
        check(left > 0, "no response head: %r" % data)
        s.settimeout(left)
        chunk = s.recv(65536)
        check(chunk, "closed before the response head: %r" % data)
        data += chunk
    head, rest = data.split(b"\r\n\r\n", 1)
    return head, rest


def open_websocket(port, origin, source=None, extra=b""):
    """A socket past a good handshake, and the bytes already read after it."""
    s = connect(port, source=source)
    request, key = upgrade_request(port, origin=origin, extra=extra)
    s.sendall(request)
    head, rest = read_head(s)
    check(head.startswith(b"HTTP/1.1 101 "), "handshake refused: %r" % head)
    check(b"\r\nSec-WebSocket-Accept: " + accept_value(key) in head, "a wrong accept value: %r" % head)
    return s, rest


def frame(opcode, payload, fin=True, masked=True, rsv=0, length=None):
    """One WebSocket frame; `length` overrides the length field."""
    n = len(payload) if length is None else length
    head = bytes([(0x80 if fin else 0) | (rsv << 4) | opcode])
    mask_bit = 0x80 if masked else 0
    if n < 126:
        head += bytes([mask_bit | n])
    elif n < 1 << 16:
        head += bytes([mask_bit | 126]) + struct.pack(">H", n)
    else:
        head += bytes([mask_bit | 127]) + struct.pack(">Q", n)
    if not masked:
        return head + payload
    mask = os.urandom(4)
    return head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload))


def server_frames(data):
    """The server's frames (unmasked) in `data`, as (opcode, payload); a cut
    last frame is left out."""
    frames, pos = [], 0
    while pos + 2 <= len(data):
        opcode = data[pos] & 0x0F
        n = data[pos + 1] & 0x7F
        pos += 2
        if n == 126:
            if pos + 2 > len(data):
                break
            n = struct.unpack_from(">H", data, pos)[0]
            pos += 2
        elif n == 127:
            if pos + 8 > len(data):
                break
            n = struct.unpack_from(">Q", data, pos)[0]
            pos += 8
        if pos + n > len(data):
            break
        frames.append((opcode, data[pos:pos + n]))
        pos += n
    return frames


def close_frame_of(data):
    """(code, reason) of the server's close frame in `data`, or None."""
    for opcode, payload in server_frames(data):
        if opcode == 0x8:
            if len(payload) < 2:
                return (None, b"")
            return (struct.unpack(">H", payload[:2])[0], payload[2:])
    return None
