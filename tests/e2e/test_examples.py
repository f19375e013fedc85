#!/usr/bin/python3
"""End-to-end runs of the example programs (examples/): each started on the namespace
fixture, read as its user reads it, and closed. Usage: test_examples.py --program PATH
[unittest options], PATH one of the example_<name> programs, beside the others."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import test_bench  # noqa: E402
from bench_window import Bench  # noqa: E402
from desktop_session import DEADLINE, wait_equal, wait_for  # noqa: E402

STYLES = ["vsIcon", "vsSmallIcon", "vsList", "vsReport"]
WORK = ["Sub", "alpha.txt", "beta.md"]  # c/Work of the fixture


def example(name):
    return os.path.join(os.path.dirname(test_bench.PROGRAM), "example_" + name)


class Examples(test_bench.BenchTest):
    def run_example(self, name, caption, args=()):
        """Starts example_<name> and waits for its window, captioned so."""
        bench = Bench(test_bench.SESSION, example(name), self.fixture,
                      args=args)
        self.addCleanup(self.check_output, bench)
        self.addCleanup(bench.stop)
        bench.main_id = bench.window_named(caption)
        return bench

    def shown_names(self, bench, name):
        """The names a view shows, whatever its style: its items, or a table's first cells."""
        view = bench.component(name)
        table = view.find(role="table") if view.role != "table" else view
        if table is not None:
            return [cell.name for cell in table.items()][::max(1, self.columns(table))]
        return view.item_names()

    @staticmethod
    def columns(table):
        try:
            return table.accessible.queryTable().nColumns
        except NotImplementedError:
            return 1

    def close(self, bench):
        self.assertEqual(bench.close(), 0, bench.output())
        self.assertIsNone(bench.alert())

    def test_shell_tree(self):
        bench = self.run_example("shelltree", "Shell tree")
        tree = bench.component("ShellTreeView1")
        wait_for("the desktop's folders in the tree",
                 lambda: set(test_bench.DESKTOP_FOLDERS) <= set(tree.item_names()))
        test_bench.SESSION.xdotool("windowfocus", "--sync", bench.main_window())
        bench.click(bench.tree_item("Samples"))
        wait_equal("the caption", bench.caption, "Samples")
        self.close(bench)

    def test_shell_list_in_each_style(self):
        work = os.path.join(self.fixture.root, "c", "Work")
        for style in STYLES:
            with self.subTest(style=style):
                bench = self.run_example("shelllist", "C:\\Work", args=[style, work])
                wait_equal("the folder's items in " + style,
                           lambda: sorted(self.shown_names(bench, "ShellListView1")), WORK)
                self.close(bench)

    def test_details_view_is_a_table_with_named_columns(self):
        """vsReport, as a screen reader reads it: a table whose header cells name the
        columns, the folder first, each row's first cell its name."""
        work = os.path.join(self.fixture.root, "c", "Work")
        bench = self.run_example("shelllist", "C:\\Work", args=["vsReport", work])
        view = bench.component("ShellListView1")
        self.assertEqual(view.role, "table")
        table = view.accessible.queryTable()
        wait_equal("the header's cells",
                   lambda: [table.getColumnHeader(i).name for i in range(table.nColumns)],
                   ["Name", "Size", "Type", "Date Modified"])
        wait_equal("the rows' names, folders first", lambda: self.shown_names(bench, "ShellListView1"),
                   WORK)
        self.close(bench)

    def test_details_view_takes_a_drop_on_a_folder_row(self):
        """A file dragged from another program over XDND onto a folder's row of the details
        view: the drop menu asks, and Copy Here copies it into that folder; the view stays
        on its own folder."""
        source = self.outside_file("given.txt", "given\n")
        work = os.path.join(self.fixture.root, "c", "Work")
        bench = self.run_example("shelllist", "C:\\Work", args=["vsReport", work])
        table = bench.component("ShellListView1")
        row = wait_for("the row of Sub", lambda: next(
            (cell for cell in table.items() if cell.name == "Sub"), None))
        giver = test_bench.DropTarget(self, "drag=" + source)
        giver.give(bench, row.centre())
        test_bench.SESSION.xdotool("key", "c")
        copied = os.path.join(work, "Sub", "given.txt")
        wait_for("the copy in Sub", lambda: os.path.exists(copied))
        with open(copied, "rb") as file:
            self.assertEqual(file.read(), b"given\n")
        self.assertTrue(os.path.exists(source))
        self.assertEqual(self.shown_names(bench, "ShellListView1"), WORK)
        self.disk_before["c/Work/Sub/given.txt"] = b"given\n"
        self.close(bench)

    def test_shell_list_refuses_an_unknown_style(self):
        process = test_bench.SESSION.spawn(
            [example("shelllist"), "vsTiles", self.fixture.root],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        output, _ = process.communicate(timeout=DEADLINE)
        self.assertEqual(process.returncode, 2)
        self.assertIn('no view style "vsTiles"', output.decode())

    def test_file_list_box_with_its_mask(self):
        # The start directory holds one.txt and two.log; the mask lets text files through.
        bench = self.run_example("filelistbox", "C:\\start")
        wait_equal("the masked files", lambda: bench.items("FileListBox1"), ["one.txt"])
        self.close(bench)

    def test_tree_with_details(self):
        bench = self.run_example("treedetails", "Tree and details")
        test_bench.SESSION.xdotool("windowfocus", "--sync", bench.main_window())
        bench.click(bench.tree_item("Samples"))
        wait_equal("the caption", bench.caption, "Samples")
        wait_equal("the details of Samples",
                   lambda: sorted(self.shown_names(bench, "ShellListView1")),
                   ["Inner", "sample.txt"])
        self.close(bench)


if __name__ == "__main__":
    test_bench.main()
