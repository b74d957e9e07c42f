#!/usr/bin/env python3
r"""Write one type-2+ packet holding one netmail, the way DLWard writes its
pause requests, so that the crashmail harness can be exercised on its own.

Usage (all options have defaults, see --help):

  make_test_packet.py --out-dir DIR --orig 2:2490/1234.0 --dest 2:2490/1000.0 \
      --pkt-password SECRET --from-name "Joe Sysop" --to-name AreaFix \
      --subject AFPW --body "%PAUSE" [--when 2000-01-05T07:08:09.10] \
      [--counter 1] [--truncate N] [--capability 0]

Addresses are given as zone:net/node.point (a missing ".point" means 0).
A body line starting with "-" has to be given as --body=-*.
The file name is built like DLWard's: 4 hex digits of hour*256+minute and
4 hex digits of (counter + second*256+hundredths), then ".PKT".  --name
overrides it.  --truncate N cuts the finished file to N bytes, a negative
N drops -N bytes from its end (to provoke a rejection).  --capability 0
writes a plain type-2 header (both capability words 0) for comparison.
The path of the written file is printed on stdout.
"""
import argparse
import datetime
import os
import re
import struct
import sys

MONTH_NAMES = ["Jan", "Feb", "Mar", "Apr", "May", "Jun",
               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
def project_version():
    """The version of project() in the top CMakeLists.txt, as the banner has it."""
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "CMakeLists.txt")
    with open(top, encoding="utf-8") as cmake:
        match = re.search(r"project\(dlward\s+VERSION\s+([0-9.]+)", cmake.read())
    return match.group(1)


BANNER = "DLWard  v%s " % project_version()

# Packet header, 58 bytes, little-endian 16-bit words unless noted.
HDR_ORIG_NODE = 0
HDR_DEST_NODE = 2
HDR_YEAR = 4            # the whole year
HDR_MONTH = 6           # 0 = January
HDR_DAY = 8
HDR_HOUR = 10
HDR_MINUTE = 12
HDR_SECOND = 14
HDR_BAUD = 16
HDR_PKT_TYPE = 18       # 2
HDR_ORIG_NET = 20
HDR_DEST_NET = 22
HDR_PROD_CODE_LO = 24   # byte
HDR_PROD_REV_MAJ = 25   # byte
HDR_PASSWORD = 26       # 8 bytes, zero filled, no terminator at 8 chars
HDR_ORIG_ZONE = 34
HDR_DEST_ZONE = 36
HDR_AUX_NET = 38
HDR_CAPWORD_COPY = 40   # 0x0100, byte-swapped copy
HDR_PROD_CODE_HI = 42   # byte
HDR_PROD_REV_MIN = 43   # byte
HDR_CAPWORD = 44        # 0x0001
HDR_ORIG_ZONE2 = 46
HDR_DEST_ZONE2 = 48
HDR_ORIG_POINT = 50
HDR_DEST_POINT = 52
HDR_PROD_DATA = 54      # 4 bytes
HDR_SIZE = 58

# Packed message, fixed part.
MSG_TYPE = 0            # 2
MSG_ORIG_NODE = 2
MSG_DEST_NODE = 4
MSG_ORIG_NET = 6
MSG_DEST_NET = 8
MSG_ATTRIBUTE = 10
MSG_COST = 12
MSG_DATE = 14           # 19 chars + NUL
MSG_FIXED_SIZE = 34


def parse_address(text):
    zone, rest = text.split(":", 1)
    net, rest = rest.split("/", 1)
    node, _, point = rest.partition(".")
    return tuple(int(x) for x in (zone, net, node, point or "0"))


def short_text(addr):
    return "%d:%d/%d" % addr[:3]


def msgid_text(addr):
    return short_text(addr) + (".%d" % addr[3] if addr[3] > 0 else "")


def put16(buf, offset, value):
    struct.pack_into("<H", buf, offset, value & 0xFFFF)


def build_header(orig, dest, when, password, capability):
    hdr = bytearray(HDR_SIZE)
    for off, val in ((HDR_ORIG_NODE, orig[2]), (HDR_DEST_NODE, dest[2]),
                     (HDR_YEAR, when.year), (HDR_MONTH, when.month - 1),
                     (HDR_DAY, when.day), (HDR_HOUR, when.hour),
                     (HDR_MINUTE, when.minute), (HDR_SECOND, when.second),
                     (HDR_BAUD, 0), (HDR_PKT_TYPE, 2),
                     (HDR_ORIG_NET, orig[1]), (HDR_DEST_NET, dest[1]),
                     (HDR_ORIG_ZONE, orig[0]), (HDR_DEST_ZONE, dest[0]),
                     (HDR_AUX_NET, 0),
                     (HDR_CAPWORD_COPY, ((capability & 0xFF) << 8)
                      | (capability >> 8)),
                     (HDR_CAPWORD, capability),
                     (HDR_ORIG_ZONE2, orig[0]), (HDR_DEST_ZONE2, dest[0]),
                     (HDR_ORIG_POINT, orig[3]), (HDR_DEST_POINT, dest[3])):
        put16(hdr, off, val)
    pw = password.encode("latin-1")[:8]
    hdr[HDR_PASSWORD:HDR_PASSWORD + len(pw)] = pw
    return hdr


def date_text(when):
    return "%02d %s %02d  %02d:%02d:%02d" % (
        when.day, MONTH_NAMES[when.month - 1], when.year % 100,
        when.hour, when.minute, when.second)


def serial(when, counter):
    """Seconds since 1970 at the run's first message, one up per message."""
    return "%08X" % ((int(when.timestamp()) + counter - 1) & 0xFFFFFFFF)


def build_text(orig, dest, msgid_serial, body):
    lines = ["\x01INTL %s %s" % (short_text(dest), short_text(orig))]
    if orig[3] > 0:
        lines.append("\x01FMPT %d" % orig[3])
    if dest[3] > 0:
        lines.append("\x01TOPT %d" % dest[3])
    lines.append("\x01MSGID: %s %s" % (msgid_text(orig), msgid_serial))
    lines.append("\x01PID: " + BANNER)
    lines.extend(body)
    lines.append("--- " + BANNER)
    return "".join(line + "\r" for line in lines)


def build_message(orig, dest, when, args, msgid_serial):
    fixed = bytearray(MSG_FIXED_SIZE)
    for off, val in ((MSG_TYPE, 2), (MSG_ORIG_NODE, orig[2]),
                     (MSG_DEST_NODE, dest[2]), (MSG_ORIG_NET, orig[1]),
                     (MSG_DEST_NET, dest[1]), (MSG_ATTRIBUTE, 0x0001),
                     (MSG_COST, 0)):
        put16(fixed, off, val)
    fixed[MSG_DATE:MSG_DATE + 19] = date_text(when).encode("latin-1")
    text = build_text(orig, dest, msgid_serial, args.body)
    tail = b"".join(s.encode("latin-1") + b"\0" for s in
                    (args.to_name, args.from_name, args.subject, text))
    return bytes(fixed) + tail


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--out-dir", default=".")
    ap.add_argument("--name", help="file name instead of the DLWard-style one")
    ap.add_argument("--orig", default="2:2490/1234.0")
    ap.add_argument("--dest", default="2:2490/1000.0")
    ap.add_argument("--pkt-password", default="")
    ap.add_argument("--from-name", default="Joe Sysop")
    ap.add_argument("--to-name", default="AreaFix")
    ap.add_argument("--subject", default="")
    ap.add_argument("--body", action="append",
                    help="body line, may be repeated (default %%PAUSE)")
    ap.add_argument("--when", help="ISO local time, default now")
    ap.add_argument("--counter", type=int, default=1)
    ap.add_argument("--truncate", type=int)
    ap.add_argument("--capability", type=lambda t: int(t, 0), default=1,
                    help="capability word (default 1 = type 2+; 0 gives a "
                    "plain type-2 header, for experiments)")
    args = ap.parse_args()
    if args.body is None:
        args.body = ["%PAUSE"]
    if len(args.pkt_password) > 8:
        sys.exit("packet password longer than 8 characters")

    when = (datetime.datetime.fromisoformat(args.when) if args.when
            else datetime.datetime.now())
    orig, dest = parse_address(args.orig), parse_address(args.dest)
    time_word = when.hour * 256 + when.minute
    second_word = when.second * 256 + when.microsecond // 10000
    msgid_serial = serial(when, args.counter)
    data = (bytes(build_header(orig, dest, when, args.pkt_password,
                                    args.capability))
            + build_message(orig, dest, when, args, msgid_serial) + b"\0\0")
    if args.truncate is not None:
        data = data[:args.truncate]

    name = args.name or "%04X%04X.PKT" % (
        time_word, (args.counter + second_word) & 0xFFFF)
    path = os.path.join(args.out_dir, name)
    with open(path, "wb") as f:
        f.write(data)
    print(path)


if __name__ == "__main__":
    main()
