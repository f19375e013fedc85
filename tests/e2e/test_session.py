#!/usr/bin/python3
"""End-to-end tests of the bench in a user's session as a real host gives it: a new
account's home on the host's own namespace, Qt's command-line options, and a window
manager placing the windows. Usage: test_session.py --program PATH [unittest options]."""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import test_bench  # noqa: E402
from bench_window import NOTE_LINES, TITLE, centred  # noqa: E402
from desktop_session import SCREEN, wait_equal, wait_for  # noqa: E402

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
        self.assertEqual(bench.items("FileListBox1"), [])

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


if __name__ == "__main__":
    test_bench.main()
