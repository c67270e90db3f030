#!/usr/bin/env python3
"""Facts of an X window dump (xwd) for the Windows leg's screenshots.

    xwd_info.py FILE colours      how many distinct colours (of a sample of the pixels)
    xwd_info.py FILE pixel X Y    the pixel's colour as #rrggbb
"""
import struct
import sys


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
    if bits_per_pixel not in (24, 32):
        sys.exit(f"xwd_info: {bits_per_pixel} bits per pixel; only 24 and 32 are read")
    pixels = header_size + ncolors * 12
    order = "<" if byte_order == 0 else ">"
    return data, pixels, width, height, bytes_per_line, order, bits_per_pixel // 8


def pixel(image, x, y):
    data, pixels, _, _, bytes_per_line, order, size = image
    start = pixels + y * bytes_per_line + x * size
    return int.from_bytes(data[start : start + size], "little" if order == "<" else "big") & 0xFFFFFF


def main():
    image = read(sys.argv[1])
    width, height = image[2], image[3]
    if sys.argv[2] == "colours":
        seen = {pixel(image, x, y) for y in range(0, height, 7) for x in range(0, width, 7)}
        print(len(seen))
    elif sys.argv[2] == "pixel":
        print("#%06x" % pixel(image, int(sys.argv[3]), int(sys.argv[4])))
    else:
        sys.exit("usage: xwd_info.py FILE colours | pixel X Y")


main()
