#!/usr/bin/python3
"""End-to-end tests of the bench in a user's session as a real host gives it: a new
account's home on the host's own namespace, Qt's command-line options, and a window
manager placing the windows. Usage: test_session.py --program PATH [unittest options]."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import test_bench  # noqa: E402
from bench_window import TITLE, centred  # noqa: E402
from desktop_session import DEADLINE, SCREEN, wait_equal, wait_for  # noqa: E402

START_FILES = test_bench.START_FILES


class FreshHome(test_bench.BenchTest):
    """The host's own namespace (no description) with a home that has nothing in it yet:
    no ~/Desktop, no ~/.local/share, no ~/.config."""

    def test_desktop_without_its_folder(self):
        home = self.fixture.home
        bench = self.open_main_window(env={"SHELLBENCH_NAMESPACE": None})
        session = bench.session
        tree = bench.component("ShellTreeView1")
        name = os.path.basename(home)
        wait_equal("the host's desktop", tree.item_names,
                   ["Desktop", name, "Computer", "Network"])
        session.xdotool("windowfocus", "--sync", bench.main_window())
        # The desktop is the shell's own folder: its path name is its display name, so
        # choosing it changes the caption only, and no box says that a folder is missing.
        session.xdotool("key", "Home")
        wait_equal("the caption", bench.caption, "Desktop")
        self.assertEqual(bench.selected_tree_items(), ["Desktop"])
        # A box would take this key; the tree moves on only when none came.
        session.xdotool("key", "Down")
        wait_for("the home folder's path name", lambda: bench.caption().endswith("\\" + name))
        self.assertIsNone(bench.alert())
        wait_equal("the file list box in the empty home", lambda: bench.items("FileListBox1"),
                   [])

        # The desktop directory made while the bench runs, as a session's first start does.
        desktop = os.path.join(home, "Desktop")
        self.addCleanup(shutil.rmtree, desktop, True)
        os.makedirs(os.path.join(desktop, "Projects"))
        with open(os.path.join(desktop, "desk.txt"), "w") as file:
            file.write("desk\n")
        wait_equal("the desktop's folder in the tree", tree.item_names,
                   ["Desktop", name, "Computer", "Network", "Projects"])
        session.xdotool("key", "Home")
        wait_for("the desktop's drive path", lambda: bench.caption().endswith(
            "\\" + name + "\\Desktop") and bench.caption()[1:3] == ":\\")
        wait_equal("the file list box on the desktop", lambda: bench.items("FileListBox1"),
                   ["desk.txt"])
        self.assertIsNone(bench.alert())
        self.assertEqual(bench.close(), 0, bench.output())
        shutil.rmtree(desktop)


class CommandLine(test_bench.BenchTest):
    # Each would change what the bench shows if the program read its command line.
    QT_OPTIONS = ["-qwindowtitle", "Other", "-qwindowgeometry", "300x200+5+5", "-style",
                  "windows", "-reverse", "-platform", "offscreen", "-title", "Other"]

    def test_qt_options_change_nothing(self):
        bench = self.start(args=self.QT_OPTIONS)
        self.assertEqual(bench.note.name, TITLE)
        x, y, width, height = bench.note.extents()
        self.assertAlmostEqual(x + width / 2, SCREEN[0] / 2, delta=1.5, msg="note centred")
        self.assertAlmostEqual(y + height / 2, SCREEN[1] / 2, delta=1.5, msg="note centred")
        bench.dismiss(bench.note)
        x, y, width, height = bench.session.geometry(bench.main_window())
        self.assertEqual((x, y, width, height), centred((689, 464)) + (689, 464))
        self.assertEqual(bench.caption(), "Form1")
        # Left to right: the tree on the left.
        self.wait_layout(bench, test_bench.layout((689, 464), 273, 201), "the design layout")
        wait_equal("the start directory's files", lambda: bench.items("FileListBox1"),
                   START_FILES)
        self.assertEqual(bench.close(), 0, bench.output())


class Placement(test_bench.BenchTest):
    """The windows centred on the screen by their frames, as the user sees them: here
    without a window manager (no frames); WindowManager runs the same under openbox."""

    framed = False
    border = 0
    # A description whose fault is told in a box much wider than the note, with a path
    # name that must wrap.
    LONG_NAME = "a-folder-whose-name-goes-on-and-on-" * 8

    def frame(self, bench, window):
        """The window's frame on the screen, (x, y, width, height), and its client size."""
        left = right = top = bottom = 0
        if self.framed:
            def extents():
                text = bench.session.x("xprop", "-id", str(window), "_NET_FRAME_EXTENTS")
                return "=" in text and [int(part) for part in text.partition("=")[2].split(",")]
            left, right, top, bottom = wait_for("the frame's extents", extents)
            self.assertGreater(top, 0, "the window manager gives a title bar")
            self.assertEqual((left, right), (self.border, self.border), "the theme's borders")
        x, y, width, height = bench.session.geometry(window)
        return (x - left, y - top, width + left + right, height + top + bottom), (width, height)

    def wait_centred(self, bench, window, what):
        """Waits until the window's frame is centred on the screen (to a pixel, as halves are
        rounded either way); returns its client size."""
        def off_centre():
            (x, y, width, height), _ = self.frame(bench, window)
            at = centred((width, height))
            return (min(abs(x - at[0]), 2), min(abs(y - at[1]), 2))
        wait_for(what + " centred by its frame", lambda: max(off_centre()) <= 1 or None)
        return self.frame(bench, window)[1]

    def test_windows_centred_by_their_frames(self):
        bench = self.start()
        self.wait_centred(bench, bench.window_named(TITLE), "the start-up note")
        bench.dismiss(bench.note)
        client = self.wait_centred(bench, bench.main_window(), "the main window")
        self.assertEqual(client, (689, 464), "the form's client size")
        self.assertEqual(bench.caption(), "Form1")
        self.wait_layout(bench, test_bench.layout((689, 464), 273, 201), "the design layout")
        self.assertEqual(bench.close(), 0, bench.output())

    def test_long_message_centred(self):
        folder = tempfile.TemporaryDirectory(prefix="e2e-faulty-")
        self.addCleanup(folder.cleanup)
        description = os.path.join(folder.name, "namespace.json")
        with open(description, "w") as file:
            json.dump({"drives": [{"letter": "C",
                                   "path": os.path.join(folder.name, self.LONG_NAME)}]}, file)
        bench = self.start(env={"SHELLBENCH_NAMESPACE": description})
        text = wait_for("the box's text", lambda: next(
            (node.text() for node in bench.note.descendants()
             if node.role == "label" and node.text()), None))
        self.assertIn("is faulty", text)
        self.assertIn(self.LONG_NAME, text.replace("\n", ""))
        box = bench.window_named(TITLE)
        width, _ = self.wait_centred(bench, box, "the box of a long message")
        self.assertGreater(width, bench.session.geometry(box)[3], "a wide box")
        bench.dismiss(bench.note)
        self.assertEqual(bench.process.wait(DEADLINE), 1, bench.output())


class WindowManager(Placement):
    """Under Debian's openbox, which frames each window with a title bar and borders. Its
    default theme's borders are 1 px: a window centred by its client's width instead of
    its frame's would be half a pixel off, within the rounding. The theme here is openbox's
    default with borders of 12 px, so that such a window is 12 px off."""

    framed = True
    border = 12
    THEMERC = "/usr/share/themes/Clearlooks/openbox-3/themerc"
    RC = "/etc/xdg/openbox/rc.xml"

    @classmethod
    def setUpClass(cls):
        session = test_bench.SESSION
        cls.wm_home = tempfile.TemporaryDirectory(prefix="e2e-wm-home-")
        theme = os.path.join(cls.wm_home.name, ".themes", "WideBorders", "openbox-3")
        os.makedirs(theme)
        with open(cls.THEMERC) as source, open(os.path.join(theme, "themerc"), "w") as rc:
            rc.writelines(line for line in source if not line.startswith("border.width:"))
            rc.write("border.width: %d\n" % cls.border)
        with open(cls.RC) as source:
            config = source.read()
        config = re.sub(r"(<theme>\s*<name>)[^<]*(</name>)", r"\1WideBorders\2", config, count=1)
        rc_file = os.path.join(cls.wm_home.name, "rc.xml")
        with open(rc_file, "w") as rc:
            rc.write(config)
        cls.wm = session.spawn(["openbox", "--sm-disable", "--config-file", rc_file],
                               env={"HOME": cls.wm_home.name},
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("openbox managing the screen", lambda: "window id" in session.x(
            "xprop", "-root", "_NET_SUPPORTING_WM_CHECK"))

    @classmethod
    def tearDownClass(cls):
        cls.wm.terminate()
        try:
            cls.wm.wait(10)
        except subprocess.TimeoutExpired:
            cls.wm.kill()
            cls.wm.wait()
        cls.wm_home.cleanup()
        # The root window keeps what openbox published; the cases after it run without.
        for name in ("_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA"):
            subprocess.run(["xprop", "-root", "-remove", name], env=test_bench.SESSION.env,
                           timeout=DEADLINE, check=False)


if __name__ == "__main__":
    test_bench.main()
