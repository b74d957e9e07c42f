#!/usr/bin/env python3
"""Print a stored message (*.MSG / *.msg, FTS-0001 layout) as JSON.

Usage: check_msg.py FILE [FILE...]

One JSON object per file (a JSON list when several files are given).
Name fields end at their first byte 0 (crashmail leaves stale bytes after
it); a field filled completely has no terminator.  The text runs from
offset 190 to the first byte 0 or the end of the file.  Besides the raw
"text" the object holds "lines" (split at carriage returns, a linefeed
after one dropped), "kludges" (lines that began with byte 1, marker
removed), "body" (the other lines, SEEN-BY and tear line included) and
"tear_line" (the first line starting with "---", or null).
"""
import json
import struct
import sys

FROM_NAME, FROM_LEN = 0, 36
TO_NAME, TO_LEN = 36, 36
SUBJECT, SUBJECT_LEN = 72, 72
DATE, DATE_LEN = 144, 20
HEADER_SIZE = 190

# (name, offset) of the 16-bit words after the date.  176..183 hold the
# zones and points in the variant DLWard and crashmail both write.
WORDS = (("times_read", 164), ("dest_node", 166), ("orig_node", 168),
         ("cost", 170), ("orig_net", 172), ("dest_net", 174),
         ("dest_zone", 176), ("orig_zone", 178), ("dest_point", 180),
         ("orig_point", 182), ("reply_to", 184), ("attribute", 186),
         ("next_reply", 188))


def field(data, offset, size):
    return data[offset:offset + size].split(b"\0", 1)[0].decode("latin-1")


def split_lines(text):
    lines = text.replace("\r\n", "\r").split("\r")
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def parse(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < HEADER_SIZE:
        return {"file": path, "error": "short header", "size": len(data)}
    msg = {"file": path, "size": len(data),
           "from_name": field(data, FROM_NAME, FROM_LEN),
           "to_name": field(data, TO_NAME, TO_LEN),
           "subject": field(data, SUBJECT, SUBJECT_LEN),
           "date": field(data, DATE, DATE_LEN)}
    for name, off in WORDS:
        msg[name] = struct.unpack_from("<H", data, off)[0]
    raw = data[HEADER_SIZE:]
    msg["text_terminated"] = b"\0" in raw
    msg["text"] = raw.split(b"\0", 1)[0].decode("latin-1")
    msg["lines"] = split_lines(msg["text"])
    msg["kludges"] = [l[1:] for l in msg["lines"] if l.startswith("\x01")]
    msg["body"] = [l for l in msg["lines"] if not l.startswith("\x01")]
    msg["tear_line"] = next((l for l in msg["body"] if l.startswith("---")),
                            None)
    return msg


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    results = [parse(p) for p in sys.argv[1:]]
    json.dump(results[0] if len(results) == 1 else results, sys.stdout,
              indent=1)
    print()


if __name__ == "__main__":
    main()
