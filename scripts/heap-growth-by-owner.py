#!/usr/bin/env python3
"""Whose is a process's heap growth: groups the allocations of a valgrind
massif profile by who made them (the simulated instrument's records, the
test's bus and simulated instrument, libusb, the program) and prints how much
each group grew between the detailed snapshot a third of the way in and the
last but one.

    valgrind --tool=massif --detailed-freq=1 --max-snapshots=100 --depth=40 \\
        --threshold=0.01 --massif-out-file=massif.out BINARY
    scripts/heap-growth-by-owner.py massif.out

Under umockdev's preload, run BINARY with LD_PRELOAD=libumockdev-preload.so.0
so that it does not restart itself."""
import collections
import re
import sys

# A stack belongs to the owner of its innermost frame that is neither the
# allocator nor a library's container code: the first pattern that frame
# matches names the owner.
OWNERS = [
    ("the simulated instrument's records", r"^Sim::CSimInstrument::(ReceiveFromHost|Reply)|^Sim::CSimDisplay::"),
    ("the test's bus and simulated instrument", r"^UmockdevTest::|^Sim::|^umockdev|^_?umockdev"),
    ("libusb", r"^libusb|^usbi_|^op_|^linux_"),
    ("the program", r"^(Dromund|Kappel|Platform)::|^C[A-Z]\w*::|^Soak::|^TestSupport::"),
]
# The allocator, containers, strings and events of the libraries: the code
# that called them owns what they hold.
PASS_THROUGH = r"^(std::|__gnu_cxx::|operator new|malloc|calloc|realloc|g_|__libc|_dl_|0x|wx)"


def function_name(frame):
    """The frame's qualified function name, without template arguments,
    return type, parameters or where it is."""
    frame = re.sub(r" \((in |[^()]*:\d+\)).*$", "", frame)
    frame = frame.replace("(anonymous namespace)::", "")
    while re.search(r"<[^<>]*>", frame):
        frame = re.sub(r"<[^<>]*>", "", frame)
    frame = frame.split("(")[0].strip()
    return frame.split(" ")[-1]


# A frame without a name belongs to its library, when that is one of these;
# in the profiled binary itself nothing tells whose it is.
LIBRARY_OWNERS = [
    ("the test's bus and simulated instrument", r"/libumockdev"),
    ("libusb", r"/libusb-"),
    ("elsewhere: an unnamed frame of the profiled binary (profile a build with debug information)", r"/bench/"),
]


# The protocol code is shared: when the simulated instrument decodes what it
# received with it, it is the instrument's.
INSTRUMENT_DECODING = r"Sim::CSimInstrument::Handle"


def owner(stack):
    found = innermost_owner(stack)
    if found == "the program" and any(re.search(INSTRUMENT_DECODING, frame) for frame in stack):
        return "the test's bus and simulated instrument"
    return found


def innermost_owner(stack):
    for frame in stack:  # from the allocation outwards
        if "below massif's threshold" in frame:
            return "elsewhere: too small to trace (below massif's threshold)"
        name = function_name(frame)
        if name == "???":
            for owner_name, pattern in LIBRARY_OWNERS:
                if re.search(pattern, frame):
                    return owner_name
            continue
        if re.match(PASS_THROUGH, name):
            continue
        for owner_name, pattern in OWNERS:
            if re.search(pattern, name):
                return owner_name
        return "elsewhere: " + name
    return "elsewhere"


def snapshot(text):
    """(heap bytes, bytes by owner) of a detailed snapshot, or None."""
    if "heap_tree=detailed" not in text and "heap_tree=peak" not in text:
        return None
    heap = int(re.search(r"mem_heap_B=(\d+)", text).group(1))
    by_owner = collections.Counter()
    stack = []
    for line in text.split("\n"):
        node = re.match(r"(\s*)n(\d+): (\d+) (.*)", line)
        if not node:
            continue
        depth = len(node.group(1))
        stack = stack[:depth] + [re.sub(r"0x[0-9A-F]+: ", "", node.group(4))]
        if node.group(2) == "0":  # a leaf: its bytes are counted once
            by_owner[owner(stack[1:])] += int(node.group(3))
    return heap, by_owner


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    snapshots = [s for s in map(snapshot, open(sys.argv[1]).read().split("snapshot=")[1:]) if s]
    if len(snapshots) < 4:
        sys.exit("too few detailed snapshots: run massif with --detailed-freq=1")
    early, late = snapshots[len(snapshots) // 3], snapshots[-2]
    print(f"heap {early[0] // 1024} KB -> {late[0] // 1024} KB")
    growth = {name: late[1][name] - early[1][name] for name in set(early[1]) | set(late[1])}
    for name, _ in OWNERS:
        print(f"{growth.get(name, 0) / 1024:+8.1f} KB  {name}")
    elsewhere = {name: grown for name, grown in growth.items() if name.startswith("elsewhere")}
    print(f"{sum(elsewhere.values()) / 1024:+8.1f} KB  elsewhere (the C library, wxWidgets, GLib, ...)")
    for name, grown in sorted(elsewhere.items(), key=lambda item: -abs(item[1]))[:5]:
        if abs(grown) >= 1024:
            print(f"{grown / 1024:+14.1f} KB  {name[len('elsewhere: '):]}")

main()
