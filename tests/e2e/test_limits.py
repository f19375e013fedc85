#!/usr/bin/python3
"""End-to-end tests of the bench under the host's resource limits as an ordinary user meets
them: the desktop's buses and the program run as nobody, since the host's bound on a user's
threads (RLIMIT_NPROC) does not hold for root. Usage: test_limits.py --program PATH."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import test_bench  # noqa: E402
from desktop_session import wait_for  # noqa: E402
from responsiveness import Responsiveness  # noqa: E402

NOBODY = 65534
MANY = 10000


def user_threads(uid):
    """The threads of uid's processes now, as the host counts them against its bound."""
    threads = 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.stat("/proc/" + entry).st_uid == uid:
                threads += len(os.listdir("/proc/%s/task" % entry))
        except OSError:  # ended meanwhile
            pass
    return threads


class ThreadLimit(test_bench.BenchTest):
    """`prlimit --nproc` leaves the program a dozen threads beyond those of the user's other
    processes (the desktop's buses and the accessibility registry), fewer than it would
    start for a big folder: the window must keep answering a window manager's ping within
    500 ms and the folder must fill."""

    def test_big_folder_fills_while_the_window_answers(self):
        fixture = self.fixture
        os.chmod(fixture.root, 0o755)  # the fixture is nobody's to read
        many = os.path.join(fixture.root, "c", "Many")
        os.makedirs(many)
        for i in range(MANY):
            open(os.path.join(many, "file %05d.txt" % i), "w").close()
        self.disk_before = fixture.snapshot()
        # The accessibility registry runs once a reader has asked for the desktop.
        import screen_reader
        screen_reader.application(-1)
        limit = user_threads(NOBODY) + 12
        bench = self.start(program="prlimit",
                           args=("--nproc=%d" % limit, test_bench.PROGRAM))
        bench.dismiss(bench.note)
        with Responsiveness(bench.session, bench.main_window()) as answers:
            bench.expand("Computer", "System (C:)")
            bench.expand("System (C:)", "Many")
            self.choose(bench, "Many", "C:\\Many")
            shown = bench.component("ShellListView1").accessible
            last = "file %05d.txt" % (MANY - 1)

            def filled():
                count = shown.childCount
                return count >= MANY and shown.getChildAtIndex(count - 1).name == last
            wait_for("the folder's %d files in the shell list" % MANY, filled)
        answers.check(self)
        self.assertNotIn("Thread creation error", bench.output())
        self.assertEqual(bench.close(), 0, bench.output())


if __name__ == "__main__":
    test_bench.main(user=NOBODY)
