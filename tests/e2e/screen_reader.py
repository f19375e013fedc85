"""Reads a program's windows through the accessibility stack, as a screen reader does.

Import only after DISPLAY and DBUS_SESSION_BUS_ADDRESS name the private desktop: the
accessibility library finds its bus through them when it is first loaded.
"""
import pyatspi
from gi.repository import Atspi, GLib


class Node:
    """One accessible object, read afresh on every call (no cached state)."""

    def __init__(self, accessible):
        self.accessible = accessible

    @property
    def name(self):
        return self.accessible.name or ""

    @property
    def role(self):
        return self.accessible.getRoleName()

    def parent(self):
        return Node(self.accessible.parent)

    def children(self):
        return [Node(self.accessible.getChildAtIndex(i))
                for i in range(self.accessible.childCount)]

    def descendants(self):
        for child in self.children():
            yield child
            yield from child.descendants()

    def find(self, name=None, role=None):
        """The first descendant with this name and role (None matches any), or None. An
        object that goes while it is being read (a list refilled, a box closed) is passed
        over: the walk reads a live program."""
        for node in self.descendants():
            try:
                if (name is None or node.name == name) and (role is None or node.role == role):
                    return node
            except GLib.GError:
                continue
        return None

    def extents(self):
        """(x, y, width, height) on the screen."""
        box = self.accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return (box.x, box.y, box.width, box.height)

    def centre(self):
        x, y, width, height = self.extents()
        return (x + width // 2, y + height // 2)

    def states(self):
        return set(self.accessible.getState().getStates())

    def selected(self):
        return pyatspi.STATE_SELECTED in self.states()

    def focused(self):
        """A widget: it has the keyboard focus. An item of a view: it is the view's current
        item, the one its arrow keys move from."""
        return pyatspi.STATE_FOCUSED in self.states()

    def text(self):
        """The object's text (a label's whole text), or its name when it has none."""
        try:
            text = self.accessible.queryText()
        except NotImplementedError:
            return self.name
        return text.getText(0, -1)

    def item_names(self):
        """The names of the items of a list or tree, in their order on the screen."""
        return [child.name for child in self.children() if child.role in ITEM_ROLES]

    def items(self):
        return [child for child in self.children() if child.role in ITEM_ROLES]

    def __repr__(self):
        return "<%s %r>" % (self.role, self.name)


ITEM_ROLES = {"list item", "tree item", "table cell", "menu item"}


def application(pid):
    """The accessible application of the process, or None while it has not registered."""
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None:
            continue
        try:
            if app.get_process_id() == pid:
                app.set_cache_mask(Atspi.Cache.NONE)
                return Node(app)
        except Exception:  # an application that went away while it was listed
            continue
    return None


class FocusWatch:
    """Follows the keyboard focus, as a screen reader does: how the items of a menu announce
    themselves as the user moves through them."""

    EVENT = "object:state-changed:focused"

    def __init__(self):
        self.focused = []
        pyatspi.Registry.registerEventListener(self._on_event, self.EVENT)

    def _on_event(self, event):
        if event.detail1:
            self.focused.append(Node(event.source))

    def pump(self):
        """Takes in the events that have arrived; returns every object focused so far."""
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass
        return self.focused

    def latest(self, role):
        """The object of this role that took the focus last, or None. Objects that have
        gone since (a menu closed before) are passed over."""
        for node in reversed(self.pump()):
            try:
                if node.role == role:
                    return node
            except Exception:  # gone from the bus
                continue
        return None

    def clear(self):
        self.pump()
        self.focused.clear()

    def close(self):
        pyatspi.Registry.deregisterEventListener(self._on_event, self.EVENT)
