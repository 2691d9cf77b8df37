#!/usr/bin/env python3
"""`version_resource.py EXE VERSION`: status 0 when the Windows program EXE
carries the version resource of VERSION (major.minor.patch): the fixed file
information holds it as four 16-bit numbers, major and minor in the first
word, patch and 0 in the next, and the version string is there in UTF-16."""
import struct
import sys


def main(exe_path, version):
    exe = open(exe_path, "rb").read()
    major, minor, patch = (int(n) for n in version.split("."))
    at = exe.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0:
        sys.exit(f"{exe_path}: no VS_FIXEDFILEINFO")
    ms, ls = struct.unpack_from("<II", exe, at + 8)
    found = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    if found != (major, minor, patch, 0):
        sys.exit(f"{exe_path}: the fixed file information says {found}")
    if version.encode("utf-16-le") not in exe:
        sys.exit(f"{exe_path}: no version string {version}")


if len(sys.argv) != 3:
    sys.exit("usage: version_resource.py EXE VERSION")
main(sys.argv[1], sys.argv[2])
