"""One boot of the guest: QEMU with the cached image as a throw-away snapshot,
the run's payload as a second, read-only disk, the console on the first
serial port and the scenario's report on the second. A guest that suspends
itself is woken through QEMU's monitor (a TCG guest's clock does not wake
it), as a person would press a key."""

import base64
import os
import re
import socket
import subprocess
import threading
import time

RESULT = re.compile(r"^tessaly-system: RESULT (passed|failed)\s*$", re.MULTILINE)
ARTIFACT = re.compile(r"^tessaly-system: artifact (\S+) begin\s*$(.*?)^tessaly-system: artifact \1 end\s*$",
                      re.MULTILINE | re.DOTALL)


def accelerator():
    """KVM only where the processor offers virtualisation; /dev/kvm alone is
    not enough (a guest on it hangs when the flags are missing)."""
    try:
        with open("/proc/cpuinfo") as handle:
            flags = handle.read()
    except OSError:
        flags = ""
    if re.search(r"\b(vmx|svm)\b", flags) and os.access("/dev/kvm", os.R_OK | os.W_OK):
        return "kvm"
    return "tcg"


class Monitor:
    """QEMU's human monitor on a socket: wakes the guest whenever it is
    suspended, until the guest ends."""

    def __init__(self, path, log):
        self.path = path
        self.log = log
        self.wakeups = 0
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self._watch, daemon=True)

    def start(self):
        self.thread.start()

    def stop(self):
        self.stopped.set()
        self.thread.join(timeout=5)

    def _command(self, connection, command):
        connection.sendall(command.encode() + b"\n")
        answer = b""
        connection.settimeout(2)
        try:
            while not answer.rstrip().endswith(b"(qemu)"):
                chunk = connection.recv(4096)
                if not chunk:
                    break
                answer += chunk
        except socket.timeout:
            pass
        return answer.decode(errors="replace")

    def _watch(self):
        connection = None
        while not self.stopped.is_set() and connection is None:
            try:
                connection = socket.socket(socket.AF_UNIX)
                connection.connect(self.path)
            except OSError:
                connection = None
                time.sleep(0.1)
        if connection is None:
            return
        with connection:
            self._command(connection, "")
            while not self.stopped.wait(0.2):
                try:
                    status = self._command(connection, "info status")
                except OSError:
                    return
                if "paused (suspended)" in status:
                    # Asleep for a moment, as a person would leave it.
                    time.sleep(1)
                    self.log.write(f"monitor: guest suspended, waking it ({time.strftime('%H:%M:%S')})\n")
                    self._command(connection, "system_wakeup")
                    self.wakeups += 1


def boot(name, kernel, initramfs, disk, payload, directory, limit_s, memory_mb=1024):
    """Boots the guest for scenario `name`; returns (passed, report text,
    artifacts {name: path}, seconds). The console log, the report and the
    artifacts are kept in directory."""
    os.makedirs(directory, exist_ok=True)
    console = os.path.join(directory, "console.log")
    report = os.path.join(directory, "report.log")
    monitor_path = os.path.join(directory, "monitor.sock")
    for path in (console, report, monitor_path):
        if os.path.exists(path):
            os.remove(path)
    command = [
        "qemu-system-x86_64", "-accel", accelerator(), "-m", str(memory_mb), "-smp", "1",
        # QEMU's own firmware: the faster qboot cannot resume from a suspend.
        "-display", "none", "-no-reboot",
        "-kernel", kernel, "-initrd", initramfs,
        # A TCG guest on a busy host can miss the timer interrupts the
        # kernel counts while it boots, and panic over an IO-APIC that works.
        "-append", f"console=ttyS0 panic=-1 no_timer_check tessaly.scenario={name}",
        "-drive", f"file={disk},format=raw,if=virtio,snapshot=on",
        "-drive", f"file={payload},format=raw,if=virtio,readonly=on",
        "-serial", f"file:{console}", "-serial", f"file:{report}",
        "-monitor", f"unix:{monitor_path},server=on,wait=off",
    ]
    started = time.monotonic()
    with open(os.path.join(directory, "qemu.log"), "w") as qemu_log:
        qemu_log.write(" ".join(command) + "\n")
        qemu_log.flush()
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=qemu_log, stderr=subprocess.STDOUT)
        monitor = Monitor(monitor_path, qemu_log)
        monitor.start()
        try:
            process.wait(timeout=limit_s)
            timed_out = False
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            timed_out = True
        monitor.stop()
    seconds = time.monotonic() - started
    text = ""
    if os.path.exists(report):
        with open(report, errors="replace") as handle:
            text = handle.read().replace("\r", "")
    artifacts = {}
    for match in ARTIFACT.finditer(text):
        path = os.path.join(directory, match.group(1))
        with open(path, "wb") as handle:
            handle.write(base64.b64decode(match.group(2)))
        artifacts[match.group(1)] = path
    text = ARTIFACT.sub(lambda m: f"tessaly-system: artifact {m.group(1)} ({len(m.group(2))} characters)\n", text)
    if timed_out:
        text += f"\ntessaly-system: FAILED: the guest did not finish within {limit_s} s\n"
    result = RESULT.search(text)
    passed = bool(result) and result.group(1) == "passed" and not timed_out
    return passed, text, artifacts, seconds
