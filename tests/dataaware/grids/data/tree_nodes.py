#!/usr/bin/env python3
"""The tree view's node stream, read and written with struct from the format's tables.

  tree_nodes.py dump FILE    prints one line per node, depth first
  tree_nodes.py write FILE   writes a small tree of its own
"""
import struct
import sys

FIXED = struct.Struct("<iiiiBBB3xiiiiB")  # offsets 0..38: the fixed part before the text bytes
assert FIXED.size == 39


def read_node(data, pos, level, out):
    (size,) = struct.unpack_from("<i", data, pos)
    pos += 4
    record = data[pos:pos + size]
    if len(record) < size or size < 39:
        raise ValueError("short record")
    (image, selected, state, overlay, kind, flags, expanded,
     value, len1, len2, children, text_len) = FIXED.unpack_from(record, 0)
    text = record[39:39 + text_len].decode("utf-8")
    pos += size
    s1 = data[pos:pos + max(len1, 0)].decode("utf-8")
    pos += max(len1, 0)
    s2 = data[pos:pos + max(len2, 0)].decode("utf-8")
    pos += max(len2, 0)
    out.append("%s%s|%d|%d|%d|%d|%d|%d|%d|%d|%s|%s" % (
        "  " * level, text, image, selected, state, overlay, kind, flags, expanded, value, s1, s2))
    for _ in range(children):
        pos = read_node(data, pos, level + 1, out)
    return pos


def dump(path):
    data = open(path, "rb").read()
    (count,) = struct.unpack_from("<i", data, 0)
    pos, out = 4, []
    for _ in range(count):
        pos = read_node(data, pos, 0, out)
    if pos != len(data):
        raise ValueError("%d bytes left over" % (len(data) - pos))
    print("\n".join(out))


def node(text, children=(), image=0, selected=0, state=-1, overlay=-1, kind=0, flags=0,
         expanded=0, value=0, s1="", s2=""):
    # Texts in the system code page, UTF-8; a node's text is cut to 255 bytes at a character's end.
    raw = text.encode("utf-8")[:255].decode("utf-8", "ignore").encode("utf-8")
    b1, b2 = s1.encode("utf-8"), s2.encode("utf-8")
    fixed = FIXED.pack(image, selected, state, overlay, kind, flags, expanded,
                       value, len(b1), len(b2), len(children), len(raw)) + raw
    return struct.pack("<i", len(fixed)) + fixed + b1 + b2 + b"".join(children)


def write(path):
    tree = [
        node("Fields", [
            node("Größe", kind=1, flags=1, state=1, value=7, s1="SIZE"),
            node("Colour", kind=1, flags=3, state=1, s2="colour key"),
        ], expanded=1, image=2, selected=3),
        node("Radio", [node("on", kind=2, flags=1, state=1), node("off", kind=2, state=1)]),
        node("x" * 255, overlay=0, value=-5),
    ]
    with open(path, "wb") as f:
        f.write(struct.pack("<i", len(tree)) + b"".join(tree))


if __name__ == "__main__":
    {"dump": dump, "write": write}[sys.argv[1]](sys.argv[2])
