#!/usr/bin/env python3
"""Writes the hand-made seeds of the fuzz targets into tests/fuzz/seeds/:
whole updates played as scripts for fuzz_replies, instruments for
fuzz_identification, command lines, fault lists, manifests, hex lines,
interface paths, driver dates and session log entries for the targets of
those, and inputs at each target's largest size
(scripts/fuzz.sh gives the sizes). The minimised corpora of the fuzzing
campaigns sit beside these files.

    tests/fuzz/make-seeds.py
"""
import json
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SEEDS = os.path.join(HERE, "seeds")

LARGEST_FRAME = 0xC000  # one bulk transfer of the instrument
LARGEST_SCRIPT = 65536  # a whole update and a largest frame besides
LARGEST_INF = 65536
LARGEST_DEVICE = 4096  # every descriptor and answer of one device at full length


def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc


def frame(protocol, version, kind, payload=b""):
    body = struct.pack(">IIII", len(payload) + 18, protocol, version, kind) + payload
    return body + struct.pack(">H", crc16(body))


def write(target, name, data):
    os.makedirs(os.path.join(SEEDS, target), exist_ok=True)
    with open(os.path.join(SEEDS, target, name), "wb") as out:
        out.write(data)


# fuzz_replies: see tests/fuzz/ReplyFuzz.cpp for the script.
def connect(mode, version, build):
    return struct.pack(">BBHH", 0, mode, version, build)


DISCONNECT = b"\x01"
PRESS = b"\x06"
WRITES_DONE = b"\x07"


def reply(protocol, version, kind, payload=b""):
    return struct.pack(">BBBBH", 5, protocol, version, kind, len(payload)) + payload


def version_spec(version, build):
    return reply(7, 0, 7, struct.pack(">BHH", 0, version, build))


def update_script(buffer_size, it_version=4, with_display=False, chunks=1):
    script = struct.pack(">H", buffer_size)
    script += connect(0, 107, 340)
    for version, build in ((107, 340), (200, 1), (150, 7), (3, 9)):
        script += version_spec(version, build)
    script += PRESS + reply(7, 0, 1, struct.pack(">BBHBBHHI", 0, 0, 0, 0, 0, 0, 0, 0))
    script += WRITES_DONE + DISCONNECT + connect(4, 150, 7)
    script += reply(7, 0, 1, struct.pack(">BBHBBHHI", 0, 0, 0, 4, 0, 0, 0, 0))
    protocols = [(2, it_version)] + ([(6, 1)] if with_display else [])
    script += reply(7, 0, 3, bytes([len(protocols)]) + b"".join(bytes(p) for p in protocols))
    if with_display:
        script += reply(6, 1, 5, struct.pack(">IB", 0, 1) + bytes([0, 2, 0]))
        script += reply(6, 1, 1, struct.pack(">I", 0))
    region = struct.pack(">III", 0x20000000, 32, 0x10000)
    if it_version >= 3:
        region += bytes(8) + struct.pack(">I", 0)
    script += reply(2, it_version, 1, struct.pack(">H", 1) + region + struct.pack(">HH", 0, 0))
    ack = struct.pack(">H", 0)
    script += reply(2, it_version, 9, ack) + reply(2, it_version, 3, ack)
    for _ in range(chunks):
        script += reply(2, it_version, 5, ack)
    script += reply(2, it_version, 7, ack)
    if with_display:
        script += reply(6, 1, 3, struct.pack(">I", 0))
    script += DISCONNECT + connect(0, 108, 362)
    return script


def replies():
    write("replies", "update_without_display", update_script(0xC000))
    write("replies", "update_with_display", update_script(0xC000, with_display=True))
    write("replies", "update_in_small_chunks_v2", update_script(600, it_version=2, chunks=7))
    write("replies", "update_timed_out_display", update_script(0xC000, with_display=True)[:120] + b"\x02\x02")
    whole = update_script(0xC000, with_display=True)
    largest = reply(2, 4, 1, bytes(LARGEST_SCRIPT - len(whole) - 6))
    write("replies", "update_and_largest_reply", whole[:-7] + largest + whole[-7:])
    raw = frame(7, 0, 3, bytes([1, 2, 4]) + bytes(LARGEST_SCRIPT - 5 - 18 - 3))
    write("replies", "largest_raw_frame", struct.pack(">H", 0xC000) + b"\x04" + struct.pack(">H", len(raw)) + raw)


def frames():
    data = bytes((i * 37 + 11) & 0xFF for i in range(LARGEST_FRAME - 22))
    write("frames", "largest_it_data", frame(2, 4, 4, struct.pack(">I", len(data)) + data))
    dump = bytes((i * 13) & 0xFF for i in range(LARGEST_FRAME - 24))
    write("frames", "largest_it_mem_dump", frame(2, 1, 15, struct.pack(">HI", 0, len(dump)) + dump))
    write("frames", "largest_ui_text", frame(6, 1, 6, bytes(3) + struct.pack(">I", LARGEST_FRAME - 25)
                                              + b"A" * (LARGEST_FRAME - 25)))


def inf():
    lines = ["[Version]", "Signature=\"$Windows NT$\"", "Class=USBDevice",
             "DriverVer=04/09/2024,4.4.0.0", ""]
    section = 0
    while sum(len(line) + 2 for line in lines) < LARGEST_INF - 200:
        lines += ["[Section%d]" % section, "Key%d=\"value %d\", 0x%04X ; comment" % (section, section, section),
                  "HKR,,DeviceInterfaceGUIDs,0x10000,\"{%08X-0000-0000-0000-000000000000}\"" % section, ""]
        section += 1
    text = "\r\n".join(lines).encode("ascii")
    write("inf", "largest_driver.inf", text[:LARGEST_INF])
    # The same in UTF-16 with its byte order mark, as Windows tools write INF files.
    utf16 = b"\xff\xfe" + "\r\n".join(lines).encode("utf-16-le")
    write("inf", "largest_driver_utf16.inf", utf16[:LARGEST_INF])
    one_line = ("[Strings]\r\nName=\"" + "x" * LARGEST_INF).encode("ascii")
    write("inf", "largest_single_line.inf", one_line[:LARGEST_INF])


# fuzz_identification: see tests/fuzz/IdentificationFuzz.cpp for the input.
def answer(data, result=0):
    return bytes([result, len(data)]) + data


def string_descriptor(text):
    encoded = text.encode("utf-16-le")
    return bytes([len(encoded) + 2, 3]) + encoded


def device_descriptor(vendor=0x3A7E, product=56):
    return struct.pack("<BBHBBBBHHHBBBB", 18, 1, 0x200, 0xFF, 0, 0, 64, vendor, product, 0x100, 1, 2, 3, 1)


INSTRUMENT_PIPES = bytes([3, 0x81, 3, 16, 0, 0x82, 2, 0, 2, 0x02, 2, 0, 2])


def winusb_device(strings=("Korvel", "Aurin Tessaly", "TS-0042"), buffer_size=0xC000):
    head = bytes([0, 0]) + INSTRUMENT_PIPES + bytes([0])
    answers = answer(device_descriptor()) + b"".join(answer(string_descriptor(text)) for text in strings)
    values = {4: 108, 5: 362, 2: 0, 3: 1, 1: 3, 0: 0x11}
    answers += answer(struct.pack("<H", values[4])) + answer(struct.pack("<I", buffer_size))
    for request in (5, 2, 3, 1, 0):
        answers += answer(struct.pack("<H", values[request]))
    return head + answers


def legacy_device(row, name=b"KVTESSERA"):
    head = bytes([row, 0, 0, len(name)]) + name
    def string(text):
        descriptor = string_descriptor(text)
        return answer(descriptor[:2]) + answer(descriptor)
    answers = answer(device_descriptor(product=7)) + string("Korvel") + string("Tessera") + string("Control")
    answers += answer(struct.pack("<H", 0)) + answer(struct.pack("<I", 0x1000)) + string("SN-7")
    for value in (200, 5, 0, 0, 2, 1):
        answers += answer(struct.pack("<H", value))
    return head + answers + answer(b"vendor text")


def identification():
    write("identification", "instrument", winusb_device())
    write("identification", "instrument_busy", bytes([0x08]) + winusb_device()[1:])
    write("identification", "instrument_without_maker", winusb_device(strings=("", "Aurin Tessaly", "TS-1")))
    write("identification", "instrument_with_huge_buffer", winusb_device(buffer_size=0x7FFFFFFF))
    write("identification", "legacy_instrument", legacy_device(1))
    write("identification", "legacy_limited_driver", legacy_device(3, b"KORVELUSB2"))
    long_strings = ("K" * 126, "\u00e9\U0001F3B9" * 31, "9" * 126)
    largest = winusb_device(strings=long_strings)
    largest += answer(bytes(range(255))) * ((LARGEST_DEVICE - len(largest)) // 257)
    write("identification", "largest_device", largest + bytes(LARGEST_DEVICE - len(largest)))
    legacy = legacy_device(1, b"K" * 31)
    legacy += answer(bytes(range(255))) * ((LARGEST_DEVICE - len(legacy)) // 257)
    write("identification", "largest_legacy_device", legacy + bytes(LARGEST_DEVICE - len(legacy)))
    # Every endpoint the input can list, then answers that run out mid-device.
    every_pipe = bytes([0, 0, 7]) + bytes([0x81, 3, 0x40, 0]) * 7 + bytes([0])
    cut = every_pipe + answer(device_descriptor())
    cut += answer(b"\xff" * 255, 1) * ((LARGEST_DEVICE - len(cut)) // 257)
    write("identification", "largest_device_with_every_endpoint", cut + b"\xff" * (LARGEST_DEVICE - len(cut)))


# fuzz_options: the arguments after the program's name, each ended by a 0 byte.
def options():
    lines = {
        "window": [],
        "terminal": ["--cli", "--wait", "5", "--reboot-wait=90", "-q", "--reinstall", "--serial", "TSY-0245-0001"],
        "terminal_json": ["--cli", "--json", "-v", "--allow-older", "--log", "/tmp/x.log", "--root", "sub"],
        "all_simulated": ["--cli", "--all", "--simulate=instruments=3,erase-nak=2@2,reboot-ms=0"],
        "list": ["--list", "--json", "--serial=NOPE", "--simulate"],
        "version": ["-V", "--json"],
        "help": ["--help"],
        "log_not_utf8": ["--cli", "--log=\udcff.log"],
        "serial_not_utf8": ["--cli", "--serial", "\udcff"],
        "nameless": ["--="],
        "misplaced": ["--reinstall"],
        "twice": ["--cli", "--wait", "1", "--wait", "2"],
    }
    for name, arguments in lines.items():
        write("options", name, b"".join(a.encode("utf-8", "surrogateescape") + b"\0" for a in arguments))


# fuzz_simulate: the fault list as written after --simulate=.
def simulate():
    lists = {
        "every_fault": "erase-nak=3,xfr-begin-nak,xfr-data-nak=2,xfr-end-nak,ui-begin-nak,ui-end-nak,drop=4,crc=5,"
                       "unplug=6,stay-in-os,os-version=109.400,version-after=110.1,busy,no-ui,no-it,ui-version=2,"
                       "it-version=3,ui-records=0.2.0:1.1.1,ui-count=4,half-written,no-flash,sector-size=4096,"
                       "sector-count=64,buffer-size=600,erase-ms=40,write-kbps=2048,reboot-ms=1500,link-kbps=100",
        "instruments": "instruments=8,erase-nak=1@3,busy@8,reboot-ms=0,ui-records=@2",
        "empty_records": "ui-records=",
        "twice": "drop=1,drop=2",
        "bad_target": "instruments=2,busy@3",
    }
    for name, text in lists.items():
        write("simulate", name, text.encode("ascii"))


# fuzz_manifest: manifests beside arm0.bin and empty.bin (see ManifestFuzz.cpp).
def manifest():
    manifests = {
        "os_image_and_file": {"entries": [
            {"osImage": {"version": 108, "build": 362, "format": 1, "sections": [
                {"name": "SRAM", "loadAddress": "0x80000000", "file": "arm0.bin"},
                {"name": "CODE", "loadAddress": "0xC0000000", "compress": True,
                 "synthetic": {"length": 5000, "seed": 1081, "randomShare": 0.554}}]}},
            {"file": "arm0.bin"}]},
        "four_entries": {"entries": [{"osImage": {"version": 1, "build": 2, "sections": [
            {"name": "CODE", "loadAddress": 0, "synthetic": {"length": 64, "seed": 1, "randomShare": 1}}]}},
            {"file": "arm0.bin"}, {"file": "arm0.bin"},
            {"osImage": {"version": 65535, "build": 65535, "format": 255, "sections": []}}]},
        "missing_file": {"entries": [{"file": "missing.bin"}]},
        "empty_file": {"entries": [{"file": "empty.bin"}]},
    }
    for name, value in manifests.items():
        write("manifest", name, json.dumps(value, indent=1).encode("ascii"))


# fuzz_hex_lines: one line of the frame tool's input.
def hex_lines():
    write("hex_lines", "frame", b"00 00 00 12 00 00 00 07 00 00 00 00 00 00 00 03 AB cd  # a comment")
    write("hex_lines", "packed", b"0000001200000007\t0000000000000003abcd")
    write("hex_lines", "odd", b"123 45")
    write("hex_lines", "not_hex", b"12 zz")
    data = bytes((i * 37 + 11) & 0xFF for i in range(LARGEST_FRAME - 22))
    largest = frame(2, 4, 4, struct.pack(">I", len(data)) + data)
    write("hex_lines", "largest_frame", " ".join("%02x" % b for b in largest).encode("ascii"))


# fuzz_interface_path: the text of an interface path.
def interface_path():
    for name, text in {"one_port": "usb:1-2:7:0", "hubs": "usb:255-1.2.3.4.5.6.7:127:255",
                       "leading_zeros": "usb:001-002.004:007:000", "too_deep": "usb:1-1.2.3.4.5.6.7.8:1:0"}.items():
        write("interface_path", name, text.encode("ascii"))


# fuzz_driver_dates: flags, the packaged date, 0, the DriverVer value.
def driver_dates():
    write("driver_dates", "utf8", b"\x00" + b"04/09/2024\x00" + b"04/09/2024,4.4.0.0")
    write("driver_dates", "older", b"\x00" + b"01/15/2020\x00" + b"12/31/2030,1.0")
    write("driver_dates", "wide", b"\x01" + b"".join(struct.pack(">I", ord(c)) for c in "02/29/2024")
          + bytes(4) + b"02/30/2023")
    write("driver_dates", "line_break", b"\x00" + b"04/09\n2024\x00" + b"\"04/09/2024\",%Ver%")


# fuzz_session_log: the serial number, then entries of kind, length, text.
def session_log():
    def entry(kind, text):
        return bytes([kind]) + struct.pack(">H", len(text)) + text
    serial = b"TSY-0245-0001"
    write("session_log", "plain", bytes([len(serial)]) + serial + entry(0, b"program 1.0")
          + entry(1, b"Aurin Tessaly, serial number TSY-0245-0001") + entry(7, b"50%"))
    hostile = b"TS\x1b[31m\xff\xfe\xc2\x9b/../x"
    write("session_log", "hostile", bytes([len(hostile)]) + hostile + entry(1, b"name \x1b]0;title\x07 \xc3\x28")
          + entry(4, b"two\nlines\r\n") + entry(3, b"\n") + entry(3, b""))
    write("session_log", "largest_text", bytes([0]) + entry(3, b"\xe2\x82" * 32766 + b"x" * 2))


if __name__ == "__main__":
    options()
    simulate()
    manifest()
    hex_lines()
    interface_path()
    driver_dates()
    session_log()
    identification()
    replies()
    frames()
    inf()
