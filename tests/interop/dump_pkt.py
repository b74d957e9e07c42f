#!/usr/bin/env python3
"""Print a type-2 / 2+ packet as JSON: header fields and each packed message.

Usage: dump_pkt.py FILE [--text]

With --text only the message texts are printed (kludge marker shown as
"^A", carriage returns as line ends), which is how the harness shows
AreaFix replies.  Reading stops quietly at a truncated message; the JSON
then has "truncated": true.
"""
import json
import struct
import sys

HDR_SIZE = 58
MSG_FIXED_SIZE = 34

# (name, offset) of the 16-bit header words.
HEADER_WORDS = (
    ("orig_node", 0), ("dest_node", 2), ("year", 4), ("month", 6),
    ("day", 8), ("hour", 10), ("minute", 12), ("second", 14), ("baud", 16),
    ("packet_type", 18), ("orig_net", 20), ("dest_net", 22),
    ("orig_zone_fts1", 34), ("dest_zone_fts1", 36), ("aux_net", 38),
    ("capability_copy", 40), ("capability", 44), ("orig_zone", 46),
    ("dest_zone", 48), ("orig_point", 50), ("dest_point", 52))
MESSAGE_WORDS = (
    ("message_type", 0), ("orig_node", 2), ("dest_node", 4),
    ("orig_net", 6), ("dest_net", 8), ("attribute", 10), ("cost", 12))


def word(data, offset):
    return struct.unpack_from("<H", data, offset)[0]


def cstring(data, pos, limit=None):
    """Zero-terminated string at pos; returns (text, next pos, complete)."""
    end = data.find(b"\0", pos, len(data) if limit is None else pos + limit)
    if end < 0:
        return data[pos:].decode("latin-1"), len(data), False
    return data[pos:end].decode("latin-1"), end + 1, True


def parse_header(data):
    hdr = {name: word(data, off) for name, off in HEADER_WORDS}
    hdr["product_code_lo"] = data[24]
    hdr["product_rev_major"] = data[25]
    hdr["password"] = data[26:34].split(b"\0", 1)[0].decode("latin-1")
    hdr["password_hex"] = data[26:34].hex()
    hdr["product_code_hi"] = data[42]
    hdr["product_rev_minor"] = data[43]
    hdr["product_data_hex"] = data[54:58].hex()
    return hdr


def parse_message(data, pos):
    msg = {name: word(data, pos + off) for name, off in MESSAGE_WORDS}
    msg["date"], _, _ = cstring(data, pos + 14, 20)
    pos += MSG_FIXED_SIZE
    complete = True
    for field in ("to_name", "from_name", "subject", "text"):
        msg[field], pos, ok = cstring(data, pos)
        complete = complete and ok
    msg["lines"] = msg["text"].split("\r")
    return msg, pos, complete


def parse_packet(data):
    result = {"size": len(data), "truncated": len(data) < HDR_SIZE}
    if result["truncated"]:
        return result
    result["header"] = parse_header(data)
    result["messages"] = []
    pos = HDR_SIZE
    while pos + 2 <= len(data) and word(data, pos) == 2:
        if pos + MSG_FIXED_SIZE > len(data):
            result["truncated"] = True
            break
        msg, pos, complete = parse_message(data, pos)
        result["messages"].append(msg)
        if not complete:
            result["truncated"] = True
            break
    result["trailer_ok"] = (not result["truncated"]
                           and data[pos:pos + 2] == b"\0\0")
    result["bytes_after_trailer"] = max(0, len(data) - pos - 2)
    return result


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        packet = parse_packet(f.read())
    if "--text" in sys.argv[2:]:
        for msg in packet["messages"]:
            print("From: %s  To: %s  Subj: %s" % (
                msg["from_name"], msg["to_name"], msg["subject"]))
            print(msg["text"].replace("\x01", "^A").replace("\r", "\n"))
        return
    json.dump(packet, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
