"""A private desktop for end-to-end tests: an X server, a D-Bus session with the
accessibility bus, and the program under test, all torn down again.

Everything is started in a session of its own and marked with an environment variable
naming this run, so that teardown can end each process by its id, including those that
the D-Bus daemons start on demand, and nothing of a run outlives it.
"""
import os
import signal
import subprocess
import tempfile
import time
import uuid

from x_client import XClient

DEADLINE = float(os.environ.get("E2E_DEADLINE", "20"))
SCREEN = (1280, 1024)
AT_SPI_BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


class Timeout(AssertionError):
    pass


def wait_for(what, probe, timeout=DEADLINE, interval=0.05):
    """Polls probe() until it returns a true value and returns that value; at the deadline
    fails with what was expected and what was last seen."""
    end = time.monotonic() + timeout
    last = None
    while True:
        try:
            value = probe()
        except AssertionError:  # a verdict (the program has ended, say), not a passing state
            raise
        except Exception as error:  # the state may be in flux: seen, kept, polled again
            value, last = None, "error: %s" % error
        else:
            if value:
                return value
            last = value
        if time.monotonic() >= end:
            raise Timeout("after %.0f s still waiting for %s; last seen: %r" % (timeout, what, last))
        time.sleep(interval)


def wait_equal(what, read, expected, timeout=DEADLINE):
    """Polls read() until it gives expected; at the deadline fails with the last reading."""
    seen = []

    def probe():
        seen[:] = [read()]
        return seen[0] == expected

    try:
        wait_for(what, probe, timeout)
    except Timeout as timeout_error:
        raise Timeout("%s: expected %r, last seen %r" % (timeout_error, expected,
                                                         seen[0] if seen else None)) from None


def _read_line_from(fd, what):
    data = b""
    end = time.monotonic() + DEADLINE
    while not data.endswith(b"\n"):
        if time.monotonic() > end:
            raise Timeout("no answer from %s" % what)
        chunk = os.read(fd, 256)
        if not chunk:
            raise RuntimeError("%s ended before it answered" % what)
        data += chunk
    os.close(fd)
    return data.decode().strip()


class DesktopSession:
    """Xvfb on a free display, a D-Bus session bus and the accessibility bus. Use as a
    context manager; `env` is the environment for programs on this desktop. With a user
    (a uid), the buses and every program started here run as that user; the X server, which
    lets any local client in, stays the caller's."""

    def __init__(self, user=None):
        self.marker = "e2e-" + uuid.uuid4().hex
        self.processes = []
        self.user = user
        self.runtime = tempfile.TemporaryDirectory(prefix="e2e-runtime-")
        os.chmod(self.runtime.name, 0o700)
        if user is not None:
            os.chown(self.runtime.name, user, user)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "LANG": "C.UTF-8",
            "XDG_RUNTIME_DIR": self.runtime.name,
            "SHELLBENCH_E2E_RUN": self.marker,
        }
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]

    def __enter__(self):
        try:
            self._start_x()
            self._start_buses()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def spawn(self, argv, env=None, as_user=True, **kwargs):
        if self.user is not None and as_user:
            kwargs.update(user=self.user, group=self.user, extra_groups=[])
        process = subprocess.Popen(argv, env=dict(self.env, **(env or {})),
                                   start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def _start_x(self):
        read_end, write_end = os.pipe()
        # No auto-repeat: on a loaded machine xdotool's release can come after the repeat
        # delay, and one Up would then move the selection several rows.
        self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                    "%dx%dx24" % SCREEN, "-nolisten", "tcp", "-noreset", "-r"],
                   pass_fds=(write_end,), stderr=subprocess.DEVNULL, as_user=False)
        os.close(write_end)
        self.env["DISPLAY"] = ":" + _read_line_from(read_end, "Xvfb")

    def _start_buses(self):
        read_end, write_end = os.pipe()
        self.spawn(["dbus-daemon", "--session", "--nofork", "--print-address=%d" % write_end],
                   pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = _read_line_from(read_end, "dbus-daemon")
        self.spawn([AT_SPI_BUS_LAUNCHER, "--launch-immediately"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The accessibility bus is up once the launcher has put its address on the screen.
        wait_for("the accessibility bus's address on the root window", self._a11y_bus_address)

    def _a11y_bus_address(self):
        result = subprocess.run(["xprop", "-root", "AT_SPI_BUS"], env=self.env,
                                capture_output=True, text=True, timeout=DEADLINE)
        return "=" in result.stdout and result.stdout.partition("=")[2].strip()

    def _marked_pids(self):
        pids = []
        needle = ("SHELLBENCH_E2E_RUN=" + self.marker).encode()
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/environ" % entry, "rb") as environ:
                    if needle in environ.read().split(b"\0"):
                        pids.append(int(entry))
            except OSError:
                pass
        return pids

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        end = time.monotonic() + 5
        for process in self.processes:
            try:
                process.wait(max(0.1, end - time.monotonic()))
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        # Started on demand by a bus daemon, outside our process groups: found by the mark.
        for pid in self._marked_pids():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.processes.clear()
        self.runtime.cleanup()

    # X: what a user's tools read, and input.

    def x(self, *args):
        result = subprocess.run(list(args), env=self.env, capture_output=True, text=True,
                                timeout=DEADLINE)
        if result.returncode != 0:
            raise RuntimeError("%s failed: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    def xdotool(self, *args):
        return self.x("xdotool", *map(str, args))

    def visible_windows(self, pid):
        """The ids of the program's mapped top-level windows, with their names."""
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                                env=self.env, capture_output=True, text=True, timeout=DEADLINE)
        windows = {}
        for line in result.stdout.split():
            try:
                windows[int(line)] = self.xdotool("getwindowname", line).rstrip("\n")
            except RuntimeError:  # unmapped or gone meanwhile
                pass
        return windows

    def geometry(self, window):
        """(x, y, width, height) of a window on the screen, as xwininfo reports it."""
        info = {}
        for line in self.x("xwininfo", "-id", str(window)).splitlines():
            key, _, value = line.strip().partition(":")
            info[key] = value.strip()
        return (int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"]),
                int(info["Width"]), int(info["Height"]))

    def pixel(self, x, y):
        """The colour on the screen at (x, y), as "#rrggbb"."""
        out = self.x("import", "-window", "root", "-crop", "1x1+%d+%d" % (x, y), "-depth", "8",
                     "txt:-")
        return out.splitlines()[-1].split()[2][:7].lower()

    def close_window(self, window):
        """Asks the window to close, as a window manager does for its close button (no
        window manager runs here to do it)."""
        with XClient(self.env["DISPLAY"]) as client:
            client.close_window(window)

    def clipboard(self, target):
        """What the clipboard's owner hands over for target (bytes), read with xclip as a
        pasting program reads it; None when the target is not offered or no one owns the
        clipboard."""
        result = subprocess.run(["xclip", "-selection", "clipboard", "-t", target, "-o"],
                                env=self.env, capture_output=True, timeout=DEADLINE)
        return result.stdout if result.returncode == 0 else None

    def set_clipboard(self, target, data):
        """Puts data on the clipboard as target with xclip, as a file manager's copy does;
        xclip serves it until another program owns the clipboard."""
        subprocess.run(["xclip", "-selection", "clipboard", "-t", target, "-i"], input=data,
                       env=self.env, check=True, timeout=DEADLINE,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def clipboard_text(self):
        """The clipboard's text, or None when no one owns the clipboard."""
        with XClient(self.env["DISPLAY"]) as client:
            return client.clipboard_text(DEADLINE)
