#!/usr/bin/env python3
"""Writes a Windows icon (.ico) holding the given PNG images as they are.
Usage: make_ico.py OUT.ico IMAGE.png ..."""
import struct
import sys


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"make_ico: not a PNG image")
    return struct.unpack(">II", data[16:24])


def main(out, images):
    blobs = [open(name, "rb").read() for name in images]
    header = struct.pack("<HHH", 0, 1, len(blobs))
    offset = 6 + 16 * len(blobs)
    entries = b""
    for blob in blobs:
        width, height = png_size(blob)
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    with open(out, "wb") as ico:
        ico.write(header + entries + b"".join(blobs))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
