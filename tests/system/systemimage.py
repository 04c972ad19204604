"""The guest's kernel and its Debian 12 disk image, built once and kept while
their inputs stay the same.

The kernel is Debian's own, the package linux-image-amd64 depends on, taken
from the archive with apt-get download and unpacked with dpkg-deb (never
installed on this computer). The image is made by mmdebstrap from this
computer's own apt sources: systemd as PID 1, udev, dbus, logind, polkitd,
pkexec, the libraries the package under test depends on, the seat user
(not in plugdev) logged in on the first console, and the unit that runs a
scenario. Both live in the cache directory under names made from the hash of
their inputs; a finished one is only ever renamed into place, so a run that
stops half-way leaves nothing that a later run would take for whole.
"""

import glob
import hashlib
import os
import re
import shutil
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))
IMAGE_FILES = os.path.join(HERE, "image")

# What the scenarios need besides the package's own dependencies: the
# session and access stack, a display for the window, keys, screenshots.
GUEST_PACKAGES = [
    "systemd-sysv", "udev", "dbus", "kmod", "polkitd", "pkexec", "libpam-systemd", "acl",
    "xvfb", "xauth", "xdotool", "netpbm", "fonts-dejavu-core", "libusb-1.0-0",
]
# The modules the initramfs loads to reach the root file system.
ROOT_MODULES = ["virtio_pci", "virtio_blk", "crc32c_generic", "ext4"]
SEAT_USER = "seat"


def log(text):
    print(f"system: {text}", flush=True)


def run(command, **options):
    return subprocess.run(command, check=True, **options)


def output(command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


# --- apt sources ---------------------------------------------------------

def _deb822_stanzas(text):
    return [stanza for stanza in re.split(r"\n\s*\n", text) if stanza.strip()]


def _field(stanza, name):
    match = re.search(rf"^{name}:\s*(.*)$", stanza, re.MULTILINE | re.IGNORECASE)
    return match.group(1).split() if match else []


def machine_sources(suite):
    """This computer's enabled apt sources for the suite and its updates and
    security suites, in deb822 or one-line form as they are written."""
    files = ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")) + sorted(
        glob.glob("/etc/apt/sources.list.d/*.sources"))
    kept = []
    wanted = re.compile(rf"^{re.escape(suite)}(-updates|-security)?$")
    for path in files:
        if not os.path.isfile(path):
            continue
        with open(path) as handle:
            text = handle.read()
        if path.endswith(".sources"):
            for stanza in _deb822_stanzas(text):
                stanza = "\n".join(line for line in stanza.splitlines() if not line.lstrip().startswith("#"))
                enabled = [value.lower() for value in _field(stanza, "Enabled")]
                if "no" in enabled or "deb" not in _field(stanza, "Types"):
                    continue
                if any(wanted.match(s) for s in _field(stanza, "Suites")):
                    kept.append(stanza.strip())
        else:
            for line in text.splitlines():
                words = re.sub(r"\[[^]]*\]", "", line).split()
                if len(words) >= 3 and words[0] == "deb" and wanted.match(words[2]):
                    kept.append(line.strip())
    if not kept:
        raise RuntimeError(f"no apt source of this computer serves {suite}")
    # Stanzas and lines apart: mmdebstrap takes one form per source given.
    return kept


# --- kernel --------------------------------------------------------------

def kernel_package():
    """The kernel package linux-image-amd64 depends on, and its version."""
    depends = output(["apt-cache", "depends", "linux-image-amd64"])
    match = re.search(r"Depends:\s*(linux-image-\S+)", depends)
    if not match:
        raise RuntimeError("apt knows no kernel package for linux-image-amd64 (run apt-get update)")
    name = match.group(1)
    show = output(["apt-cache", "show", "--no-all-versions", name])
    version = re.search(r"^Version:\s*(\S+)", show, re.MULTILINE).group(1)
    return name, version


def ensure_kernel(cache):
    """The unpacked kernel package: its directory, the kernel and its release."""
    name, version = kernel_package()
    directory = os.path.join(cache, f"kernel-{name}_{version}")
    if not os.path.isdir(directory):
        log(f"fetching the kernel {name} {version}")
        partial = directory + ".partial"
        shutil.rmtree(partial, ignore_errors=True)
        os.makedirs(partial)
        # As root apt would hand the download to its sandbox user, who may
        # not write here.
        run(["apt-get", "-q", "-o", "APT::Sandbox::User=root", "download", f"{name}={version}"], cwd=partial,
            stdout=subprocess.DEVNULL)
        deb = glob.glob(os.path.join(partial, "*.deb"))[0]
        run(["dpkg-deb", "-x", deb, os.path.join(partial, "root")])
        os.remove(deb)
        os.rename(partial, directory)
    vmlinuz = glob.glob(os.path.join(directory, "root/boot/vmlinuz-*"))[0]
    release = os.path.basename(vmlinuz)[len("vmlinuz-"):]
    return directory, vmlinuz, release


# --- image ---------------------------------------------------------------

def package_dependencies(debs):
    """The names of the packages the .debs depend on, but for one another."""
    ours = {output(["dpkg-deb", "-f", deb, "Package"]).strip() for deb in debs}
    names = []
    for deb in debs:
        for item in output(["dpkg-deb", "-f", deb, "Depends"]).split(","):
            name = item.split("|")[0].split("(")[0].strip()
            if name and name not in ours:
                names.append(name)
    return names


def image_key(packages, sources, kernel_directory):
    digest = hashlib.sha256()
    for part in [" ".join(sorted(packages)), "\n".join(sources), os.path.basename(kernel_directory)]:
        digest.update(part.encode() + b"\0")
    for path in sorted(glob.glob(os.path.join(IMAGE_FILES, "*"))) + [os.path.abspath(__file__)]:
        with open(path, "rb") as handle:
            digest.update(os.path.basename(path).encode() + b"\0" + handle.read())
    return digest.hexdigest()[:16]


def _install(source, target, mode=0o644):
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.copyfile(source, target)
    os.chmod(target, mode)


def _chroot(root, *command):
    result = subprocess.run(["chroot", root, *command], capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} in the image failed: {result.stderr.strip()}")


def _configure(root, kernel_directory, release):
    shutil.copytree(os.path.join(kernel_directory, "root/lib/modules", release),
                    os.path.join(root, "lib/modules", release))
    _chroot(root, "depmod", release)
    with open(os.path.join(root, "etc/hostname"), "w") as handle:
        handle.write("tessaly-guest\n")
    # The seat user is in no group that grants the instrument: what gives it
    # access is the seat alone.
    _chroot(root, "useradd", "--create-home", "--shell", "/bin/bash", "--user-group", SEAT_USER)
    groups = output(["chroot", root, "id", "-nG", SEAT_USER]).split()
    if "plugdev" in groups:
        raise RuntimeError("the seat user is in plugdev")
    _install(os.path.join(IMAGE_FILES, "profile"), os.path.join(root, "home", SEAT_USER, ".profile"))
    _install(os.path.join(IMAGE_FILES, "autologin.conf"),
             os.path.join(root, "etc/systemd/system/getty@tty1.service.d/autologin.conf"))
    _install(os.path.join(IMAGE_FILES, "tessaly-system.service"),
             os.path.join(root, "etc/systemd/system/tessaly-system.service"))
    _chroot(root, "systemctl", "enable", "tessaly-system.service")
    # Nothing the guest waits for at boot that a scenario does not need.
    _chroot(root, "systemctl", "mask", "systemd-networkd-wait-online.service", "apt-daily.timer",
            "apt-daily-upgrade.timer", "e2scrub_all.timer", "fstrim.timer")


def _root_module_order(root, release):
    """The root's modules with their dependencies, each after what it needs."""
    modules = os.path.join(root, "lib/modules", release)
    dependencies = {}
    with open(os.path.join(modules, "modules.dep")) as handle:
        for line in handle:
            path, _, needs = line.partition(":")
            dependencies[path.strip()] = needs.split()
    by_name = {os.path.basename(path).split(".ko")[0].replace("-", "_"): path for path in dependencies}
    order = []

    def visit(path):
        for need in reversed(dependencies[path]):
            visit(need)
        if path not in order:
            order.append(path)

    for name in ROOT_MODULES:
        if name not in by_name:
            raise RuntimeError(f"the kernel has no module {name}")
        visit(by_name[name])
    return modules, order


def _make_initramfs(root, release, target):
    work = target + ".d"
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "bin"))
    os.makedirs(os.path.join(work, "modules"))
    shutil.copyfile("/bin/busybox", os.path.join(work, "bin/busybox"))
    os.chmod(os.path.join(work, "bin/busybox"), 0o755)
    _install(os.path.join(IMAGE_FILES, "init"), os.path.join(work, "init"), 0o755)
    modules, order = _root_module_order(root, release)
    names = []
    for path in order:
        name = os.path.basename(path)
        shutil.copyfile(os.path.join(modules, path), os.path.join(work, "modules", name))
        names.append(name)
    with open(os.path.join(work, "modules/order"), "w") as handle:
        handle.write("\n".join(names) + "\n")
    files = output(["sh", "-c", "cd \"$1\" && find . -mindepth 1 | sort", "find", work]).split()
    with open(target, "wb") as handle:
        run(["cpio", "--quiet", "-o", "-H", "newc", "-R", "0:0"], cwd=work, input="\n".join(files).encode(),
            stdout=handle)
    shutil.rmtree(work)


def ensure_image(cache, debs, suite="bookworm"):
    """The image for these packages' dependencies, built when missing. Returns
    (directory, disk image, kernel, initramfs)."""
    kernel_directory, vmlinuz, release = ensure_kernel(cache)
    packages = sorted(set(GUEST_PACKAGES + package_dependencies(debs)))
    sources = machine_sources(suite)
    key = image_key(packages, sources, kernel_directory)
    directory = os.path.join(cache, f"image-{key}")
    disk = os.path.join(directory, "root.ext4")
    initramfs = os.path.join(directory, "initramfs.cpio")
    if os.path.isfile(disk):
        log(f"image {key} (cached)")
        return directory, disk, vmlinuz, initramfs

    started = time.monotonic()
    log(f"building image {key}: Debian {suite} with {len(packages)} packages and their dependencies")
    partial = directory + ".partial"
    shutil.rmtree(partial, ignore_errors=True)
    os.makedirs(partial)
    root = os.path.join(partial, "root")
    with open(os.path.join(partial, "mmdebstrap.log"), "w") as log_file:
        for kind in ("deb822", "one-line"):
            chosen = [s for s in sources if (s.startswith("deb ") == (kind == "one-line"))]
            if chosen:
                path = os.path.join(partial, "sources." + ("sources" if kind == "deb822" else "list"))
                with open(path, "w") as handle:
                    handle.write("\n\n".join(chosen) + "\n")
        mirrors = [os.path.join(partial, name) for name in ("sources.sources", "sources.list")
                   if os.path.exists(os.path.join(partial, name))]
        result = subprocess.run(["mmdebstrap", "--variant=minbase", "--include=" + ",".join(packages), suite, root,
                                 *mirrors], stdout=log_file, stderr=subprocess.STDOUT)
    if result.returncode != 0:
        raise RuntimeError(f"mmdebstrap failed; see {partial}/mmdebstrap.log")
    _configure(root, kernel_directory, release)
    _make_initramfs(root, release, os.path.join(partial, "initramfs.cpio"))
    # Room for the scenarios to write: the package, logs, the display.
    size_mb = int(output(["du", "-sm", root]).split()[0])
    run(["mkfs.ext4", "-q", "-F", "-L", "tessaly-root", "-d", root, os.path.join(partial, "root.ext4"),
         f"{size_mb + 512}M"], stdout=subprocess.DEVNULL)
    shutil.rmtree(root)
    for old in glob.glob(os.path.join(cache, "image-*")):
        if old != partial:
            shutil.rmtree(old, ignore_errors=True)
    os.rename(partial, directory)
    log(f"image {key} built in {time.monotonic() - started:.0f} s")
    return directory, disk, vmlinuz, initramfs
