#!/usr/bin/env python3
"""`syslog_receiver.py SOCKET LOG`: a syslog of the check's own. Binds the
datagram socket SOCKET (writable by every account, as /dev/log is) and appends
each record it receives to LOG on a line of its own, line feeds inside a
record written as \\n, until it is killed."""
import os
import socket
import sys

if len(sys.argv) != 3:
    sys.exit("usage: syslog_receiver.py SOCKET LOG")
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(sys.argv[1])
os.chmod(sys.argv[1], 0o666)
with open(sys.argv[2], "ab", buffering=0) as out:
    while True:
        out.write(s.recv(1 << 20).replace(b"\n", b"\\n") + b"\n")
