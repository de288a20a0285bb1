"""What a screen reader sees of one device: a process of its own on that device's D-Bus session
(AT-SPI reaches one accessibility bus per process), answering one JSON request a line on stdin.

It only reads: names, roles, states, texts and where each thing is on the screen. It never acts
on the app through the accessibility bus (no actions, no text set, no focus grabbed): input goes
through the X server, as a person's does.

Requests: {"pid": N} reads the tree of the app with that process id; {"boxes": true} reads again
only where each thing of the last read is (its box, whole, clip and view); {"wait": [least, most]} answers
once the app told of a change (a child added or gone, a name, state or text changed, a window
came, went or turned active) since the last read began, no sooner than `least` seconds and no
later than `most`. A step that waits for something to show reads the screen again when it may
have changed, not at a fixed pace: each read costs the app a few D-Bus calls for every thing on
its screen."""

import json
import os
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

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


def _whole(component):
    extents = component.get_extents(Atspi.CoordType.SCREEN) if component else None
    return [extents.x, extents.y, extents.width, extents.height] if extents else None


# What the last read gave, in its order: each thing's component and the index of its parent's
# (-1 for a window), so that their places can be read again alone (`boxes`).
_kept = []


def _node(acc, depth, window, out, clip=None, view=None, parent=-1):
    """One thing and what it holds. A widget shows only within its ancestors (a scroll area shows
    the part of its page that is scrolled into it): "box" is the part of it that is on the
    screen, "whole" all of it, "clip" where its ancestors let it show, "view" the part of its
    nearest ancestor that still shows (the scroll area to turn the wheel over)."""
    try:
        states = acc.get_state_set()
        if not states.contains(S.SHOWING):
            return
        role = acc.get_role_name()
        component = acc.get_component_iface()
        whole = _whole(component)
        box, inner, seen = _placed(whole, clip, view)
        entry = {
            "name": acc.get_name() or "",
            "role": role,
            "description": acc.get_description() or "",
            "depth": depth,
            "window": window,
            "box": box,
            "whole": whole,
            "clip": clip,
            "view": view,
        }
        for flag, state in _FLAGS.items():
            if states.contains(state):
                entry[flag] = True
        if role in _TEXT_ROLES or states.contains(S.EDITABLE):
            text = acc.get_text_iface()
            if text is not None:
                entry["text"] = Atspi.Text.get_text(text, 0, Atspi.Text.get_character_count(text))
        value = acc.get_value_iface()
        if value is not None:
            entry["value"] = Atspi.Value.get_current_value(value)
        out.append(entry)
        _kept.append((component, parent))
        here = len(out) - 1
        for i in range(acc.get_child_count()):
            child = acc.get_child_at_index(i)
            if child is not None:
                _node(child, depth + 1, window, out, inner, seen, here)
    except gi.repository.GLib.Error:
        # The widget went away while it was read: the next look sees the screen as it is now.
        return


def boxes():
    """The places of what the last read gave, read again (one call a thing, against several for a
    whole read), in its order; None when one of them went away."""
    handed = []
    answer = []
    try:
        for component, parent in _kept:
            whole = _whole(component)
            clip, view = handed[parent] if parent >= 0 else (None, None)
            box, inner, seen = _placed(whole, clip, view)
            handed.append((inner, seen))
            answer.append({"box": box, "whole": whole, "clip": clip, "view": view})
    except GLib.Error:
        return None
    return answer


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


def tree(pid):
    global _read_at
    _read_at = _changes
    _kept.clear()
    app = _application(pid)
    if app is None:
        return None
    # Windows come and go (menus, dialogs): what AT-SPI cached of the application is read anew.
    app.clear_cache()
    out = []
    count = app.get_child_count()
    for i in range(count):
        window = app.get_child_at_index(i)
        if window is not None:
            _node(window, 0, i, out)
    for index, popup in enumerate(list(_popups)):
        try:
            if popup.get_process_id() != pid or not popup.get_state_set().contains(S.SHOWING):
                _popups.remove(popup)
                continue
        except GLib.Error:
            _popups.remove(popup)
            continue
        first = len(out)
        _node(popup, 0, count + index, out)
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
