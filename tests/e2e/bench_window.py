"""The bench as its user meets it: started on a private desktop over a namespace fixture,
driven with real X input and read through the window system and the accessibility stack.
"""
import json
import os
import subprocess
import tempfile

from desktop_session import DEADLINE, SCREEN, wait_for

NOTE_LINES = [
    "This program is used for testing ShellTreeView with FileListBox.",
    "When you browse a cd-burner, not a cd-reader! And you browse other",
    "directories than those in the root, you'll notice that the FileListBox",
    "and the path displayed on the form's caption will not change!",
]
# The application's title: the program file's name cut at its first ".", all but its
# first character in lower case.
TITLE = "shellbench"

SAMPLES_CLSID = "{4F0B6C9A-0000-4000-8000-000000000001}"
QUESTIONS_CLSID = "{4F0B6C9A-0000-4000-8000-000000000002}"

# The fixture's folders and files, relative to its root. Every folder that the tests open
# holds files with names of its own, so a list shows whose files it holds.
FIXTURE_DIRS = ["c/Users/tester/Desktop/Projects", "c/Users/tester/Documents", "user-home",
                "c/start/inner",
                "c/Work/Sub", "d/Burn", "share/Reports", "samples/Inner", "questions"]
FIXTURE_FILES = ["c/Users/tester/Desktop/desk.txt", "c/Users/tester/Desktop/Projects/plan.txt",
                 "c/Users/tester/profile.txt", "c/root.txt", "c/start/one.txt",
                 "c/start/two.log", "c/Work/alpha.txt", "c/Work/beta.md", "c/Work/Sub/deep.txt",
                 "d/disc.iso", "d/Burn/track.wav", "share/shared.doc", "samples/sample.txt",
                 "questions/q.txt"]


class Fixture:
    """A namespace description over folders in a temporary directory, and an empty home.
    With host_drives, the description leaves the drives and shares to the host."""

    def __init__(self, host_drives=False):
        self.directory = tempfile.TemporaryDirectory(prefix="e2e-ns-")
        root = self.root = self.directory.name
        for folder in FIXTURE_DIRS:
            os.makedirs(os.path.join(root, folder))
        for name in FIXTURE_FILES:
            with open(os.path.join(root, name), "w") as file:
                file.write(name + "\n")
        self.home = os.path.join(root, "user-home")
        self.start = os.path.join(root, "c", "start")
        self.description = os.path.join(root, "namespace.json")
        description = {
            "desktop": os.path.join(root, "c", "Users", "tester", "Desktop"),
            "home": os.path.join(root, "c", "Users", "tester"),
            "drives": [
                {"letter": "C", "kind": "fixed", "path": os.path.join(root, "c"),
                 "label": "System"},
                {"letter": "D", "kind": "cdwriter", "path": os.path.join(root, "d"),
                 "label": "Backup disc"},
                {"letter": "E", "kind": "cdrom", "medium": False},
                {"letter": "F", "kind": "removable", "medium": False},
            ],
            "shares": [{"name": "\\\\server\\share", "path": os.path.join(root, "share")}],
            "folders": [
                {"clsid": SAMPLES_CLSID, "name": "Samples", "parent": "desktop",
                 "path": os.path.join(root, "samples")},
                {"clsid": QUESTIONS_CLSID, "name": "Q:uestions", "parent": "desktop",
                 "path": os.path.join(root, "questions")},
            ],
        }
        if host_drives:
            del description["drives"], description["shares"]
        self.described = description
        self.write_description()

    def write_description(self):
        with open(self.description, "w") as file:
            json.dump(self.described, file)

    def add_drive(self, letter, path, label):
        """A fixed drive on path, which may lie outside the fixture (a fault mount)."""
        self.described["drives"].append({"letter": letter, "kind": "fixed", "path": path,
                                         "label": label})
        self.write_description()

    def snapshot(self):
        """Every path below the fixture (the home excepted) with its kind, size and content."""
        seen = {}
        for folder, dirs, files in os.walk(self.root):
            if os.path.samefile(folder, self.home):
                dirs.clear()
                continue
            for name in dirs:
                seen[os.path.relpath(os.path.join(folder, name), self.root)] = "dir"
            for name in files:
                path = os.path.join(folder, name)
                with open(path, "rb") as file:
                    seen[os.path.relpath(path, self.root)] = file.read()
        return seen

    def home_contents(self):
        found = []
        for folder, dirs, files in os.walk(self.home):
            for name in dirs + files:
                found.append(os.path.relpath(os.path.join(folder, name), self.home))
        return sorted(found)

    def close(self):
        self.directory.cleanup()


class Bench:
    """One run of the program on the session's desktop. env adds to the fixture's
    environment (a value of None leaves that name out); args follow the program's name."""

    def __init__(self, session, program, fixture, env=None, args=()):
        self.session = session
        self.fixture = fixture
        self.main_id = None
        self.log = tempfile.TemporaryFile()
        environment = {"HOME": fixture.home, "SHELLBENCH_NAMESPACE": fixture.description,
                       "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1"}
        environment.update(env or {})
        self.process = session.spawn(
            [program, *args], cwd=fixture.start, stdout=self.log, stderr=subprocess.STDOUT,
            env={name: value for name, value in environment.items() if value is not None})
        import screen_reader
        self.reader = screen_reader
        self.app = wait_for("the program on the accessibility bus",
                            lambda: self.running() and screen_reader.application(self.process.pid))

    def running(self):
        if self.process.poll() is not None:
            raise AssertionError("the program ended with code %s:\n%s"
                                 % (self.process.returncode, self.output()))
        return True

    def output(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    # Windows, through the window system.

    def windows(self):
        """The program's mapped top-level windows: id -> name."""
        self.running()
        return self.session.visible_windows(self.process.pid)

    def window_named(self, name):
        return wait_for("a mapped window named %r" % name, lambda: next(
            (window for window, title in self.windows().items() if title == name), None))

    def main_window(self):
        """The main window's id: the window that showed first with the caption "Form1"."""
        if self.main_id is None:
            self.main_id = self.window_named("Form1")
        return self.main_id

    def caption(self):
        return self.session.xdotool("getwindowname", self.main_window()).rstrip("\n")

    # Contents, through the accessibility stack.

    def component(self, name):
        return wait_for("the component %s" % name, lambda: self.app.find(name=name))

    def alert(self):
        return self.app.find(role="alert")

    def wait_alert(self, what):
        return wait_for(what, self.alert)

    def dismiss(self, alert):
        """Clicks the box's OK button and waits until the box has gone."""
        self.click(wait_for("the OK button", lambda: alert.find(name="OK", role="push button")))
        wait_for("the box to close", lambda: self.alert() is None)

    def items(self, name):
        return self.component(name).item_names()

    def tree_item(self, name):
        tree = self.component("ShellTreeView1")
        return wait_for("the tree item %r" % name, lambda: next(
            (item for item in tree.items() if item.name == name), None))

    def selected_tree_items(self):
        return [item.name for item in self.component("ShellTreeView1").items() if item.selected()]

    def current_tree_items(self):
        return [item.name for item in self.component("ShellTreeView1").items() if item.focused()]

    # Input, through the X server.

    def click(self, node, button=1, offset=None):
        x, y = node.centre()
        if offset is not None:
            x = node.extents()[0] + offset
        self.session.xdotool("mousemove", "--sync", x, y, "click", button)

    def expand(self, name, child):
        """Opens a tree node by its expand button (left of the item, one indent wide),
        which leaves the selection where it is, and waits for one of its children."""
        item = self.tree_item(name)
        self.click(item, offset=-9)
        return self.tree_item(child)

    def drag(self, start, end):
        session = self.session
        session.xdotool("mousemove", "--sync", *start, "mousedown", 1)
        # Through a point on the way, as a hand does: a press and a release at the end
        # alone give the widget no motion to follow.
        middle = ((start[0] + end[0]) // 2, (start[1] + end[1]) // 2)
        session.xdotool("mousemove", "--sync", *middle)
        session.xdotool("mousemove", "--sync", *end)
        session.xdotool("mouseup", 1)

    def close(self):
        """Closes the main window as a window manager does and returns the exit code."""
        self.session.close_window(self.main_window())
        try:
            return self.process.wait(DEADLINE)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program still runs %.0f s after its window was closed"
                                 % DEADLINE)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def centred(size, screen=SCREEN):
    return ((screen[0] - size[0]) // 2, (screen[1] - size[1]) // 2)


def relative(extents, origin):
    return (extents[0] - origin[0], extents[1] - origin[1], extents[2], extents[3])
