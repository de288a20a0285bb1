"""What a screen reader sees of one device: a process of its own on that device's D-Bus session
(AT-SPI reaches one accessibility bus per process), answering one JSON request a line on stdin.

It only reads: names, roles, states, texts and where each thing is on the screen. It never acts
on the app through the accessibility bus (no actions, no text set, no focus grabbed): input goes
through the X server, as a person's does."""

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


def _node(acc, depth, window, out, clip=None, view=None):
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
        extents = component.get_extents(Atspi.CoordType.SCREEN) if component else None
        whole = [extents.x, extents.y, extents.width, extents.height] if extents else None
        entry = {
            "name": acc.get_name() or "",
            "role": role,
            "description": acc.get_description() or "",
            "depth": depth,
            "window": window,
            "box": _meet(whole, clip),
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
        # A thing of no size draws nothing, but what it holds may still be placed elsewhere.
        inner = _meet(whole, clip) if whole is not None and whole[2] > 0 and whole[3] > 0 else clip
        seen = inner if inner is not None and inner[2] > 0 and inner[3] > 0 else view
        for i in range(acc.get_child_count()):
            child = acc.get_child_at_index(i)
            if child is not None:
                _node(child, depth + 1, window, out, inner, seen)
    except gi.repository.GLib.Error:
        # The widget went away while it was read: the next look sees the screen as it is now.
        return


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


def tree(pid):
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
        try:
            answer = {"nodes": tree(json.loads(request)["pid"]), "flashes": list(_flashes)}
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
    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, _answer)
    loop.run()


if __name__ == "__main__":
    main()
