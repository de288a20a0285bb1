"""What a screen reader sees of one device: a process of its own on that device's D-Bus session
(AT-SPI reaches one accessibility bus per process), answering one JSON request a line on stdin.

It only reads: names, roles, states, texts and where each thing is on the screen. It never acts
on the app through the accessibility bus (no actions, no text set, no focus grabbed): input goes
through the X server, as a person's does.

Requests: {"pid": N} reads the tree of the app with that process id; {"boxes": true} reads again
only where each thing of the last read is (its box, whole, clip and view); {"wait": [least, most]}
answers once the app told of a change (a child added or gone, a name, state or text changed, a
window came, went or turned active) since the last read began, no sooner than `least` seconds and
no later than `most`.

A read costs the app (under the sanitizer, on a loaded machine) some milliseconds for every thing
on its screen, and a journey's steps are mostly reads: the tree is read with the accessibility
bus's own calls, each level's side by side (libatspi waits for each answer before the next call),
and a step that waits reads again when the screen may have changed, not at a fixed pace. The
events come through libatspi, which also finds the app and its popups."""

import json
import os
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

S = Atspi.StateType
_FLAGS = {
    "focused": S.FOCUSED,
    "editable": S.EDITABLE,
    "enabled": S.ENABLED,
    "checked": S.CHECKED,
    "selected": S.SELECTED,
    "focusable": S.FOCUSABLE,
    "active": S.ACTIVE,
}
_TEXT_ROLES = {"text", "password text", "terminal", "entry", "paragraph", "editbar", "document text"}


def _application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def _meet(box, clip):
    """The part of `box` inside `clip` (an empty box when they do not meet)."""
    if box is None or clip is None:
        return box
    left, top = max(box[0], clip[0]), max(box[1], clip[1])
    right = min(box[0] + box[2], clip[0] + clip[2])
    bottom = min(box[1] + box[3], clip[1] + clip[3])
    return [left, top, max(0, right - left), max(0, bottom - top)]


def _placed(whole, clip, view):
    """Where a thing shows, from all of it and what its ancestors let show: its box, and the clip
    and view it hands to what it holds."""
    box = _meet(whole, clip)
    # A thing of no size draws nothing, but what it holds may still be placed elsewhere.
    inner = box if whole is not None and whole[2] > 0 and whole[3] > 0 else clip
    seen = inner if inner is not None and inner[2] > 0 and inner[3] > 0 else view
    return box, inner, seen


_ACCESSIBLE = "org.a11y.atspi.Accessible"
_PROPERTIES = "org.freedesktop.DBus.Properties"
# Calls on their way at once: the bus lets a connection wait for 128 replies at most.
_IN_FLIGHT = 100
# Milliseconds a call waits for the app's answer. Long: a loaded machine's app under the sanitizer
# can take seconds, and a call given up on is still answered later, before the calls of the next
# read, which then wait longer still; an app that answers nothing for this long is stuck.
_ANSWER_MS = 120000


class _Calls:
    """Calls to the app sent side by side rather than one after another's reply; `run` waits for
    every reply (None for a call that failed: the thing went away while it was read)."""

    def __init__(self, bus, name):
        self._bus = bus
        self._name = name
        self._queue = []
        self._busy = 0

    def add(self, path, interface, method, arguments, into):
        """A call whose reply goes to into[0][into[1]]."""
        self._queue.append((path, interface, method, arguments, into))

    def _send(self):
        while self._queue and self._busy < _IN_FLIGHT:
            path, interface, method, arguments, done = self._queue.pop()
            self._busy += 1
            self._bus.call(self._name, path, interface, method, arguments, None, Gio.DBusCallFlags.NONE, _ANSWER_MS,
                           None, self._finished, done)

    def _finished(self, bus, result, into):
        self._busy -= 1
        got, key = into
        try:
            got[key] = bus.call_finish(result).unpack()
        except GLib.Error:
            got[key] = None
        self._send()

    def run(self):
        context = GLib.MainContext.default()
        self._send()
        while self._busy or self._queue:
            context.iteration(True)


_NAME = GLib.Variant("(ss)", (_ACCESSIBLE, "Name"))
_DESCRIPTION = GLib.Variant("(ss)", (_ACCESSIBLE, "Description"))
_ON_SCREEN = GLib.Variant("(u)", (0,))  # ATSPI_COORD_TYPE_SCREEN
_ALL_TEXT = GLib.Variant("(ii)", (0, -1))
_CHILD_COUNT = GLib.Variant("(ss)", (_ACCESSIBLE, "ChildCount"))
# The path of no object (a child that went away).
_NONE = "/org/a11y/atspi/null"


def _read_level(calls, level):
    """Reads each thing of one level of the tree: its state, role, name, description, extents and
    child count; then the text of those that show and hold text, and their children (one by one:
    the app's list of all of a thing's children leaves out a menu's items)."""
    for thing in level:
        got = thing["got"] = {}
        path = thing["path"]
        calls.add(path, _ACCESSIBLE, "GetState", None, (got, "state"))
        calls.add(path, _ACCESSIBLE, "GetRole", None, (got, "role"))
        calls.add(path, _PROPERTIES, "Get", _NAME, (got, "name"))
        calls.add(path, _PROPERTIES, "Get", _DESCRIPTION, (got, "description"))
        calls.add(path, _PROPERTIES, "Get", _CHILD_COUNT, (got, "count"))
        calls.add(path, "org.a11y.atspi.Component", "GetExtents", _ON_SCREEN, (got, "extents"))
    calls.run()
    shown = []
    for thing in level:
        got = thing["got"]
        if got["state"] is None or got["role"] is None or got["name"] is None or got["description"] is None \
                or got["count"] is None:
            continue
        low, high = got["state"][0][:2]
        states = low | high << 32
        if not states >> int(S.SHOWING) & 1:
            continue
        thing["states"] = states
        thing["role"] = Atspi.role_get_name(Atspi.Role(got["role"][0]))
        shown.append(thing)
        if thing["role"] in _TEXT_ROLES or states >> int(S.EDITABLE) & 1:
            calls.add(thing["path"], "org.a11y.atspi.Text", "GetText", _ALL_TEXT, (got, "text"))
        got["children"] = [None] * max(0, got["count"][0])
        for index in range(len(got["children"])):
            calls.add(thing["path"], _ACCESSIBLE, "GetChildAtIndex", GLib.Variant("(i)", (index,)),
                      (got["children"], index))
    calls.run()
    return shown


def _extents(got):
    return list(got[0]) if got else None


# What the last read gave, in its order: each thing's bus name and path, and the index of its
# parent's (-1 for a window), so that their places can be read again alone (`boxes`).
_kept = []


def _read(bus, name, windows, out):
    """The things of the app's windows and all they hold that shows, level by level (each level's
    calls side by side), put in `out` in the order a walk down each window meets them. A widget
    shows only within its ancestors (a scroll area shows the part of its page that is scrolled into
    it): "box" is the part of it that is on the screen, "whole" all of it, "clip" where its
    ancestors let it show, "view" the part of its nearest ancestor that still shows (the scroll
    area to turn the wheel over)."""
    calls = _Calls(bus, name)
    roots = [{"path": path, "window": window, "depth": 0} for path, window in windows]
    level = roots
    while level:
        following = []
        for thing in _read_level(calls, level):
            thing["held"] = [{"path": child[0][1], "window": thing["window"], "depth": thing["depth"] + 1}
                             for child in thing["got"]["children"] if child is not None and child[0][1] != _NONE]
            following += thing["held"]
        level = following

    def walk(thing, clip, view, parent):
        if "states" not in thing:
            return
        got = thing["got"]
        whole = _extents(got["extents"])
        box, inner, seen = _placed(whole, clip, view)
        entry = {
            "name": got["name"][0] or "",
            "role": thing["role"],
            "description": got["description"][0] or "",
            "depth": thing["depth"],
            "window": thing["window"],
            "box": box,
            "whole": whole,
            "clip": clip,
            "view": view,
        }
        for flag, state in _FLAGS.items():
            if thing["states"] >> int(state) & 1:
                entry[flag] = True
        if got.get("text") is not None:
            entry["text"] = got["text"][0]
        out.append(entry)
        _kept.append((name, thing["path"], parent))
        here = len(out) - 1
        for child in thing["held"]:
            walk(child, inner, seen, here)
    for root in roots:
        walk(root, None, None, -1)


def boxes():
    """The places of what the last read gave, read again (one call a thing, against several for a
    whole read), in its order; None when one of them went away."""
    found = [None] * len(_kept)
    for name in {name for name, _path, _parent in _kept}:
        calls = _Calls(_bus(), name)
        for index, (owner, path, _parent) in enumerate(_kept):
            if owner == name:
                calls.add(path, "org.a11y.atspi.Component", "GetExtents", _ON_SCREEN, (found, index))
        calls.run()
    handed = []
    answer = []
    for got, (_name, _path, parent) in zip(found, _kept):
        if got is None:
            return None
        whole = _extents(got)
        clip, view = handed[parent] if parent >= 0 else (None, None)
        box, inner, seen = _placed(whole, clip, view)
        handed.append((inner, seen))
        answer.append({"box": box, "whole": whole, "clip": clip, "view": view})
    return answer


_connection = None


def _bus():
    """The accessibility bus, where the app answers (its address from the session bus)."""
    global _connection
    if _connection is None:
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None, None,
                                    Gio.DBusCallFlags.NONE, _ANSWER_MS, None).unpack()[0]
        _connection = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
    return _connection


# Popups (menus, a combo box's list) are not children of the application: a screen reader learns
# of them when they show. The ones that showed, until they are gone.
_popups = []
# What came into sight, named, with when: a toast may come and go between two looks, as a screen
# reader still hears it. Handed over with the next answer.
_flashes = []


def _shown(event):
    if event.detail1 != 1:
        return
    try:
        if event.source.get_role_name() in ("popup menu", "menu", "window", "list", "tool tip") and \
                all(event.source is not p for p in _popups):
            _popups.append(event.source)
        name = event.source.get_name()
        if name:
            _flashes.append((time.monotonic(), name))
            del _flashes[:-500]
    except GLib.Error:
        pass


# Changes the app told of, counted; the count when the last read began.
_changes = 0
_read_at = 0
# The wait being answered: its number and (least, most) as time.monotonic() times, or None.
_waiting = None
_waits = 0
_CHANGE_EVENTS = ("object:children-changed", "object:property-change", "object:state-changed",
                  "object:text-changed", "window:create", "window:destroy", "window:activate",
                  "window:deactivate")


def _changed(_event):
    global _changes
    _changes += 1
    if _waiting is not None and time.monotonic() >= _waiting[1]:
        _end_wait(True)


def _end_wait(changed):
    global _waiting
    _waiting = None
    sys.stdout.write(json.dumps({"changed": changed}) + "\n")
    sys.stdout.flush()


def _wait_tick(number):
    """At the wait's least time: ends it if a change came; at its latest: ends it."""
    if _waiting is None or _waiting[0] != number:
        return False
    now = time.monotonic()
    if now >= _waiting[2]:
        _end_wait(False)
    elif now >= _waiting[1] and _changes != _read_at:
        _end_wait(True)
    else:
        until = _waiting[1] if now < _waiting[1] else _waiting[2]
        GLib.timeout_add(max(1, round(1000 * (until - now))), _wait_tick, number)
    return False


def _start_wait(least, most):
    global _waiting, _waits
    _waits += 1
    now = time.monotonic()
    _waiting = (_waits, now + least, now + most)
    _wait_tick(_waits)


_found = {}


def tree(pid):
    global _read_at
    _read_at = _changes
    _kept.clear()
    # Where the app answers, found once for its process (the registry's list of applications costs
    # a call for each).
    for fresh in (False, True):
        if fresh or pid not in _found:
            app = _application(pid)
            if app is None:
                return None
            _found[pid] = (app.app.bus_name, app.path)
        name, root = _found[pid]
        try:
            count = _bus().call_sync(name, root, _PROPERTIES, "Get", _CHILD_COUNT, None, Gio.DBusCallFlags.NONE,
                                     _ANSWER_MS, None).unpack()[0]
            # No window yet may be an answer from where the app stood before it joined the
            # accessibility bus for good (a starting app can join twice): look it up again.
            if count or fresh:
                break
        except GLib.Error:
            if fresh:
                raise
    windows = [None] * count
    calls = _Calls(_bus(), name)
    for index in range(count):
        calls.add(root, _ACCESSIBLE, "GetChildAtIndex", GLib.Variant("(i)", (index,)), (windows, index))
    calls.run()
    out = []
    _read(_bus(), name, [(window[0][1], index) for index, window in enumerate(windows)
                         if window is not None and window[0][1] != _NONE], out)
    for index, popup in enumerate(list(_popups)):
        try:
            popup.clear_cache()  # its states as they are now
            if popup.get_process_id() != pid or not popup.get_state_set().contains(S.SHOWING):
                _popups.remove(popup)
                continue
        except GLib.Error:
            _popups.remove(popup)
            continue
        first = len(out)
        _read(_bus(), popup.app.bus_name, [(popup.path, count + index)], out)
        for node in out[first:]:
            node["popup"] = True
    return out


def _answer(fd, _condition):
    line = os.read(fd, 1 << 16)
    if not line:
        loop.quit()
        return False
    for request in line.decode().splitlines():
        asked = json.loads(request)
        if "wait" in asked:
            _start_wait(*asked["wait"])
            continue
        try:
            if "boxes" in asked:
                answer = {"boxes": boxes()}
            else:
                answer = {"nodes": tree(asked["pid"]), "flashes": list(_flashes)}
                _flashes.clear()
        except Exception as error:  # an answer for every request, so that the caller never hangs
            answer = {"error": repr(error)}
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()
    return True


loop = GLib.MainLoop()


def main():
    listener = Atspi.EventListener.new(_shown)
    listener.register("object:state-changed:showing")
    changes = Atspi.EventListener.new(_changed)
    for kind in _CHANGE_EVENTS:
        changes.register(kind)
    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, _answer)
    loop.run()


if __name__ == "__main__":
    main()
