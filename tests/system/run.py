#!/usr/bin/env python3
"""The system stage: the package on a real Debian, the instrument on the
kernel's own USB stack, in QEMU guests.

    tests/system/run.py BUILD_DIR [FILTER]
    tests/system/run.py BUILD_DIR --bench

Builds the package from the finished build in BUILD_DIR with cpack, gets the
guest's image (built once, see systemimage.py), puts the package, the gadget
instrument and the scenarios on a payload disk and boots one clean guest per
scenario in tests/system/scenarios/ whose name FILTER (a regular expression)
matches, several at a time. Everything it makes stays in BUILD_DIR/system/.
The last line is `system: N passed, N failed`; it exits 1 when a scenario
failed. A scenario whose file says `# expected to fail: REASON` is reported
with its reason when it fails and counts as neither; when it passes, it
fails, so that the mark goes once it is no longer true.

With --bench it runs the benchmarks in tests/system/bench/ instead (best
from a Release build with -DTESSALY_BENCH=ON, which builds what they run in
the guest) and prints their numbers; they are no tests.
"""

import concurrent.futures
import glob
import os
import re
import shutil
import subprocess
import sys
import time

# The modules beside this one are imported without leaving their compiled
# copies in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import guest  # noqa: E402
import systemimage  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
EXPECTED_TO_FAIL = re.compile(r"^# expected to fail: (.*)$", re.MULTILINE)
# A scenario's guest is ended after this long; a benchmark's, after twice that.
SCENARIO_LIMIT_S = 300


def log(text):
    print(f"system: {text}", flush=True)


class Scenario:
    def __init__(self, path):
        self.path = path
        self.name = os.path.basename(path)[:-len(".sh")]
        with open(path) as handle:
            mark = EXPECTED_TO_FAIL.search(handle.read())
        self.expected_failure = mark.group(1).strip() if mark else None


def scenarios(pattern, folder="scenarios"):
    found = [Scenario(path) for path in sorted(glob.glob(os.path.join(HERE, folder, "*.sh")))]
    return [s for s in found if not pattern or re.search(pattern, s.name)]


# The packages a user installs: the window, which brings the terminal
# package with the rule, the installer and the tools. The library's
# packages are for building other programs on it.
INSTALLED = ("tessaly-os-update", "tessaly-os-update-cli")


def build_packages(build, directory):
    """The packages as cpack builds them from the plain build, and a newer
    build of them (the same files, a higher version, the window asking for
    the newer terminal package) for the upgrade."""
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    with open(os.path.join(directory, "cpack.log"), "w") as cpack_log:
        subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B",
                        os.path.join(directory, "cpack")], check=True, stdout=cpack_log, stderr=subprocess.STDOUT)
    debs = []
    for name in INSTALLED:
        found = [deb for deb in glob.glob(os.path.join(directory, "cpack", "*.deb"))
                 if subprocess.run(["dpkg-deb", "-f", deb, "Package"], check=True, capture_output=True,
                                   text=True).stdout.strip() == name]
        if len(found) != 1:
            raise RuntimeError(f"cpack made {len(found)} packages named {name}")
        debs.append(found[0])
    newer = []
    for deb in debs:
        unpacked = os.path.join(directory, "newer")
        subprocess.run(["dpkg-deb", "-R", deb, unpacked], check=True)
        control = os.path.join(unpacked, "DEBIAN", "control")
        with open(control) as handle:
            text = handle.read()
        version = re.search(r"^Version: (.*)$", text, flags=re.MULTILINE).group(1)
        text = text.replace(f"(= {version})", f"(= {version}+1)")
        text = re.sub(r"^Version: (.*)$", r"Version: \1+1", text, flags=re.MULTILINE)
        with open(control, "w") as handle:
            handle.write(text)
        newer.append(os.path.join(directory, os.path.basename(deb).replace(".deb", "-newer.deb")))
        subprocess.run(["dpkg-deb", "--root-owner-group", "-Zgzip", "-b", unpacked, newer[-1]], check=True,
                       stdout=subprocess.DEVNULL)
        shutil.rmtree(unpacked)
    return debs, newer


def make_payload(build, debs, newer, directory):
    """The disk each guest copies its scenario's material from: the packages
    in debs/, the newer ones in newer/."""
    root = os.path.join(directory, "payload")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(os.path.join(root, "bin"))
    shutil.copytree(os.path.join(HERE, "guest"), os.path.join(root, "guest"))
    shutil.copytree(os.path.join(HERE, "scenarios"), os.path.join(root, "scenarios"))
    shutil.copytree(os.path.join(HERE, "bench"), os.path.join(root, "bench"))
    shutil.copy(os.path.join(build, "osimage", "reference", "tessaly-os.bin"), root)
    for folder, packages in (("debs", debs), ("newer", newer)):
        os.makedirs(os.path.join(root, folder))
        for deb in packages:
            shutil.copy(deb, os.path.join(root, folder))
    gadget = os.path.join(build, "sim", "gadget", "tessaly-gadget")
    if not os.access(gadget, os.X_OK):
        raise RuntimeError(f"no {gadget}: build the plain build first")
    shutil.copy(gadget, os.path.join(root, "bin"))
    for extra in glob.glob(os.path.join(build, "bench", "system", "bench_*")):
        if os.access(extra, os.X_OK) and os.path.isfile(extra):
            shutil.copy(extra, os.path.join(root, "bin"))
    size_mb = int(subprocess.run(["du", "-sm", root], check=True, capture_output=True, text=True).stdout.split()[0])
    image = os.path.join(directory, "payload.ext4")
    subprocess.run(["mkfs.ext4", "-q", "-F", "-d", root, image, f"{size_mb + 16}M"], check=True,
                   stdout=subprocess.DEVNULL)
    return image


def parallel_guests():
    """As many guests at a time as there are cores (a TCG guest keeps one
    busy), and as memory allows."""
    with open("/proc/meminfo") as handle:
        available_kb = int(re.search(r"MemAvailable:\s+(\d+)", handle.read()).group(1))
    cores = len(os.sched_getaffinity(0))
    return max(1, min(cores, available_kb // (1536 * 1024), 8))


def run_benchmarks(chosen, one):
    """One guest at a time, so that the numbers are the path's alone."""
    status = 0
    for scenario in chosen:
        scenario, (ok, report, _, seconds) = one(scenario)
        if not ok:
            print(report)
            log(f"{scenario.name}: FAILED, {seconds:.0f} s")
            status = 1
            continue
        for line in report.splitlines():
            if line.startswith("tessaly-system: bench: "):
                log(f"{scenario.name}: {line[len('tessaly-system: bench: '):]}")
    return status


def main():
    if len(sys.argv) not in (2, 3) or sys.argv[1] in ("-h", "--help"):
        print("\n".join(line.strip() for line in __doc__.strip().splitlines()[2:4]))
        return 2
    build = os.path.abspath(sys.argv[1])
    bench = len(sys.argv) == 3 and sys.argv[2] == "--bench"
    pattern = sys.argv[2] if len(sys.argv) == 3 and not bench else ""
    if os.geteuid() != 0:
        log("needs root (mmdebstrap, chroot and the guest's image); not run")
        print("system: 0 passed, 1 failed")
        return 1
    chosen = scenarios(pattern, "bench" if bench else "scenarios")
    if not chosen:
        log(f"no scenario matches '{pattern}'")
        print("system: 0 passed, 0 failed")
        return 0
    started = time.monotonic()
    work = os.path.join(build, "system")
    cache = os.path.join(work, "cache")
    os.makedirs(cache, exist_ok=True)
    debs, newer = build_packages(build, os.path.join(work, "package"))
    _, disk, kernel, initramfs = systemimage.ensure_image(cache, debs)
    payload = make_payload(build, debs, newer, work)
    log(f"ready after {time.monotonic() - started:.0f} s; {len(chosen)} scenarios, {parallel_guests()} guests at a "
        f"time ({guest.accelerator()})")

    def one(scenario):
        directory = os.path.join(work, "scenarios", scenario.name)
        shutil.rmtree(directory, ignore_errors=True)
        limit = SCENARIO_LIMIT_S * (2 if bench else 1)
        return scenario, guest.boot(scenario.name, kernel, initramfs, disk, payload, directory, limit)

    if bench:
        return run_benchmarks(chosen, one)
    passed, failed, expected = 0, 0, []
    with concurrent.futures.ThreadPoolExecutor(parallel_guests()) as pool:
        for scenario, (ok, report, artifacts, seconds) in pool.map(one, chosen):
            directory = os.path.join(work, "scenarios", scenario.name)
            if scenario.expected_failure and not ok:
                expected.append(scenario)
                log(f"{scenario.name}: failed as expected ({scenario.expected_failure}), {seconds:.0f} s; "
                    f"report in {directory}")
            elif scenario.expected_failure:
                failed += 1
                print(report)
                log(f"{scenario.name}: FAILED: passed, but is marked expected to fail; remove the mark")
            elif ok:
                passed += 1
                log(f"{scenario.name}: passed, {seconds:.0f} s")
            else:
                failed += 1
                print(report)
                log(f"{scenario.name}: FAILED, {seconds:.0f} s; console and report in {directory}")
            for name, path in artifacts.items():
                log(f"{scenario.name}: {name} kept as {path}")
    for scenario in expected:
        log(f"expected to fail: {scenario.name}: {scenario.expected_failure}")
    log(f"stage took {time.monotonic() - started:.0f} s")
    print(f"system: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
