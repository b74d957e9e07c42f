#!/usr/bin/env python3
"""Read one node's state out of a crashmail config file.

Usage: crashmail_config.py CONFIG NODE_ADDRESS [SUFFIX]

Prints three key=value lines (SUFFIX, e.g. "_after", appended to each key):

  node_flags    the flags on the node's NODE line, blank-separated
  node_passive  1 when the NODE line carries PASSIVE, else 0
  links         comma-separated tags of the areas whose EXPORT lines hold
                the node (abbreviated EXPORT entries such as ".5" or "3/2"
                expanded the way crashmail reads them)
"""
import shlex
import sys


def full_address(text):
    zone, rest = text.split(":", 1)
    net, rest = rest.split("/", 1)
    node, _, point = rest.partition(".")
    return (int(zone), int(net), int(node), int(point or 0))


def expand_exports(tokens):
    """Expands EXPORT entries; each may abbreviate using the one before."""
    zone = net = node = 0
    for tok in tokens:
        tok = tok.lstrip("!@%")
        if ":" in tok:
            zone, net, node, point = full_address(tok)
        elif "/" in tok:
            net_text, _, rest = tok.partition("/")
            node_text, _, point_text = rest.partition(".")
            net, node, point = int(net_text), int(node_text), int(point_text or 0)
        elif tok.startswith("."):
            point = int(tok[1:])
        else:
            node_text, _, point_text = tok.partition(".")
            node, point = int(node_text), int(point_text or 0)
        yield (zone, net, node, point)


def read_state(path, node):
    flags, links, area = None, [], None
    with open(path, encoding="latin-1") as f:
        for line in f:
            try:
                words = shlex.split(line, comments=False)
            except ValueError:
                continue
            if not words:
                continue
            key = words[0].upper()
            if key == "NODE" and full_address(words[1]) == node:
                flags = [w.upper() for w in words[4:]]
            elif key in ("AREA", "NETMAIL", "LOCALAREA"):
                area = words[1]
            elif key == "EXPORT" and area and node in expand_exports(words[1:]):
                links.append(area)
    return flags or [], links


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    flags, links = read_state(sys.argv[1], full_address(sys.argv[2]))
    suffix = sys.argv[3] if len(sys.argv) == 4 else ""
    print("node_flags%s=%s" % (suffix, " ".join(flags)))
    print("node_passive%s=%d" % (suffix, "PASSIVE" in flags))
    print("links%s=%s" % (suffix, ",".join(links)))


if __name__ == "__main__":
    main()
