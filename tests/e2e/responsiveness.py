"""A window manager's check that a client still answers: _NET_WM_PING sent to a window
every 100 ms from a thread of its own, each answer required within 500 ms. Use around a
fault case:

    with Responsiveness(session, window) as answers:
        ...                 # what may freeze the program
    answers.check(self)     # fails the test with the worst wait, if any was too long
"""
import threading
import time

from x_client import XClient

LIMIT = 0.5
INTERVAL = 0.1


class Responsiveness:
    def __init__(self, session, window, limit=LIMIT):
        self.display = session.env["DISPLAY"]
        self.window = window
        self.limit = limit
        self.waits = []  # (seconds waited, when it was sent, relative to the start)
        self.failure = None
        self._stop = threading.Event()
        self._thread = None

    def __enter__(self):
        self._client = XClient(self.display)
        protocols = self._client.protocols(self.window)
        if "_NET_WM_PING" not in protocols:
            self._client.__exit__()
            raise AssertionError("the window does not take _NET_WM_PING; its WM_PROTOCOLS: %r"
                                 % protocols)
        self._client.start_pings()
        self._start = time.monotonic()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join(self.limit + 2 * INTERVAL + 5)
        self._client.__exit__()

    def _run(self):
        sent = {}  # stamp -> time sent
        stamp = 0
        try:
            while not self._stop.is_set() or sent:
                now = time.monotonic()
                if not self._stop.is_set():
                    stamp += 1
                    sent[stamp] = now
                    self._client.ping(self.window, stamp)
                deadline = now + INTERVAL
                while time.monotonic() < deadline:
                    for answered in self._client.pongs():
                        if answered in sent:
                            at = sent.pop(answered)
                            self.waits.append((time.monotonic() - at, at - self._start))
                    time.sleep(0.005)
                # One that waits past the limit is counted as that wait; the check fails on
                # it whether or not the answer comes later.
                for late in [s for s, at in sent.items() if time.monotonic() - at > self.limit]:
                    at = sent.pop(late)
                    self.waits.append((time.monotonic() - at, at - self._start))
        except Exception as error:  # the display went away: a verdict for check()
            self.failure = error

    def worst(self):
        return max(self.waits, default=(0.0, 0.0))

    def check(self, test):
        test.assertIsNone(self.failure, "pinging failed")
        test.assertGreater(len(self.waits), 0, "no ping was answered")
        wait, at = self.worst()
        test.assertLessEqual(wait, self.limit,
                             "the window took %.0f ms to answer a ping sent %.1f s into the "
                             "case (%d pings)" % (wait * 1000, at, len(self.waits)))
