#!/usr/bin/python3
"""End-to-end tests of the bench: the real program on its own X server (Xvfb, no window
manager), driven with xdotool and read through the window system and the accessibility
bus. Usage: test_bench.py --program PATH [unittest options]."""
import argparse
import base64
import json
import os
import re
import signal
import sys
import tempfile
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures"))

from bench_window import NOTE_LINES, TITLE, Bench, Fixture, centred, relative  # noqa: E402
from desktop_session import SCREEN, DesktopSession, wait_equal, wait_for  # noqa: E402
from fault_mount import FaultMount, FaultMountError  # noqa: E402
from responsiveness import Responsiveness  # noqa: E402
from loop_image import LoopImage, can_loop_mount  # noqa: E402

PROGRAM = None
DROP_TARGET = None
SESSION = None

START_FILES = ["one.txt", "two.log"]
DESKTOP_FOLDERS = ["Computer", "Network", "Samples", "Q:uestions", "Projects"]
MENU = ["Open", "Cut", "Copy", "Paste", "Rename", "Move to Trash", "Copy Path Name", "New Folder",
        "Refresh", "Properties"]
# A tree node's menu for a folder on a disk: the desktop's applications can open it too.
DISK_MENU = MENU[:1] + ["Open With"] + MENU[1:]
# What a platform library may keep in the home directory on its own account: not the
# program's writing.
PLATFORM_CACHES = (".cache/fontconfig",)

# Where each component sits: the tree, Splitter1 and Panel1 in the window, the others in
# the panel; (x, y, width, height) from the tree's width and the file list box's height.
def layout(window, tree_width, list_height):
    width, height = window
    panel = width - tree_width - 3
    return {
        "ShellTreeView1": (0, 0, tree_width, height),
        "Splitter1": (tree_width, 0, 3, height),
        "Panel1": (tree_width + 3, 0, panel, height),
        "FileListBox1": (0, 0, panel, list_height),
        "Splitter2": (0, list_height, panel, 3),
        "ShellListView1": (0, list_height + 3, panel, height - list_height - 3),
    }


IN_PANEL = {"FileListBox1", "Splitter2", "ShellListView1"}


class BenchTest(unittest.TestCase):
    host_drives = False  # the host's own drives instead of the described ones

    def setUp(self):
        self.fixture = Fixture(self.host_drives)
        self.addCleanup(self.fixture.close)
        self.disk_before = self.fixture.snapshot()
        self.addCleanup(self.check_nothing_written)

    def start(self, program=None, env=None, args=()):
        """Starts the program and waits for its start-up note (env and args: see Bench)."""
        bench = Bench(SESSION, program or PROGRAM, self.fixture, env, args)
        self.addCleanup(self.check_output, bench)
        self.addCleanup(bench.stop)
        bench.note = bench.wait_alert("the start-up note")
        return bench

    def open_main_window(self, env=None, args=()):
        bench = self.start(env=env, args=args)
        bench.dismiss(bench.note)
        bench.main_window()
        return bench

    def open_work(self, files=("alpha.txt", "beta.md")):
        """Opens the main window on C:\\Work through the tree and waits for its files."""
        bench = self.open_main_window()
        bench.expand("Computer", "System (C:)")
        bench.expand("System (C:)", "Work")
        self.choose(bench, "Work", "C:\\Work")
        wait_equal("the shell list", lambda: bench.items("ShellListView1"), list(files))
        return bench

    def outside_file(self, name, content):
        """A file of another program's, outside the fixture, gone after the test."""
        outside = tempfile.TemporaryDirectory(prefix="e2e-outside-")
        self.addCleanup(outside.cleanup)
        path = os.path.join(outside.name, name)
        with open(path, "w") as file:
            file.write(content)
        return path

    def check_output(self, bench):
        output = bench.output()
        bench.log.close()
        for report in ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer"):
            self.assertNotIn(report, output, "the program's output:\n" + output)

    def check_nothing_written(self):
        self.assertEqual(self.fixture.snapshot(), self.disk_before,
                         "the fixture's folders changed")
        written = [path for path in self.fixture.home_contents()
                   if not any(path == cache or path.startswith(cache + "/")
                              or cache.startswith(path + "/") for cache in PLATFORM_CACHES)]
        self.assertEqual(written, [], "the home directory gained these")

    def geometry_of(self, bench):
        """Each component's place: in the window, or in the panel for the panel's children."""
        window = bench.session.geometry(bench.main_window())
        panel = bench.component("Panel1").extents()
        return {name: relative(bench.component(name).extents(),
                               panel if name in IN_PANEL else window)
                for name in layout((0, 0), 0, 0)}

    def wait_layout(self, bench, expected, what):
        wait_equal(what, lambda: self.geometry_of(bench), expected)

    def choose(self, bench, name, caption):
        """Clicks a tree item and waits for the caption. Whether the shell item list
        switched before the caption changed cannot be seen from here (the accessibility
        bus answers between turns of the program's loop); the controls' tests prove that
        order."""
        bench.click(bench.tree_item(name))
        wait_equal("the caption", bench.caption, caption)


class StartUp(BenchTest):
    def test_note_first_then_window(self):
        bench = self.start()
        note = bench.note
        with self.subTest("captioned with the application's title"):
            self.assertEqual(note.name, TITLE)
            self.assertEqual(list(bench.windows().values()), [TITLE],
                             "only the note is on the screen while it is up")
        self.assertEqual(len(bench.windows()), 1, "only the note is on the screen while it is up")
        label = wait_for("the note's text", lambda: next(
            (node for node in note.descendants() if node.role == "label" and node.text()), None))
        self.assertEqual(label.text().split("\n"), NOTE_LINES)
        self.assertEqual([node.name for node in note.descendants() if node.role == "push button"],
                         ["OK"])
        x, y, width, height = note.extents()
        self.assertAlmostEqual(x + width / 2, SCREEN[0] / 2, delta=1.5, msg="note centred")
        self.assertAlmostEqual(y + height / 2, SCREEN[1] / 2, delta=1.5, msg="note centred")
        self.assertNotIn("Form1", bench.windows().values())
        # No window manager gives the box the focus: the key goes where it is sent.
        bench.session.xdotool("windowfocus", "--sync", *bench.windows())
        bench.session.xdotool("key", "Return")
        wait_for("the note gone", lambda: bench.alert() is None)
        self.assertEqual(list(bench.windows().values()), ["Form1"])

    def test_title_from_program_file_name(self):
        # The program started under another file name: the title is the name up to its
        # first ".", with all but its first character in lower case.
        for name, title in (("FOO.BAR.EXE", "Foo"), ("MyBench.v2", "Mybench")):
            with self.subTest(name):
                folder = tempfile.TemporaryDirectory(prefix="e2e-program-")
                self.addCleanup(folder.cleanup)
                link = os.path.join(folder.name, name)
                os.symlink(PROGRAM, link)
                bench = self.start(link)
                self.assertEqual(bench.note.name, title)
                self.assertEqual(list(bench.windows().values()), [title])
                # The class a task bar groups and labels windows by is the title too.
                for window in bench.windows():
                    self.assertRegex(bench.session.x("xprop", "-id", str(window), "WM_CLASS"),
                                     r'WM_CLASS\(STRING\) = "[^"]*", "%s"' % title)
                bench.stop()

    def test_main_window_at_start(self):
        bench = self.open_main_window()
        x, y, width, height = bench.session.geometry(bench.main_window())
        self.assertEqual((width, height), (689, 464), "the form's client size")
        with self.subTest("centred on the screen"):
            self.assertEqual((x, y), centred((689, 464)))
        self.assertEqual(bench.caption(), "Form1")
        self.wait_layout(bench, layout((689, 464), 273, 201), "the design layout")
        tree = bench.component("ShellTreeView1")
        wait_equal("the desktop and its folders", tree.item_names,
                   ["Desktop", "tester"] + DESKTOP_FOLDERS)
        wait_equal("the start directory's files", lambda: bench.items("FileListBox1"),
                   START_FILES)
        wait_equal("the desktop's items", lambda: bench.items("ShellListView1"), ["desk.txt"])

    def test_close_ends_process_with_code_zero(self):
        bench = self.open_main_window()
        self.choose(bench, "Samples", "Samples")
        self.assertEqual(bench.close(), 0, bench.output())


class Layout(BenchTest):
    def test_splitters_and_resize(self):
        bench = self.open_main_window()
        self.wait_layout(bench, layout((689, 464), 273, 201), "the design layout")
        # Each step acts on the state the one before left; the expected layout follows.
        steps = [
            ("drag Splitter1 right", "Splitter1", (60, 0), None, ((689, 464), 333, 201)),
            ("drag Splitter2 down", "Splitter2", (0, 50), None, ((689, 464), 333, 251)),
            ("drag Splitter1 left", "Splitter1", (-100, 0), None, ((689, 464), 233, 251)),
            ("drag Splitter2 up", "Splitter2", (0, -120), None, ((689, 464), 233, 131)),
            ("widen and heighten the window", None, None, (900, 600), ((900, 600), 233, 131)),
            ("shrink the window", None, None, (640, 400), ((640, 400), 233, 131)),
        ]
        for what, splitter, by, size, expected in steps:
            with self.subTest(what):
                if splitter:
                    start = bench.component(splitter).centre()
                    bench.drag(start, (start[0] + by[0], start[1] + by[1]))
                else:
                    bench.session.xdotool("windowsize", "--sync", bench.main_window(), *size)
                self.wait_layout(bench, layout(*expected), what)


class FormSettings(BenchTest):
    """Each setting of the bench's layout description, seen to have taken effect in the
    running program: a form with any of them changed fails its row."""

    def test_each_setting_took_effect(self):
        bench = self.open_main_window()
        self.watch = bench.reader.FocusWatch()
        self.addCleanup(self.watch.close)
        wait_equal("the start files", lambda: bench.items("FileListBox1"), START_FILES)
        tree = bench.component("ShellTreeView1")
        wait_equal("the desktop's folders", tree.item_names,
                   ["Desktop", "tester"] + DESKTOP_FOLDERS)
        # In this order: each row starts from what the row before left.
        rows = [
            ("places: Left, Top, Width, Height, Align", self.places),
            ("ShellTreeView1.Root = rfDesktop, ObjectTypes = otFolders", self.tree_items),
            ("ShellTreeView1.ShowRoot = False", self.root_undecorated),
            ("ShellTreeView1.Indent = 19", self.indent),
            ("ShellTreeView1.AutoRefresh = True", self.auto_refresh),
            ("FileListBox1.ItemHeight = 13", self.item_height),
            ("ShellListView1.ObjectTypes = otNonFolders, Sorted = True", self.list_items),
            ("ShellListView1.ViewStyle = vsList", self.view_style),
            ("ShellListView1.HideSelection = False", self.selection_shown),
            ("ShellListView1.ReadOnly = False", self.editable),
            ("ShellTreeView1.RightClickSelect = True", self.right_click),
            ("TabOrder: tree, then the panel's file list box and shell list", self.tab_order),
        ]
        for setting, check in rows:
            with self.subTest(setting):
                check(bench)

    def places(self, bench):
        self.wait_layout(bench, layout((689, 464), 273, 201), "the design layout")

    def tree_items(self, bench):
        # The desktop's own file, desk.txt, is no folder and is not in the tree.
        self.assertEqual(bench.component("ShellTreeView1").item_names(),
                         ["Desktop", "tester"] + DESKTOP_FOLDERS)

    def root_undecorated(self, bench):
        # A decorated root has an expand button one indent wide left of it.
        tree_x = bench.component("ShellTreeView1").extents()[0]
        offset = bench.tree_item("Desktop").extents()[0] - tree_x
        self.assertLess(offset, 10, "the desktop node is %d pixels in" % offset)

    def indent(self, bench):
        depth0 = bench.tree_item("Desktop").extents()[0]
        depth1 = bench.tree_item("Computer").extents()[0]
        self.assertEqual(depth1 - depth0, 19)

    def auto_refresh(self, bench):
        # In C:\\, which neither list shows: the tree's own watch must see the change.
        bench.expand("Computer", "System (C:)")
        bench.expand("System (C:)", "Work")
        fresh = os.path.join(self.fixture.root, "c", "Fresh")
        os.mkdir(fresh)
        try:
            wait_for("the new folder in the tree",
                     lambda: "Fresh" in bench.component("ShellTreeView1").item_names())
        finally:
            os.rmdir(fresh)
        wait_for("the folder gone from the tree",
                 lambda: "Fresh" not in bench.component("ShellTreeView1").item_names())

    def item_height(self, bench):
        heights = [item.extents()[3] for item in bench.component("FileListBox1").items()]
        self.assertEqual(heights, [13] * len(START_FILES))

    def list_items(self, bench):
        bench.click(bench.tree_item("Work"))
        wait_equal("the caption", bench.caption, "C:\\Work")
        # C:\Work holds the folder Sub too, which the shell list leaves to the tree.
        wait_equal("the shell list", lambda: bench.items("ShellListView1"),
                   ["alpha.txt", "beta.md"])

    def view_style(self, bench):
        # A list runs down its columns; icons and a report run across.
        first, second = bench.component("ShellListView1").items()[:2]
        x1, y1, _, h1 = first.extents()
        x2, y2, _, _ = second.extents()
        self.assertEqual((x2, y2), (x1, y1 + h1), "beta.md is not below alpha.txt")

    def selection_shown(self, bench):
        # Seen at a spot of the selected item that its text leaves free.
        item = bench.component("ShellListView1").items()[0]
        bench.click(item)
        self.wait_focus(bench, "ShellListView1")
        x, y, width, height = item.extents()
        spot = (x + width - 3, y + height // 2)
        list_x, list_y, list_width, list_height = bench.component("ShellListView1").extents()
        background = bench.session.pixel(list_x + list_width - 10, list_y + list_height - 10)
        focused = bench.session.pixel(*spot)
        self.assertNotEqual(focused, background, "no highlight while the list has the focus")
        self.focus_beside_items(bench, "ShellTreeView1")
        self.assertTrue(item.selected())
        unfocused = bench.session.pixel(*spot)
        self.assertNotEqual(unfocused, background,
                            "the selection was hidden when the list lost the focus")

    def editable(self, bench):
        # Not a click on the selected item: that too starts an edit, a moment later. F2
        # renames the chosen item, which Space chooses (the focus frame stayed on one).
        self.focus_beside_items(bench, "ShellListView1")
        bench.session.xdotool("key", "space", "F2")
        # The rename editor takes the focus.
        self.wait_focus(bench, "ShellListView1", role="text")
        bench.session.xdotool("key", "Escape")
        self.wait_focus(bench, "ShellListView1")

    def right_click(self, bench):
        # A click on the node already chosen would start its rename a moment later, as a
        # slow second click does.
        if bench.selected_tree_items() != ["Work"]:
            bench.click(bench.tree_item("Work"))
        bench.click(bench.tree_item("Samples"), button=3)
        popup = wait_for("the context menu", lambda: [
            window for window in bench.windows() if window != bench.main_window()])
        bench.session.xdotool("key", "Escape")
        wait_for("the menu closed", lambda: not set(popup) & set(bench.windows()))
        self.assertEqual(bench.selected_tree_items(), ["Work"])
        self.assertEqual(bench.caption(), "C:\\Work")

    def tab_order(self, bench):
        self.focus_beside_items(bench, "ShellTreeView1")
        for name in ("FileListBox1", "ShellListView1", "ShellTreeView1"):
            self.watch.clear()
            bench.session.xdotool("key", "Tab")
            self.wait_focus(bench, name)

    def focus_beside_items(self, bench, name):
        """Gives a view the focus by a click below its items, which leaves its selection
        and starts no edit."""
        x, y, width, height = bench.component(name).extents()
        bench.session.xdotool("mousemove", "--sync", x + width - 20, y + height - 20, "click", 1)
        self.wait_focus(bench, name)

    def wait_focus(self, bench, name, role=None):
        """Waits until the focus is in the component (on an object of this role, when
        given), as a screen reader hears it."""
        def owner():
            node = next(iter(reversed(self.watch.pump())), None)
            try:
                if node is None or (role is not None and node.role != role):
                    return None
                for _ in range(3):
                    if node.name in IN_PANEL or node.name == "ShellTreeView1":
                        return node.name
                    node = node.parent()
            except Exception:  # gone from the bus
                return None
            return None
        wait_equal("the focus in %s" % name, owner, name)


class FolderChoice(BenchTest):
    def test_choose_folder(self):
        # name, the route of expansions to the item, the item, the caption, the file list
        # box's files afterwards (None: unchanged from start), the shell list's items.
        cases = [
            ("local folder", [("Computer", "System (C:)"), ("System (C:)", "Work")], "Work",
             "C:\\Work", ["alpha.txt", "beta.md"], ["alpha.txt", "beta.md"]),
            ("drive root", [("Computer", "System (C:)")], "System (C:)", "C:\\",
             ["root.txt"], ["root.txt"]),
            ("CD writer's root", [("Computer", "Backup disc (D:)")], "Backup disc (D:)", "D:\\",
             ["disc.iso"], ["disc.iso"]),
            ("folder below a CD writer's root",
             [("Computer", "Backup disc (D:)"), ("Backup disc (D:)", "Burn")], "Burn", "D:\\Burn",
             ["track.wav"], ["track.wav"]),
            ("network share", [("Network", "\\\\server\\share")], "\\\\server\\share",
             "\\\\server\\share", None, ["shared.doc"]),
            ("class-identifier folder", [], "Samples", "Samples", None, ["sample.txt"]),
            ("folder on the desktop", [], "Projects", "C:\\Users\\tester\\Desktop\\Projects",
             ["plan.txt"], ["plan.txt"]),
            ("home folder", [], "tester", "C:\\Users\\tester", ["profile.txt"],
             ["profile.txt"]),
            ("Computer", [], "Computer", "Computer", None, []),
        ]
        for name, route, item, caption, files, shown in cases:
            with self.subTest(name):
                bench = self.open_main_window()
                wait_equal("the start files", lambda: bench.items("FileListBox1"), START_FILES)
                for parent, child in route:
                    bench.expand(parent, child)
                self.choose(bench, item, caption)
                want = files if files is not None else START_FILES
                wait_equal("the file list box", lambda: bench.items("FileListBox1"), want)
                wait_equal("the shell list", lambda: bench.items("ShellListView1"), shown)
                self.assertEqual(bench.selected_tree_items(), [item])
                self.assertIsNone(bench.alert())
                self.assertEqual(bench.close(), 0, bench.output())

    def test_keyboard_moves_selection(self):
        bench = self.open_main_window()
        self.choose(bench, "Samples", "Samples")
        tree = bench.component("ShellTreeView1")
        # An arrow key acts in the widget with the keyboard focus and moves from its current
        # item: both are waited for before each key, so that a key is not sent ahead of
        # them, and a step that fails ends the walk (each starts where the last one ended).
        steps = [("Up", "Network", "Network", START_FILES),
                 ("Up", "Computer", "Computer", START_FILES),
                 ("Up", "tester", "C:\\Users\\tester", ["profile.txt"])]
        current = "Samples"
        for key, item, caption, files in steps:
            where = "before %s from %s to %s" % (key, current, item)
            wait_for("the keyboard focus in the tree " + where, tree.focused)
            wait_equal("the tree's current item " + where, bench.current_tree_items, [current])
            bench.session.xdotool("key", key)
            where = "after %s from %s to %s" % (key, current, item)
            wait_equal("the caption " + where, bench.caption, caption)
            wait_equal("the tree's selection " + where, bench.selected_tree_items, [item])
            wait_equal("the tree's current item " + where, bench.current_tree_items, [item])
            wait_equal("the file list box " + where, lambda: bench.items("FileListBox1"), files)
            current = item

    def test_keyboard_descends_deep_folders(self):
        # 25 nested folders of 200-byte names, outside the fixture (its check walks with
        # whole paths, which pass the host's limit below level 20); Right opens the current
        # folder, and Right again enters its first child. A step that fails ends the walk.
        place = tempfile.TemporaryDirectory(prefix="e2e-deep-")
        self.addCleanup(place.cleanup)
        names = ["%02d" % level + chr(ord("a") + level % 26) * 198 for level in range(1, 26)]
        folder = os.open(place.name, os.O_RDONLY | os.O_DIRECTORY)
        for name in names:
            os.mkdir(name, dir_fd=folder)
            inner = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=folder)
            os.close(folder)
            folder = inner
            # A file of its own in each, so that the lists show which folder they hold.
            os.close(os.open(name[:2] + ".txt", os.O_WRONLY | os.O_CREAT, dir_fd=folder))
        os.close(folder)
        self.fixture.add_drive("G", place.name, "Deep")
        self.disk_before = self.fixture.snapshot()
        bench = self.open_main_window()
        tree = bench.component("ShellTreeView1")
        bench.expand("Computer", "Deep (G:)")
        self.choose(bench, "Deep (G:)", "G:\\")
        current, caption = "Deep (G:)", "G:"
        for level, name in enumerate(names, 1):
            caption += "\\" + name
            where = " at level %d (a caption of %d bytes)" % (level, len(caption))
            for step in ("open", "enter"):
                wait_for("the keyboard focus in the tree" + where, tree.focused)
                wait_equal("the tree's current item" + where, bench.current_tree_items,
                           [current])
                bench.session.xdotool("key", "Right")
                if step == "open":
                    bench.tree_item(name)
            wait_equal("the tree's current item" + where, bench.current_tree_items, [name])
            wait_equal("the tree's selection" + where, bench.selected_tree_items, [name])
            wait_equal("the caption" + where, bench.caption, caption)
            wait_equal("the file list box" + where, lambda: bench.items("FileListBox1"),
                       [name[:2] + ".txt"])
            wait_equal("the shell list" + where, lambda: bench.items("ShellListView1"),
                       [name[:2] + ".txt"])
            current = name
        # A screen reader reads the whole caption too (5,039 bytes here).
        self.assertEqual([node.name for node in bench.app.children() if node.role == "frame"],
                         [caption])
        self.assertIsNone(bench.alert())
        self.assertEqual(bench.close(), 0, bench.output())

    def test_same_folder_again(self):
        bench = self.open_main_window()
        bench.expand("Computer", "System (C:)")
        bench.expand("System (C:)", "Work")
        self.choose(bench, "Work", "C:\\Work")
        files = bench.component("FileListBox1")
        wait_equal("C:\\Work's files", files.item_names, ["alpha.txt", "beta.md"])
        # A selection in the file list box shows whether it is read again: a fresh
        # listing would drop it.
        bench.click(next(item for item in files.items() if item.name == "beta.md"))
        selected = lambda: [item.name for item in files.items() if item.selected()]
        wait_equal("the selection in the file list box", selected, ["beta.md"])
        for item, caption in (("Samples", "Samples"), ("Work", "C:\\Work")):
            with self.subTest(item):
                self.choose(bench, item, caption)
                wait_equal("the shell list following the tree",
                           lambda: bench.items("ShellListView1"),
                           ["sample.txt"] if item == "Samples" else ["alpha.txt", "beta.md"])
                self.assertEqual(files.item_names(), ["alpha.txt", "beta.md"])
                self.assertEqual(selected(), ["beta.md"], "the file list box was read again")
        with self.subTest("click the selected folder once more"):
            bench.click(bench.tree_item("Work"))
            wait_equal("the tree's selection", bench.selected_tree_items, ["Work"])
            self.assertEqual(bench.caption(), "C:\\Work")
            self.assertEqual(selected(), ["beta.md"])

    def test_right_click_opens_menu_for_node_and_keeps_selection(self):
        bench = self.open_main_window()
        bench.expand("Computer", "System (C:)")
        self.choose(bench, "System (C:)", "C:\\")
        wait_equal("C:'s files", lambda: bench.items("FileListBox1"), ["root.txt"])
        watch = bench.reader.FocusWatch()
        self.addCleanup(watch.close)
        # The node right-clicked, the path name its menu copies (None: the menu is left with
        # Escape, and the clipboard keeps what it held), and whether it is on a disk (the
        # desktop's applications can open it).
        cases = [("Samples", "Samples", True), ("Backup disc (D:)", "D:\\", True),
                 ("Network", None, False)]
        clipboard = None
        for item, copied, on_disk in cases:
            with self.subTest(item):
                watch.clear()
                bench.click(bench.tree_item(item), button=3)
                popup = wait_for("a popup window", lambda: [
                    window for window, name in bench.windows().items()
                    if window != bench.main_window()])
                bench.session.xdotool("key", "Down")
                entry = wait_for("a menu item focused", lambda: watch.latest("menu item"))
                menu = entry.parent()
                self.assertEqual(menu.item_names(), DISK_MENU if on_disk else MENU)
                self.assertEqual(bench.caption(), "C:\\")
                self.assertEqual(bench.selected_tree_items(), ["System (C:)"])
                if copied is None:
                    bench.session.xdotool("key", "Escape")
                else:
                    bench.click(next(node for node in menu.items()
                                     if node.name == "Copy Path Name"))
                    clipboard = copied
                wait_for("the menu closed", lambda: not set(popup) & set(bench.windows()))
                wait_equal("the clipboard", bench.session.clipboard_text, clipboard)
                self.assertEqual(bench.caption(), "C:\\")
                self.assertEqual(bench.selected_tree_items(), ["System (C:)"])
                self.assertEqual(bench.items("FileListBox1"), ["root.txt"])
                self.assertEqual(bench.items("ShellListView1"), ["root.txt"])

    def test_folder_that_cannot_be_listed(self):
        # The item, the caption, words of the error; the file list box keeps the drive
        # root's files, and the program goes on.
        cases = [
            ("CD drive without a medium", "CD Drive (E:)", "E:\\", "no medium"),
            ("removable drive without a medium", "Removable Disk (F:)", "F:\\", "no medium"),
            ("name with a colon second", "Q:uestions", "Q:uestions", "Q:uestions"),
        ]
        for name, item, caption, words in cases:
            with self.subTest(name):
                bench = self.open_main_window()
                bench.expand("Computer", "System (C:)")
                self.choose(bench, "System (C:)", "C:\\")
                wait_equal("C:'s files", lambda: bench.items("FileListBox1"), ["root.txt"])
                bench.click(bench.tree_item(item))
                box = bench.wait_alert("the error box")
                self.assertEqual(bench.caption(), caption, "the caption changes first")
                with self.subTest(name + ", captioned with the application's title"):
                    self.assertEqual(box.name, TITLE)
                message = " ".join(node.text() for node in box.descendants()
                                   if node.role == "label")
                self.assertIn(words, message)
                self.assertEqual(bench.items("FileListBox1"), ["root.txt"])
                bench.dismiss(box)
                self.assertEqual(bench.items("FileListBox1"), ["root.txt"])
                self.choose(bench, "Samples", "Samples")
                wait_equal("the program going on", lambda: bench.items("ShellListView1"),
                           ["sample.txt"])
                self.assertEqual(bench.items("FileListBox1"), ["root.txt"])
                self.assertEqual(bench.close(), 0, bench.output())


class Clipboard(BenchTest):
    def test_copy_and_cut_as_file_managers_read_them(self):
        bench = self.open_work()
        work = os.path.join(self.fixture.root, "c", "Work")
        session = bench.session

        def uri(path):
            return ("file://" + urllib.parse.quote(path, safe="/")).encode()

        with self.subTest("Ctrl+C on a file of the shell list"):
            bench.click(next(item for item in bench.component("ShellListView1").items()
                             if item.name == "beta.md"))
            session.xdotool("key", "ctrl+c")
            file = uri(os.path.join(work, "beta.md"))
            wait_equal("the URI list", lambda: session.clipboard("text/uri-list"), file + b"\r\n")
            self.assertEqual(session.clipboard("x-special/gnome-copied-files"), b"copy\n" + file)
            self.assertEqual(session.clipboard("UTF8_STRING"), b"C:\\Work\\beta.md")
        with self.subTest("Ctrl+click adds a file: Ctrl+C carries both, in the list's order"):
            alpha = next(item for item in bench.component("ShellListView1").items()
                         if item.name == "alpha.txt")
            session.xdotool("keydown", "ctrl")
            bench.click(alpha)
            session.xdotool("keyup", "ctrl")
            wait_equal("the selection", lambda: [
                item.name for item in bench.component("ShellListView1").items()
                if item.selected()], ["alpha.txt", "beta.md"])
            session.xdotool("key", "ctrl+c")
            both = [uri(os.path.join(work, name)) for name in ("alpha.txt", "beta.md")]
            wait_equal("the URI list", lambda: session.clipboard("text/uri-list"),
                       b"\r\n".join(both) + b"\r\n")
            self.assertEqual(session.clipboard("x-special/gnome-copied-files"),
                             b"copy\n" + b"\n".join(both))
            self.assertEqual(session.clipboard("UTF8_STRING"),
                             b"C:\\Work\\alpha.txt\nC:\\Work\\beta.md")
        with self.subTest("Ctrl+X on the tree's folder"):
            bench.click(bench.tree_item("Work"))
            session.xdotool("key", "ctrl+x")
            wait_equal("the GNOME list", lambda: session.clipboard("x-special/gnome-copied-files"),
                       b"cut\n" + uri(work))
            self.assertEqual(session.clipboard("text/uri-list"), uri(work) + b"\r\n")
        with self.subTest("Copy in the menu of Network: its name alone"):
            watch = bench.reader.FocusWatch()
            self.addCleanup(watch.close)
            bench.click(bench.tree_item("Network"), button=3)
            session.xdotool("key", "Down")
            entry = wait_for("a menu item focused", lambda: watch.latest("menu item"))
            bench.click(next(node for node in entry.parent().items() if node.name == "Copy"))
            wait_equal("the clipboard", lambda: session.clipboard("UTF8_STRING"), b"Network")
            targets = session.clipboard("TARGETS").decode().split()
            self.assertNotIn("text/uri-list", targets)
            self.assertNotIn("x-special/gnome-copied-files", targets)
        self.assertEqual(bench.close(), 0, bench.output())


class Paste(BenchTest):
    def test_paste_what_a_file_manager_cut(self):
        source = self.outside_file("moved file.txt", "moved\n")
        bench = self.open_work()
        session = bench.session
        uri = "file://" + urllib.parse.quote(source, safe="/")
        session.set_clipboard("x-special/gnome-copied-files", ("cut\n" + uri).encode())
        bench.click(next(item for item in bench.component("ShellListView1").items()
                         if item.name == "alpha.txt"))
        session.xdotool("key", "ctrl+v")
        wait_equal("the shell list", lambda: bench.items("ShellListView1"),
                   ["alpha.txt", "beta.md", "moved file.txt"])
        wait_equal("the selection", lambda: [
            item.name for item in bench.component("ShellListView1").items() if item.selected()],
            ["moved file.txt"])
        self.assertFalse(os.path.exists(source), "the cut file is still where it was")
        with open(os.path.join(self.fixture.root, "c", "Work", "moved file.txt"), "rb") as file:
            self.assertEqual(file.read(), b"moved\n")
        # A cut is pasted once: the bench lets go of what the clipboard held.
        wait_equal("the clipboard", lambda: session.clipboard("x-special/gnome-copied-files"),
                   None)
        self.disk_before["c/Work/moved file.txt"] = b"moved\n"
        self.assertEqual(bench.close(), 0, bench.output())


class DropTarget:
    """Another program's window beside the bench that takes drops (drop_target.cpp), with
    what it was offered, read from its record."""
    PLACE = (1000, 80, 260, 300)  # right of the centred bench window

    def __init__(self, test, action=None):
        self.assertion = test
        self.record = tempfile.NamedTemporaryFile(prefix="e2e-drops-", suffix=".jsonl")
        test.addCleanup(self.record.close)
        self.process = SESSION.spawn([DROP_TARGET, *map(str, self.PLACE), self.record.name,
                                      *([action] if action else [])])
        test.addCleanup(self.stop)
        wait_for("the drop target's window",
                 lambda: self.process.poll() is None and SESSION.visible_windows(self.process.pid))
        x, y, width, height = self.PLACE
        self.centre = (x + width // 2, y + height // 2)

    def events(self):
        with open(self.record.name) as file:
            return [json.loads(line) for line in file]

    def wait_event(self, kind, count):
        """The count-th record of kind, once the target has written it."""
        return wait_for("the drop target's %s number %d" % (kind, count), lambda: (
            [event for event in self.events() if event["event"] == kind] + [None] * count)
            [count - 1])

    def give(self, bench, end):
        """A giver's (action "drag=PATH") file dragged to end in the bench, released once
        the bench has said it takes it as a copy; the bench's drop menu, as it opens."""
        Drag.press_and_move(bench, self.centre, end)
        bench.session.xdotool("mousemove", "--sync", end[0] - 4, end[1] - 4)
        wait_for("the bench taking the drag", lambda: any(
            event == {"event": "action", "action": "copy"} for event in self.events()))
        bench.session.xdotool("mouseup", 1)
        menu = wait_for("the drop menu", lambda: next(
            (node for node in bench.app.children()
             if node.role in ("menu", "popup menu") and node.name == "Drop menu"), None))
        self.assertion.assertEqual(menu.item_names(),
                                   ["Copy Here", "Move Here", "Link Here", "Cancel"])
        self.assertion.assertEqual(self.wait_event("dragged", 1)["taken"], "copy")
        return menu

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class Drag(BenchTest):
    """Drags out of the bench's views onto another program's window over XDND, with real
    pointer motion; the bench offers the items and writes nothing itself."""
    NAME = "r\u00e9 sum\u00e9 100%#.txt"  # a name that needs percent-encoding

    def setUp(self):
        super().setUp()
        with open(os.path.join(self.fixture.root, "c", "Work", self.NAME), "w") as file:
            file.write("dragged\n")
        self.disk_before = self.fixture.snapshot()

    @staticmethod
    def uri(path):
        return b"file://" + urllib.parse.quote_from_bytes(os.fsencode(path), safe="/").encode()

    @staticmethod
    def press_and_move(bench, start, end, steps=12):
        """Presses at start and moves to end in steps, as a hand does: Qt starts a drag past
        its drag distance and follows the pointer from motion to motion."""
        session = bench.session
        session.xdotool("mousemove", "--sync", *start, "mousedown", 1)
        for step in range(1, steps + 1):
            session.xdotool("mousemove", "--sync",
                            start[0] + (end[0] - start[0]) * step // steps,
                            start[1] + (end[1] - start[1]) * step // steps)

    def open_work(self):
        return super().open_work(["alpha.txt", "beta.md", self.NAME])

    def item_of(self, bench, view, name):
        return wait_for("%s in %s" % (name, view), lambda: next(
            (item for item in bench.component(view).items() if item.name == name), None))

    def test_drop_on_another_program(self):
        bench = self.open_work()
        target = DropTarget(self)
        work = os.path.join(self.fixture.root, "c", "Work")
        rows = [
            ("a file of the shell list", "ShellListView1", self.NAME,
             os.path.join(work, self.NAME)),
            ("the tree's folder", "ShellTreeView1", "Work", work),
            ("a file of the file list box", "FileListBox1", "beta.md",
             os.path.join(work, "beta.md")),
        ]
        for count, (row, view, name, path) in enumerate(rows, 1):
            with self.subTest(row):
                item = self.item_of(bench, view, name)
                self.press_and_move(bench, item.centre(), target.centre)
                target.wait_event("enter", count)
                bench.session.xdotool("mousemove", "--sync", target.centre[0] + 5,
                                      target.centre[1] + 5, "mouseup", 1)
                drop = target.wait_event("drop", count)
                self.assertIn("text/uri-list", drop["formats"])
                self.assertEqual(base64.b64decode(drop["uri-list"]), self.uri(path) + b"\r\n")
                self.assertEqual(drop["proposed"], "copy")
                self.assertIsNone(bench.alert(), "the bench asked something about its own drag")
        self.assertEqual(bench.close(), 0, bench.output())

    def test_drop_from_another_program(self):
        """A file dragged from another program over XDND onto the shell list's empty area:
        the drop menu asks, Copy Here copies it into the folder shown, and the copy is
        selected once the list shows it."""
        source = self.outside_file("given file.txt", "given\n")
        bench = self.open_work()
        giver = DropTarget(self, "drag=" + source)
        x, y, width, height = bench.component("ShellListView1").extents()
        giver.give(bench, (x + width - 12, y + height - 12))
        bench.session.xdotool("key", "c")
        wait_equal("the shell list", lambda: bench.items("ShellListView1"),
                   ["alpha.txt", "beta.md", "given file.txt", self.NAME])
        wait_equal("the selection", lambda: [
            item.name for item in bench.component("ShellListView1").items() if item.selected()],
            ["given file.txt"])
        with open(source, "rb") as file:
            self.assertEqual(file.read(), b"given\n", "the source changed")
        self.disk_before["c/Work/given file.txt"] = b"given\n"
        self.assertEqual(bench.close(), 0, bench.output())

    def test_drop_of_several(self):
        """Two files chosen in the shell list (the second with Ctrl): a drag from the first
        offers both, in the list's order, and drops them both in another program."""
        bench = self.open_work()
        target = DropTarget(self)
        work = os.path.join(self.fixture.root, "c", "Work")
        bench.click(self.item_of(bench, "ShellListView1", "alpha.txt"))
        bench.session.xdotool("keydown", "ctrl")
        bench.click(self.item_of(bench, "ShellListView1", self.NAME))
        bench.session.xdotool("keyup", "ctrl")
        wait_equal("the selection", lambda: [
            item.name for item in bench.component("ShellListView1").items() if item.selected()],
            ["alpha.txt", self.NAME])
        item = self.item_of(bench, "ShellListView1", "alpha.txt")
        self.press_and_move(bench, item.centre(), target.centre)
        target.wait_event("enter", 1)
        bench.session.xdotool("mousemove", "--sync", target.centre[0] + 5, target.centre[1] + 5,
                              "mouseup", 1)
        drop = target.wait_event("drop", 1)
        self.assertEqual(base64.b64decode(drop["uri-list"]),
                         b"".join(self.uri(os.path.join(work, name)) + b"\r\n"
                                  for name in ("alpha.txt", self.NAME)))
        self.assertEqual(bench.close(), 0, bench.output())

    def test_target_that_moves(self):
        """A file manager that takes a drop as a move moves the file itself: the bench
        neither deletes the item nor drops it from its list."""
        bench = self.open_work()
        target = DropTarget(self, "move")
        item = self.item_of(bench, "ShellListView1", self.NAME)
        self.press_and_move(bench, item.centre(), target.centre)
        target.wait_event("enter", 1)
        bench.session.xdotool("mousemove", "--sync", target.centre[0] + 5, target.centre[1] + 5,
                              "mouseup", 1)
        drop = target.wait_event("drop", 1)
        self.assertEqual(drop["taken"], "move")
        self.assertIn("move", drop["possible"])
        # The drag has ended in the bench once a later click is answered; the list is read
        # as it stands, not listed afresh.
        bench.click(self.item_of(bench, "ShellListView1", "alpha.txt"))
        wait_equal("the selection", lambda: [
            item.name for item in bench.component("ShellListView1").items() if item.selected()],
            ["alpha.txt"])
        self.assertEqual(bench.items("ShellListView1"), ["alpha.txt", "beta.md", self.NAME])
        self.assertEqual(bench.close(), 0, bench.output())

    def test_drag_given_up(self):
        bench = self.open_work()
        target = DropTarget(self)
        item = self.item_of(bench, "ShellListView1", self.NAME)
        with self.subTest("Escape over the target"):
            self.press_and_move(bench, item.centre(), target.centre)
            target.wait_event("enter", 1)
            bench.session.xdotool("key", "Escape")
            target.wait_event("leave", 1)
            bench.session.xdotool("mouseup", 1)
        with self.subTest("released over the file list box, which takes no drops"):
            self.press_and_move(bench, item.centre(), target.centre)
            target.wait_event("enter", 2)
            self.press_and_move(bench, target.centre,
                                bench.component("FileListBox1").centre(), steps=8)
            target.wait_event("leave", 2)
            bench.session.xdotool("mouseup", 1)
        # The bench goes on: its list is as it was and a click still chooses.
        self.choose(bench, "System (C:)", "C:\\")
        self.assertEqual([event["event"] for event in target.events()],
                         ["enter", "leave", "enter", "leave"])
        self.assertIsNone(bench.alert())
        self.assertEqual(bench.close(), 0, bench.output())


class ScreenReader(BenchTest):
    """What a screen reader finds by walking the program's accessible objects, without
    following the focus."""

    def test_window_tree_and_menu_are_readable(self):
        bench = self.open_main_window()
        windows = [node for node in bench.app.children() if node.name == "Form1"]
        self.assertEqual([node.role for node in windows], ["frame"])
        tree = bench.component("ShellTreeView1")
        bench.tree_item("Samples")
        self.assertNotIn("1", [node.name for node in tree.children() if node.role not in
                               ("tree item", "table cell")])
        # The open context menu is among the application's objects, with its entries.
        bench.click(bench.tree_item("Samples"), button=3)
        menu = wait_for("the context menu among the application's objects", lambda: next(
            (node for node in bench.app.children()
             if node.role in ("menu", "popup menu") and node.name == "Shell context menu"),
            None))
        self.assertEqual(menu.item_names(), DISK_MENU)
        bench.session.xdotool("key", "Escape")
        wait_for("the menu gone from the application's objects", lambda: not any(
            node.role in ("menu", "popup menu") for node in bench.app.children()))

    def test_bytes_that_are_no_character_read_as_drawn(self):
        # A byte of a name that is not UTF-8 is drawn written out, and read so: never as
        # the private-use character that the namespace's name holds for it.
        root = os.fsencode(self.fixture.root)
        with open(os.path.join(root, b"c", b"Work", b"caf\xe9.txt"), "w"):
            pass
        os.mkdir(os.path.join(root, b"c", b"caf\xe9 dir"))
        self.disk_before = self.fixture.snapshot()
        bench = self.open_work(files=("alpha.txt", "beta.md", "caf\\xE9.txt"))
        bench.tree_item("caf\\xE9 dir")


class Faults(BenchTest):
    """Drives on the fault file system. The window must answer a window manager's ping
    within 500 ms throughout each case."""

    def mount(self, letter, label):
        """A fault mount, outside the fixture (whose check walks every folder), described as
        a fixed drive. Unmounted after the program has stopped."""
        place = tempfile.TemporaryDirectory(prefix="e2e-fault-")
        self.addCleanup(place.cleanup)
        backing = os.path.join(place.name, "backing")
        os.makedirs(os.path.join(backing, "inside"))
        with open(os.path.join(backing, "answer.txt"), "w") as file:
            file.write("answer\n")
        try:
            mount = FaultMount(os.path.join(place.name, "mount"), backing)
        except FaultMountError as error:
            self.skipTest(str(error))
        self.addCleanup(mount.unmount)
        self.fixture.add_drive(letter, mount.mount_point.decode(), label)
        self.disk_before = self.fixture.snapshot()
        return mount

    def open_over(self, mount):
        """Opens the main window; the mount goes before the program is stopped, as a
        program in a held call could not end."""
        bench = self.open_main_window()
        self.addCleanup(mount.unmount)
        return bench

    @staticmethod
    def message(box):
        return " ".join(node.text() for node in box.descendants() if node.role == "label")

    def boxes_after(self, bench, first):
        """Dismisses the box first and every box that comes while one is up, newest first
        (a box that comes while another is up stands on it): the messages, one per box."""
        def boxes():
            return {window for window, name in bench.windows().items() if name == TITLE}
        messages = [self.message(first)]
        seen = boxes()
        while seen and len(seen) < 5:
            newest = max(boxes() or {0})
            if not newest:
                break
            bench.session.xdotool("windowfocus", "--sync", newest, "key", "Return")
            wait_for("the box closed", lambda: newest not in boxes())
            more = boxes() - seen
            if more:
                messages.append(self.message(bench.wait_alert("the next box")))
            seen |= more
        return messages

    def test_hung_drive_leaves_the_window_answering(self):
        mount = self.mount("G", "Hung")
        bench = self.open_over(mount)
        bench.expand("Computer", "System (C:)")
        # A dead server: opening the drive's folder and listing it never answer.
        held = [mount.hang("opendir", "/"), mount.hang("readdir", "/")]
        with Responsiveness(bench.session, bench.main_window()) as answers:
            bench.click(bench.tree_item("Hung (G:)"))
            wait_for("the caption", lambda: bench.caption() == "G:\\")
            self.assertTrue(mount.wait_held(held[0]), "the program never opened G:")
            # A drive slow to answer is no error: no box comes, past the bound of one call
            # on the host (3 s) and more; the window answers all the while.
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline:
                self.assertIsNone(bench.alert(), "a box for a drive that is only slow")
            for rule in held:
                mount.release(rule)
            wait_equal("G:'s files once it answers", lambda: bench.items("ShellListView1"),
                       ["answer.txt"])
        answers.check(self)
        self.assertEqual(bench.close(), 0, bench.output())

    def test_drive_whose_listing_fails_gives_one_box(self):
        self.one_box_for("H", "opendir", "/")

    def test_drive_whose_every_call_fails_gives_one_box(self):
        self.one_box_for("I", "*", "/*")

    def one_box_for(self, letter, op, path):
        """Choosing a drive whose calls op on path fail with EIO: one box says so."""
        mount = self.mount(letter, "Broken")
        bench = self.open_over(mount)
        bench.expand("Computer", "System (C:)")
        mount.fail(op, path, "EIO")
        with Responsiveness(bench.session, bench.main_window()) as answers:
            bench.click(bench.tree_item("Broken (%s:)" % letter))
            box = bench.wait_alert("the error box")
            self.assertEqual(bench.caption(), letter + ":\\")
            messages = self.boxes_after(bench, box)
            self.assertIn("input/output error", messages[0].lower())
            self.assertEqual(len(messages), 1, "one failure, one box: %r" % messages)
            # A second box would come from the same turn of the program's loop or the next
            # few; the list of C: shown next is read after them.
            self.choose(bench, "System (C:)", "C:\\")
            wait_equal("C:'s files", lambda: bench.items("FileListBox1"), ["root.txt"])
            self.assertIsNone(bench.alert(), "a later box for the same failure")
        answers.check(self)
        self.assertEqual(bench.close(), 0, bench.output())


class HostDrives(BenchTest):
    host_drives = True

    def run(self, result=None):
        # unittest skips the cleanups when interrupted (ctest's SIGTERM at its timeout):
        # the host's mounts and loop devices are undone all the same.
        try:
            return super().run(result)
        except KeyboardInterrupt:
            # A second signal must not cut the undoing short.
            previous = signal.signal(signal.SIGTERM, signal.SIG_IGN)
            try:
                self.doCleanups()
            finally:
                signal.signal(signal.SIGTERM, previous)
            raise

    def test_labelled_stick_among_package_images(self):
        # A stick as a desktop mounts it, and a read-only image in a system place as a
        # packaged application's is mounted, both labelled, on the host's own mount table.
        reason = can_loop_mount()
        if reason:
            self.skipTest(reason)
        # Labels of this run's own: other runs on the host may mount theirs meanwhile.
        run = os.urandom(2).hex()
        stick_label, card_label = "Stick " + run, "Card " + run
        LoopImage(self, stick_label, {"stick.txt": "on the stick\n"}, name="b")
        LoopImage(self, "Package " + run, {"app.txt": "packaged\n"}, parent="/var/lib",
                  read_only=True)
        bench = self.open_main_window()
        tree = bench.component("ShellTreeView1")
        bench.click(bench.tree_item("Computer"), offset=-9)
        stick = self.drive_named(tree, stick_label)
        drives = wait_for("the drives", lambda: self.drives_named(tree, ""))
        self.assertFalse([name for name in drives if name.startswith("Package " + run)],
                         "the package image got a drive: %s" % drives)
        letter = stick[-3]
        self.choose(bench, stick, letter + ":\\")
        wait_equal("the stick's files", lambda: bench.items("FileListBox1"), ["stick.txt"])

        # A card mounted while the program runs, at a mount point that sorts first, takes
        # a free letter; the stick keeps its own, and keeps it when the card goes.
        card = LoopImage(self, card_label, {"card.txt": "on the card\n"}, name="a")
        card_drive = self.drive_named(tree, card_label)
        self.assertNotEqual(card_drive[-3], letter, "the card took the stick's letter: %s"
                            % self.drives_named(tree, ""))
        # Read again on a change: the tree may be refreshing for another run's mounts.
        stick_drive = lambda: self.drives_named(tree, stick_label)  # noqa: E731
        wait_equal("the stick's drive", stick_drive, [stick])
        card.unmount()
        wait_equal("the card's drive gone", lambda: self.drives_named(tree, card_label), [])
        wait_equal("the stick's drive", stick_drive, [stick])
        self.assertEqual(bench.caption(), letter + ":\\")
        self.assertEqual(bench.items("FileListBox1"), ["stick.txt"])
        self.assertIsNone(bench.alert())
        self.assertEqual(bench.close(), 0, bench.output())

    @staticmethod
    def drives_named(tree, label):
        """The tree's drive items named label (X:), or every drive for an empty label."""
        return [item.name for item in tree.items()
                if re.fullmatch(re.escape(label) + (r".*" if not label else r" ") +
                                r"\([C-Z]:\)", item.name)]

    def drive_named(self, tree, label):
        return wait_for("the drive %r in Computer" % label, lambda: next(
            iter(self.drives_named(tree, label)), None))


def main(user=None):
    """Runs the cases of the calling script; with a user (a uid), on a desktop whose buses
    and programs run as that user."""
    global PROGRAM, DROP_TARGET, SESSION
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    parser.add_argument("--drop-target",
                        help="the test's drop target program (default: beside the program)")
    options, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(options.program)
    DROP_TARGET = os.path.abspath(options.drop_target or
                                  os.path.join(os.path.dirname(PROGRAM), "drop_target"))

    def interrupted(signum, frame):
        raise KeyboardInterrupt("signal %d" % signum)

    # ctest ends a test that overruns with SIGTERM: the desktop is still torn down.
    signal.signal(signal.SIGTERM, interrupted)
    with DesktopSession(user) as session:
        SESSION = session
        for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            os.environ[name] = session.env[name]
        # Python's warnings here come from the accessibility bindings (their own
        # deprecations), never from the program under test.
        program = unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, exit=False,
                                warnings="ignore")
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
