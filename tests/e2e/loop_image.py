"""A labelled disk image loop-mounted (needs root): below /media as a desktop mounts a USB
stick, or read-only in a system place as a packaged application's image is mounted.
Everything it makes is undone by the test case's cleanups, also when a step fails: the
label link it may add, the mount, the loop device, the image, its directory. Other runs
may mount theirs at the same time on the same host: nothing here is shared but the
by-label directory, which is made and removed with that in mind."""
import os
import shutil
import subprocess
import tempfile

from desktop_session import DEADLINE, wait_for

BY_LABEL = "/dev/disk/by-label"


def run(*argv):
    subprocess.run(argv, check=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def udev_link_name(label):
    """The name udev gives a label's link: bytes other than these written as \\xNN."""
    safe = set(b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#+-.:=@_")
    return "".join(chr(byte) if byte in safe else "\\x%02x" % byte
                   for byte in label.encode())


def mount_source(mount_point):
    """The source of the mount at mount_point in this process's mount table, or None."""
    with open("/proc/self/mountinfo") as table:
        for line in table:
            fields = line.split()
            if fields[4] == mount_point:
                return fields[fields.index("-", 6) + 2]
    return None


def can_loop_mount():
    """Why loop images cannot be mounted here, or None when they can."""
    if os.geteuid() != 0:
        return "loop-mounting an image needs root"
    for tool in ("mkfs.ext4", "mount", "umount", "losetup"):
        if shutil.which(tool) is None:
            return "%s is not installed (scripts/common.sh lists its package)" % tool
    if not os.path.exists("/dev/loop-control"):
        return "this host has no loop devices (/dev/loop-control)"
    return None


class LoopImage:
    """An ext4 image labelled label holding files ({name: text}), mounted in a new directory
    below parent whose name begins with name (mount points sort by it)."""

    def __init__(self, test, label, files, parent=None, read_only=False, name=""):
        self.label = label
        self.published_by_udev = False
        folder = tempfile.TemporaryDirectory(prefix="e2e-image-")
        test.addCleanup(folder.cleanup)
        self.image = os.path.join(folder.name, "stick.img")
        with open(self.image, "wb") as image:
            image.truncate(16 * 1024 * 1024)
        run("mkfs.ext4", "-q", "-F", "-L", label, self.image)

        if parent is None:
            parent = "/media" if os.path.isdir("/media") else "/mnt"
        self.mount_point = tempfile.mkdtemp(prefix="shellbench-e2e-%s-" % name, dir=parent)
        test.addCleanup(os.rmdir, self.mount_point)
        test.addCleanup(self._detach)
        # As on a desktop host, the device and its label's link are there before the
        # mount: the program reads the drives again when the mount comes, and nothing
        # tells it of a link made after that.
        self.device = subprocess.run(["losetup", "--find", "--show", self.image], check=True,
                                     stdout=subprocess.PIPE).stdout.decode().strip()
        self._publish_label(test)
        run("mount", "-o", "nodev,nosuid", self.device, self.mount_point)
        test.addCleanup(self._unmount)
        for name, text in files.items():
            with open(os.path.join(self.mount_point, name), "w") as file:
                file.write(text)
        if read_only:
            run("mount", "-o", "remount,ro", self.mount_point)

    def _publish_label(self, test):
        """The label as a desktop host's udev publishes it: a link in /dev/disk/by-label.
        Where udev runs, its own link is waited for; where none runs (a container), the
        link is made here as udev would make it, and removed afterwards."""
        link = os.path.join(BY_LABEL, udev_link_name(self.label))
        if os.path.exists("/run/udev/control") and shutil.which("udevadm"):
            subprocess.run(["udevadm", "settle", "--timeout=%d" % DEADLINE], check=False)
            if os.path.realpath(link) == os.path.realpath(self.device):
                self.published_by_udev = True
                return
        test.addCleanup(self._remove_empty_by_label)
        if os.path.lexists(link):
            raise AssertionError("%s is there already, for another device" % link)

        def linked():
            # Another run may remove the directory between its making and the link.
            os.makedirs(BY_LABEL, exist_ok=True)
            os.symlink("../../" + os.path.basename(self.device), link)
            return True
        wait_for("the label's link made", linked)
        test.addCleanup(os.unlink, link)

    @staticmethod
    def _remove_empty_by_label():
        # Without udev nothing else keeps links there: an empty directory is the last
        # run's, and goes with it; one another run still uses stays.
        for path in (BY_LABEL, os.path.dirname(BY_LABEL)):
            try:
                os.rmdir(path)
            except OSError:
                break

    def unmount(self):
        """Unmounts the image and lets its loop device go before the case ends."""
        self._unmount()
        self._detach()

    def _unmount(self):
        # The program has ended by now (its cleanup runs first); a mount still busy at
        # the deadline is detached lazily rather than left behind, and the case fails.
        def unmounted():
            return mount_source(self.mount_point) is None or subprocess.run(
                ["umount", self.mount_point], stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL).returncode == 0
        try:
            wait_for("the image unmounted", unmounted)
        except AssertionError:
            subprocess.run(["umount", "-l", self.mount_point], check=False)
            raise

    def _detach(self):
        # The image's loop devices go once it is unmounted.
        listed = subprocess.run(["losetup", "-j", self.image], stdout=subprocess.PIPE,
                                check=True).stdout.decode()
        for line in listed.splitlines():
            run("losetup", "-d", line.split(":", 1)[0])
        wait_for("the image's loop device let go", lambda: not subprocess.run(
            ["losetup", "-j", self.image], stdout=subprocess.PIPE).stdout.strip())
