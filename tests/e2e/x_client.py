"""What no command-line X tool here does, done over Xlib (ctypes): closing a window and
pinging it as a window manager does, and reading the clipboard as a pasting program does."""
import ctypes
import time

_CURRENT_TIME = 0
_CLIENT_MESSAGE = 33
_SELECTION_NOTIFY = 31
_ANY_PROPERTY_TYPE = 0
_XA_ATOM = 4
_STRUCTURE_NOTIFY_MASK = 1 << 17
_SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                ("pad", ctypes.c_long * 12)]  # an XEvent is 24 longs


class _SelectionEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("requestor", ctypes.c_ulong), ("selection", ctypes.c_ulong),
                ("target", ctypes.c_ulong), ("property", ctypes.c_ulong),
                ("time", ctypes.c_ulong), ("pad", ctypes.c_long * 15)]


def _library():
    xlib = ctypes.CDLL("libX11.so.6")
    p, ul, i, l = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long
    signatures = {
        "XOpenDisplay": (p, [ctypes.c_char_p]),
        "XCloseDisplay": (i, [p]),
        "XInternAtom": (ul, [p, ctypes.c_char_p, i]),
        "XSendEvent": (i, [p, ul, i, l, p]),
        "XFlush": (i, [p]),
        "XDefaultRootWindow": (ul, [p]),
        "XCreateSimpleWindow": (ul, [p, ul, i, i, ctypes.c_uint, ctypes.c_uint,
                                     ctypes.c_uint, ul, ul]),
        "XDestroyWindow": (i, [p, ul]),
        "XConvertSelection": (i, [p, ul, ul, ul, ul, ul]),
        "XCheckTypedWindowEvent": (i, [p, ul, i, p]),
        "XGetWindowProperty": (i, [p, ul, ul, l, l, i, ul, ctypes.POINTER(ul),
                                   ctypes.POINTER(i), ctypes.POINTER(ul), ctypes.POINTER(ul),
                                   ctypes.POINTER(p)]),
        "XFree": (i, [p]),
        "XSelectInput": (i, [p, ul, l]),
        "XPending": (i, [p]),
        "XNextEvent": (i, [p, p]),
        "XGetWMProtocols": (i, [p, ul, ctypes.POINTER(ctypes.POINTER(ul)), ctypes.POINTER(i)]),
        "XGetAtomName": (ctypes.c_void_p, [p, ul]),
    }
    for name, (result, arguments) in signatures.items():
        function = getattr(xlib, name)
        function.restype, function.argtypes = result, arguments
    return xlib


class XClient:
    """One connection to the display; use as a context manager."""

    def __init__(self, display_name):
        self.xlib = _library()
        self.display = self.xlib.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError("cannot open the display %s" % display_name)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.xlib.XCloseDisplay(self.display)

    def atom(self, name):
        return self.xlib.XInternAtom(self.display, name.encode(), 0)

    def close_window(self, window):
        """Sends WM_DELETE_WINDOW, what a window manager's close button sends."""
        event = _ClientMessage()
        event.type = _CLIENT_MESSAGE
        event.window = window
        event.message_type = self.atom("WM_PROTOCOLS")
        event.format = 32
        event.data[0] = self.atom("WM_DELETE_WINDOW")
        event.data[1] = _CURRENT_TIME
        if not self.xlib.XSendEvent(self.display, window, 0, 0, ctypes.byref(event)):
            raise RuntimeError("cannot send the close request")
        self.xlib.XFlush(self.display)

    def protocols(self, window):
        """The names in the window's WM_PROTOCOLS: what it tells a window manager it takes."""
        atoms, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_int()
        if not self.xlib.XGetWMProtocols(self.display, window, ctypes.byref(atoms),
                                         ctypes.byref(count)):
            return []
        try:
            names = []
            for index in range(count.value):
                name = self.xlib.XGetAtomName(self.display, atoms[index])
                names.append(ctypes.string_at(name).decode())
                self.xlib.XFree(name)
            return names
        finally:
            self.xlib.XFree(atoms)

    def start_pings(self):
        """Listens on the root window, where a client sends its answers to _NET_WM_PING (with
        the masks a window manager selects there)."""
        root = self.xlib.XDefaultRootWindow(self.display)
        self.xlib.XSelectInput(self.display, root,
                               _STRUCTURE_NOTIFY_MASK | _SUBSTRUCTURE_NOTIFY_MASK)
        self.xlib.XFlush(self.display)

    def ping(self, window, stamp):
        """Sends _NET_WM_PING with stamp as its time, as a window manager does to see
        whether a client still handles its events."""
        event = _ClientMessage()
        event.type = _CLIENT_MESSAGE
        event.window = window
        event.message_type = self.atom("WM_PROTOCOLS")
        event.format = 32
        event.data[0] = self.atom("_NET_WM_PING")
        event.data[1] = stamp
        event.data[2] = window
        if not self.xlib.XSendEvent(self.display, window, 0, 0, ctypes.byref(event)):
            raise RuntimeError("cannot send the ping")
        self.xlib.XFlush(self.display)

    def pongs(self):
        """The stamps of the answers to pings that have arrived since the last call."""
        stamps = []
        ping = self.atom("_NET_WM_PING")
        event = _ClientMessage()
        while self.xlib.XPending(self.display):
            self.xlib.XNextEvent(self.display, ctypes.byref(event))
            if event.type == _CLIENT_MESSAGE and event.data[0] == ping:
                stamps.append(event.data[1])
        return stamps

    def clipboard_text(self, timeout):
        """The clipboard's text as its owner hands it over (UTF-8), or None when no one
        owns the clipboard."""
        xlib, display = self.xlib, self.display
        window = xlib.XCreateSimpleWindow(display, xlib.XDefaultRootWindow(display),
                                          0, 0, 1, 1, 0, 0, 0)
        try:
            target = self.atom("PASTE_TARGET")
            xlib.XConvertSelection(display, self.atom("CLIPBOARD"), self.atom("UTF8_STRING"),
                                   target, window, _CURRENT_TIME)
            xlib.XFlush(display)
            event = _SelectionEvent()
            end = time.monotonic() + timeout
            while not xlib.XCheckTypedWindowEvent(display, window, _SELECTION_NOTIFY,
                                                  ctypes.byref(event)):
                if time.monotonic() > end:
                    raise RuntimeError("the clipboard's owner did not answer")
                time.sleep(0.01)
            if event.property == 0:
                return None
            kind, size, count, after = (ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(),
                                        ctypes.c_ulong())
            data = ctypes.c_void_p()
            if xlib.XGetWindowProperty(display, window, target, 0, 1 << 20, 1,
                                       _ANY_PROPERTY_TYPE, ctypes.byref(kind),
                                       ctypes.byref(size), ctypes.byref(count),
                                       ctypes.byref(after), ctypes.byref(data)) != 0:
                raise RuntimeError("cannot read the clipboard's text")
            try:
                return ctypes.string_at(data, count.value).decode("utf-8")
            finally:
                xlib.XFree(data)
        finally:
            xlib.XDestroyWindow(display, window)
