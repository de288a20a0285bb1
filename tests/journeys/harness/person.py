"""The steps of a journey, in a person's words. A person finds things by what the screen shows
or a screen reader reads (visible text, an accessible name), and acts with the mouse and the
keyboard. Every wait is on something showing up, with a generous time-out; a step that fails
says what was on the screen instead.

Only the public methods of Person, World and Mail (world.py, mailsink.py) may be used by a
journey (tools/check-journeys.py)."""

import re
import time

CLICKABLE = ("push button", "toggle button", "check box", "radio button", "menu item", "page tab", "link",
             "list item", "table cell", "combo box", "check menu item", "radio menu item", "tree item")
FIELDS = ("text", "password text", "entry", "spin button", "combo box")
WAIT = 30.0
# Seconds a step that waits looks again at the latest when the app told of no change.
LOOK_AGAIN = 1.0


class StepFailed(AssertionError):
    pass


def _norm(text, fold=True):
    text = re.sub(r"&(?=\S)", "", text or "")
    text = " ".join(text.replace("\u2026", "...").split()).rstrip(":")
    return text.casefold() if fold else text


def _says(node):
    return [node.get("name", ""), node.get("text", ""), node.get("description", "")]


def _centre(node):
    x, y, w, h = node["box"]
    return x + w // 2, y + h // 2


def _visible(node):
    """Some of it is on the screen (not all clipped away by the scroll area it is in)."""
    box = node.get("box")
    return box is not None and box[2] > 0 and box[3] > 0 and box[0] + box[2] > 0 and box[1] + box[3] > 0


def _placed(node):
    """It is laid out somewhere, maybe scrolled out of sight: a person can scroll to it. Not the
    items of a menu that is not open, which the menu bar holds out of sight: a menu is opened, not
    scrolled to (its items show in its popup once it has opened)."""
    whole = node.get("whole") or node.get("box")
    return whole is not None and whole[2] > 0 and whole[3] > 0 and \
        (node["role"] != "menu item" or node.get("popup") or _visible(node))


def _open_menu(nodes):
    """The items of the menu bar's open menu where its popup shows them. The screen reader's tree
    holds them under the menu bar's title, cut to nothing there, with their place in the popup as
    their whole; the popup itself is learnt of when it shows, and that news does not always come."""
    titles = [n["box"] for n in nodes if n["role"] == "menu item" and n.get("focused") and not n.get("popup")]
    for node in nodes:
        if node["role"] == "menu item" and not node.get("popup") and node.get("view") in titles and \
                not _visible(node) and node.get("whole") and node["whole"][2] > 0 and node["whole"][3] > 0:
            node["box"] = node["clip"] = node["view"] = list(node["whole"])
            node["popup"] = True
    return nodes


def _in_sight(node):
    """Enough of it shows to point at: all of it, or as much as its scroll area can show."""
    if not _visible(node):
        return False
    whole, box, view = node.get("whole") or node["box"], node["box"], node.get("view")
    if box == whole:
        return True
    room = view[3] if view else whole[3]
    if whole[3] <= room and box[3] < whole[3]:
        return False  # it fits its scroll area: a person scrolls until all of it shows
    return box[2] * 2 >= whole[2] and box[3] * 2 >= min(whole[3], room)


def _middle(node):
    x, y, w, h = node.get("whole") or node["box"]
    return x + w // 2, y + h // 2


class Person:
    """One person at one device."""

    def __init__(self, device, log):
        self._device = device
        self._log = log
        self.name = device.name

    # -- what the harness does between the steps ------------------------------------------------

    def _step(self, words):
        # What the step before caused may have shown and gone before this one looks.
        self._steps_at = (getattr(self, "_steps_at", (time.monotonic(),))[-1], time.monotonic())
        self._log(f"{self.name}: {words}")

    def _wait(self, find, what, timeout):
        deadline = time.monotonic() + timeout
        while True:
            nodes = _open_menu(self._device.look())
            found = find(nodes)
            if found:
                return found
            if time.monotonic() > deadline:
                self._device.shoot(f"no {what}")
                shown = sorted({n["name"] for n in nodes if n.get("name")})[:60]
                raise StepFailed(f"{self.name}: {what} did not show within {timeout:.0f} s; "
                                 f"the screen shows: {shown}")
            # The next look once the screen may have changed; at least a tenth of a second apart.
            self._device.wait_change(0.1, max(0.1, min(LOOK_AGAIN, deadline - time.monotonic())))

    def _matches(self, nodes, words, roles=None, exact=True, hidden=False):
        """What reads `words`: all of a name or text in any case, or (not exact) part of one as
        written ("Offline" is not part of "renamed-offline"); with `hidden`, also what is
        scrolled out of sight."""
        want = _norm(words)
        part = _norm(words, fold=False)
        hits = []
        for node in nodes:
            if roles and node["role"] not in roles:
                continue
            if not (_placed(node) if hidden else _visible(node)):
                continue
            if want in [_norm(s) for s in _says(node)] or \
                    (not exact and any(part in _norm(s, fold=False) for s in _says(node))):
                hits.append(node)
        return hits

    def _press_at(self, node, button=1, count=1):
        """Clicks the middle of what was found, where it stands once it holds still. A window that
        is not active is given the keyboard first, as a click-to-focus desktop does at the person's
        click (this display has no window manager; a click into its corner instead would land on a
        question's backdrop and dismiss it), and the person waits until it is active; a curtain
        over it (the start-up splash) is clicked away first, active or not. The click is made once."""
        frames = [n for n in self._device.last_look if n["window"] == node["window"] and n["depth"] == 0]
        # An open menu holds the pointer and is never active: a click beside its items closes it.
        menu = node["role"] in ("menu item", "check menu item", "radio menu item")
        inactive = bool(frames) and not frames[0].get("active") and not frames[0].get("popup") and not menu
        if inactive:
            self._device.screen.focus_at(*_centre(node))
            self._wait(lambda nodes: any(n["window"] == node["window"] and n["depth"] == 0 and n.get("active")
                                         for n in nodes), "the window active", 10.0)
        # The splash can lie over an active window too (it plays on after a question answered at
        # start-up), and a click on it only ends it.
        curtain = None if menu else self._curtain(self._device.look() if inactive else self._device.last_look, node)
        if curtain is not None:
            self._step("clicks the start-up picture away")
            self._device.screen.click(*_centre(curtain))
            self._wait(lambda nodes: self._curtain(nodes, node) is None, "the start-up picture gone", WAIT)
        node = self._held_still(node)
        self._device.screen.click(*_centre(node), button=button, count=count)

    @staticmethod
    def _curtain(nodes, node):
        """What covers the whole of the node's window, drawn after the node: one painted surface
        with nothing inside it (the start-up splash, which a screen reader reads through)."""
        frame = next((n for n in nodes if n["window"] == node["window"] and n["depth"] == 0), None)
        if frame is None:
            return None
        past = False
        for index, each in enumerate(nodes):
            if each["window"] != node["window"]:
                continue
            if each["role"] == node["role"] and each.get("name") == node.get("name") and each["box"] == node["box"]:
                past = True
                continue
            leaf = index + 1 == len(nodes) or nodes[index + 1]["depth"] <= each["depth"]
            if past and leaf and each["depth"] > 0 and each.get("box") == frame["box"]:
                return each
        return None

    def _held_still(self, node, timeout=5.0):
        """What was found, as a new look shows it once nothing in its window moved since the look
        before: a page that rises or slides into place (the welcome page once the start-up splash
        ends) carries its buttons away from where an earlier look saw them, and a person aims
        where a button stands. After `timeout` the person aims where it is then."""
        def boxes(nodes):
            return [n["box"] for n in nodes if n["window"] == node["window"]]
        seen = self._device.last_look
        deadline = time.monotonic() + timeout
        while True:
            nodes = self._device.look_again()
            if boxes(nodes) == boxes(seen) or time.monotonic() > deadline:
                break
            seen = nodes
        same = [n for n in nodes if n["window"] == node["window"] and n["role"] == node["role"]
                and n["name"] == node["name"] and _visible(n)]
        if not same:
            return node
        x, y = _centre(node)
        return min(same, key=lambda n: (_centre(n)[0] - x) ** 2 + (_centre(n)[1] - y) ** 2)

    def _finder(self, words, roles=None, near=None):
        """How to find what reads `words`: `find(nodes, hidden)` gives the best one, and with
        `hidden` one scrolled out of sight when none shows."""
        def find(nodes, hidden=False):
            if near is not None:
                return self._nearest(nodes, words, near, False) or \
                    (self._nearest(nodes, words, near, True) if hidden else None)
            # A control scrolled out of sight goes before a text that shows (the switch of a row
            # cut at the page's fold, not the row's label beside it).
            kinds = (roles or CLICKABLE,) if roles is not None else (CLICKABLE, None)
            for exact in (True, False):
                for kind in kinds:
                    for reach in ((False, True) if hidden else (False,)):
                        hits = [n for n in self._matches(nodes, words, kind, exact, reach) if n.get("enabled")]
                        if hits:
                            # The one drawn last is on top: the later window, the deeper widget.
                            return hits[-1]
            return None
        return find

    def _in_view(self, find, what, timeout):
        """What `find` finds, scrolled into sight first with the wheel over the scroll area it is
        in, as a person scrolls a long page down to a row below its end."""
        node = self._wait(lambda nodes: find(nodes, True), what, timeout)
        for _ in range(30):
            view = node.get("view")
            if _in_sight(node) or not view:
                return node
            before = node.get("whole")
            _x, y = _middle(node)
            down = y >= view[1] + view[3] // 2
            self._device.screen.scroll(*self._wheel_place(node, view, down), down=down)

            def moved(nodes):
                # Or in sight where it stands: a menu or page still opening when it was first read
                # (its item then outside its frame) needs no scroll once it has opened.
                found = find(nodes, True)
                return found if found is not None and (found.get("whole") != before or _in_sight(found)) else None
            # A loaded machine reads a page that rebuilds itself every few seconds (the server's
            # figures) whole only now and then: its move may be seen late.
            node = self._wait(moved, f"{what} to move", WAIT)
        return node

    def _wheel_place(self, node, view, down):
        """Where a person turns the wheel to scroll `view`: over a text in it near the edge it
        scrolls towards (a text passes the wheel on to its page; a field or a list in the page
        might take it), else its middle."""
        texts = [n for n in self._device.last_look if n["window"] == node["window"] and n["role"] == "label"
                 and _visible(n) and view[0] <= _centre(n)[0] < view[0] + view[2]
                 and view[1] <= _centre(n)[1] < view[1] + view[3]]
        if not texts:
            return view[0] + view[2] // 2, view[1] + view[3] // 2
        return _centre(max(texts, key=lambda n: _centre(n)[1] if down else -_centre(n)[1]))

    def _nearest(self, nodes, words, near, hidden=False):
        """The thing that reads `words` closest to a text that reads `near` (the Edit button of
        one card among several)."""
        anchors = self._matches(nodes, near, hidden=hidden) or self._matches(nodes, near, exact=False, hidden=hidden)
        hits = [n for n in self._matches(nodes, words, hidden=hidden) if n.get("enabled") and n not in anchors]
        best = None
        for hit in hits:
            hx, hy = _middle(hit)
            for anchor in anchors:
                ax, ay = _middle(anchor)
                distance = (hx - ax) ** 2 + (hy - ay) ** 2
                if best is None or distance < best[0]:
                    best = (distance, hit)
        return best[1] if best else None

    def _field_finder(self, label):
        def find(nodes, hidden=False):
            for reach in ((False, True) if hidden else (False,)):
                found = self._field_in(nodes, label, reach)
                if found is not None:
                    return found
            return None
        return find

    def _field(self, label, timeout=WAIT):
        return self._wait(self._field_finder(label), f'the field "{label}"', timeout)

    def _field_in(self, nodes, label, hidden):
        """The field named `label`, or the one next to its label; with `hidden`, also one
        scrolled out of sight."""
        fields = [n for n in nodes if (n["role"] in FIELDS or n.get("editable")) and n.get("enabled")
                  and (_placed(n) if hidden else _visible(n))]
        want = _norm(label)
        for node in fields:
            if want in (_norm(node.get("name")), _norm(node.get("description"))):
                return node
        # As a person reads a form: the field next to (right of or under) its label.
        labels = [n for n in self._matches(nodes, label, hidden=hidden) if n not in fields]
        best = None
        for shown in labels:
            lx, ly, lw, lh = shown.get("whole") or shown["box"]
            for node in fields:
                fx, fy, fw, fh = node.get("whole") or node["box"]
                right = abs(fy + fh / 2 - (ly + lh / 2)) < max(lh, fh) and fx >= lx + lw - 4
                below = fy >= ly + lh / 2 and fx < lx + lw and fx + fw > lx
                if right or below:
                    distance = (fx - lx) + 2 * (fy - ly)
                    if best is None or distance < best[0]:
                        best = (distance, node)
        return best[1] if best else None

    # -- steps --------------------------------------------------------------------------------

    def see(self, words, timeout=WAIT):
        """Waits until the words show anywhere on the screen (part of a text is enough); words
        below the fold of a page are scrolled into sight, as a person reads on."""
        self._step(f'sees "{words}"')

        since = self._steps_at[0]
        part = _norm(words, fold=False)

        def find(nodes, hidden=False):
            hits = self._matches(nodes, words, exact=False) or \
                (self._matches(nodes, words, exact=False, hidden=True) if hidden else [])
            if hits:
                return hits[0]
            # A toast that showed and went again since the step before, as a person still reads it.
            for at, name in self._device.flashes:
                if at >= since and part in _norm(name, fold=False):
                    return {"name": name, "role": "flash", "box": [0, 0, 1, 1], "whole": [0, 0, 1, 1]}
            return None
        self._in_view(find, f'"{words}"', timeout)
        self._device.shoot(f"sees {words}")

    def do_not_see(self, words, timeout=WAIT):
        """Waits until the words are gone from the screen."""
        self._step(f'no longer sees "{words}"')
        self._wait(lambda nodes: not self._matches(nodes, words, exact=False), f'the end of "{words}"', timeout)
        self._device.shoot(f"gone {words}")

    def click(self, words, near=None, timeout=WAIT, along=None):
        """Clicks the button, link, tab, item or text that reads `words`; with `near`, the one
        closest to the text `near` reads; with `along` (0 to 1), that far along it from its left
        end instead of at its middle (a timeline, a slider's track)."""
        self._step(f'clicks "{words}"' + (f' next to "{near}"' if near else "") +
                   (f" {along:.0%} along" if along is not None else ""))
        node = self._in_view(self._finder(words, near=near), f'"{words}"', timeout)
        if along is not None:
            x, y, w, h = node["box"]
            node = dict(node, box=[x + round(w * along), y, 1, h])
        self._press_at(node)
        self._device.shoot(f"clicked {words}")

    def tap(self, words, near=None, timeout=WAIT):
        """Touches the button, key, item or text that reads `words` with a finger (a device with a
        touch screen); with `near`, the one closest to the text `near` reads."""
        self._step(f'taps "{words}"' + (f' next to "{near}"' if near else ""))
        node = self._in_view(self._finder(words, near=near), f'"{words}"', timeout)
        frames = [n for n in self._device.last_look if n["window"] == node["window"] and n["depth"] == 0]
        if frames and not frames[0].get("active") and not frames[0].get("popup"):
            # The first touch puts the app in front.
            self._device.touched()
            self._wait(lambda nodes: any(n["window"] == node["window"] and n["depth"] == 0 and n.get("active")
                                         for n in nodes), "the window active", 10.0)
        # A finger aims at what stays put: the start-up splash and a page sliding in or out are
        # waited out, and the thing is touched once, where it then stands.
        self._wait(lambda nodes: self._curtain(nodes, node) is None, "the start-up picture gone", WAIT)
        self._device.wait_still(10.0)
        node = self._held_still(node)
        frames = [n for n in self._device.last_look if n["window"] == node["window"] and n["depth"] == 0]
        self._device.tap(*_centre(node), frames[0]["box"] if frames else [0, 0, *self._device.screen.size])
        self._device.shoot(f"tapped {words}")

    def long_press(self, words, near=None, timeout=WAIT):
        """Touches what reads `words` and keeps the finger down a second (a long press)."""
        self._step(f'long-presses "{words}"' + (f' next to "{near}"' if near else ""))
        node = self._in_view(self._finder(words, near=near), f'"{words}"', timeout)
        self._device.wait_still()
        frames = [n for n in self._device.last_look if n["window"] == node["window"] and n["depth"] == 0]
        self._device.hold(*_centre(node), frames[0]["box"] if frames else [0, 0, *self._device.screen.size])
        self._device.shoot(f"long-pressed {words}")

    def swipe(self, over, left=True, timeout=WAIT):
        """Slides a finger across the text `over` to the left (or the right), from one side of its
        window to the other, as a person scrolls a strip of keys."""
        self._step(f'swipes {"left" if left else "right"} over "{over}"')
        node = self._wait(self._finder(over), f'"{over}"', timeout)
        frames = [n for n in self._device.last_look if n["window"] == node["window"] and n["depth"] == 0]
        frame = frames[0]["box"] if frames else [0, 0, *self._device.screen.size]
        _x, y = _centre(node)
        right, far_left = frame[0] + frame[2] - 100, frame[0] + 100
        start, end = ((right, y), (far_left, y)) if left else ((far_left, y), (right, y))
        self._device.swipe(start, end, frame)
        self._device.shoot(f"swiped over {over}")

    def close_app(self):
        """Closes the app from the phone's app switcher (its window is told to close)."""
        self._step("closes the app")
        self._device.close_front()

    def double_click(self, words, timeout=WAIT):
        self._step(f'double-clicks "{words}"')
        node = self._in_view(self._finder(words), f'"{words}"', timeout)
        self._press_at(node, count=2)
        self._device.shoot(f"double-clicked {words}")

    def right_click(self, words, near=None, timeout=WAIT):
        self._step(f'right-clicks "{words}"')
        node = self._in_view(self._finder(words, near=near), f'"{words}"', timeout)
        self._press_at(node, button=3)
        self._device.shoot(f"right-clicked {words}")

    def scroll_to(self, words, over, timeout=WAIT):
        """Turns the mouse wheel over the text `over` until the words show (what lies below the fold
        of a page)."""
        self._step(f'scrolls over "{over}" to "{words}"')
        x, y = _centre(self._wait(lambda nodes: (self._matches(nodes, over, exact=False) or [None])[-1],
                                  f'"{over}"', timeout))
        deadline = time.monotonic() + timeout
        while not self._matches(self._device.look(), words, exact=False):
            if time.monotonic() > deadline:
                self._wait(lambda nodes: self._matches(nodes, words, exact=False), f'"{words}"', 0)
            self._device.screen.scroll(x, y)
            time.sleep(0.1)  # the next look at the screen
        self._device.shoot(f"scrolled to {words}")

    def type_into(self, label, text, timeout=WAIT):
        """Clicks the field named or labelled `label`, empties it and types `text`."""
        self._step(f'types "{text}" into "{label}"')
        node = self._in_view(self._field_finder(label), f'the field "{label}"', timeout)
        self._press_at(node)
        self._device.screen.key("ctrl+a", "BackSpace")
        self._device.screen.type(text)
        if node["role"] != "password text":
            # What was typed is what the field holds (a field that drops keys fails here), unless
            # the screen took it and moved on (a code field that goes on by itself).
            def held(nodes):
                same = [n for n in nodes if n["role"] == node["role"] and n["box"] == node["box"]]
                return not same or any(n.get("text") == text for n in same)
            self._wait(held, f'"{text}" in the field "{label}"', 10.0)
        self._device.shoot(f"typed into {label}")

    def click_terminal(self, timeout=WAIT):
        """Clicks into the terminal on the screen (the largest one), so that it takes the keys."""
        self._step("clicks into the terminal")

        def find(nodes):
            shown = [n for n in nodes if n["role"] == "terminal" and _visible(n)]
            return max(shown, key=lambda n: n["box"][2] * n["box"][3]) if shown else None
        node = self._wait(find, "a terminal", timeout)
        self._press_at(node)
        self._device.shoot("clicked the terminal")

    def tap_terminal(self, timeout=WAIT):
        """Touches the terminal on the screen (the largest one) with a finger, so that it takes the
        keys (a device with a touch screen)."""
        self._step("taps the terminal")

        def find(nodes):
            shown = [n for n in nodes if n["role"] == "terminal" and _visible(n)]
            return max(shown, key=lambda n: n["box"][2] * n["box"][3]) if shown else None
        node = self._wait(find, "a terminal", timeout)
        self._device.wait_still(10.0)
        frames = [n for n in self._device.last_look if n["window"] == node["window"] and n["depth"] == 0]
        self._device.tap(*_centre(node), frames[0]["box"] if frames else [0, 0, *self._device.screen.size])
        self._device.shoot("tapped the terminal")

    def read_terminal(self, timeout=WAIT):
        """What the terminal on the screen (the largest one) shows, row by row, as a screen reader
        reads it."""
        def find(nodes):
            shown = [n for n in nodes if n["role"] == "terminal" and _visible(n)]
            return max(shown, key=lambda n: n["box"][2] * n["box"][3]) if shown else None
        return self._wait(find, "a terminal", timeout).get("text", "").split("\n")

    def type(self, text):
        """Types into whatever has the keyboard now."""
        self._step(f'types "{text}"')
        self._device.screen.type(text)
        self._device.shoot("typed")

    def type_on_screen(self, text):
        """Types on the on-screen keyboard (a device with one) into whatever has the keyboard now: the
        text is committed whole, as a phone's keyboard commits it, with no key of a physical keyboard
        pressed; a line break is its Return key."""
        shown = text.replace("\n", "\\n")
        self._step(f'types "{shown}" on the on-screen keyboard')
        self._device.type_on_screen(text)
        self._device.shoot("typed on the screen")

    def press(self, *keys):
        """Presses keys, such as "Return", "Tab" or "ctrl+comma"."""
        self._step("presses " + " ".join(keys))
        self._device.screen.key(*keys)
        self._device.shoot("pressed " + " ".join(keys))

    def turn_device(self):
        """Turns the phone or tablet a quarter, upright to on its side or back: the screen's width
        and height change places and the app's window fills it again."""
        self._step("turns the device")
        self._device.turn()
        self._device.shoot("turned")

    def leave_app(self, timeout=WAIT):
        """Turns to another program on this computer, from the app's window in front: the app's
        windows lose the keyboard and are no longer active (the next click into one comes back)."""
        self._step("turns to another program")

        def active(nodes):
            return next((n for n in nodes if n["depth"] == 0 and n.get("active")), None)
        # The window in front has the keyboard first, as a desktop's window manager gives it to the
        # one under a window that closed (this display has none: the keyboard stays with the
        # closed window, or nowhere, and the app would not see itself left).
        def front(nodes):
            frames = [n for n in nodes if n["depth"] == 0 and _visible(n) and not n.get("popup")]
            return active(nodes) or (max(frames, key=lambda n: n["box"][2] * n["box"][3]) if frames else None)
        shown = self._wait(front, "a window of the app", timeout)
        self._device.screen.focus_at(*_centre(shown))
        self._wait(active, "the window of the app in front", timeout)
        self._device.screen.focus_away()
        self._wait(lambda nodes: active(nodes) is None, "every window of the app left", timeout)
        self._device.shoot("left the app")

    def see_app_end(self, timeout=WAIT):
        """Waits until the app has quit (the person told it to)."""
        self._step("sees the app quit")
        status = self._device.wait_app_ended(timeout)
        if status != 0:
            raise StepFailed(f"{self.name}: the app ended with exit status {status}")

    def start_app(self):
        """Starts the app again on this device, as the person does after quitting it."""
        self._step("starts the app again")
        self._device.start_app()

    def clipboard(self):
        """What pasting now would insert (the text the app copied), or None when nothing was copied."""
        self._step("looks at what a paste would insert")
        return self._device.screen.clipboard()

    def read(self, label, timeout=WAIT):
        """What the field named or labelled `label` holds."""
        node = self._field(label, timeout)
        return node.get("text", "")

    def text_matching(self, pattern, timeout=WAIT, near=None):
        """The first text on the screen that matches the regular expression `pattern`; with
        `near`, the one closest to the text `near` reads (the figure on one row among several)."""
        expression = re.compile(pattern)

        def find(nodes):
            anchors = (self._matches(nodes, near) or self._matches(nodes, near, exact=False)) if near else []
            best = None
            for node in nodes:
                if near is not None and (node in anchors or not _visible(node)):
                    continue
                for said in _says(node):
                    found = expression.search(said or "")
                    if not found:
                        continue
                    if near is None:
                        return found.group(0)
                    hx, hy = _centre(node)
                    for anchor in anchors:
                        ax, ay = _centre(anchor)
                        distance = (hx - ax) ** 2 + (hy - ay) ** 2
                        if best is None or distance < best[0]:
                            best = (distance, found.group(0))
            return best[1] if best else None
        return self._wait(find, f"a text like /{pattern}/" + (f' near "{near}"' if near else ""), timeout)

    def cut_off_texts(self):
        """The texts on the screen now that a person cannot read whole: those that run past the
        right edge of their window or under a scroll bar of it."""
        nodes = self._device.look()
        self._device.shoot("looks for cut-off texts")
        frames = {n["window"]: n["box"] for n in nodes if n["depth"] == 0 and n.get("box")}
        bars = [n for n in nodes if n["role"] == "scroll bar" and _visible(n)]
        cut = []
        for node in nodes:
            said = node.get("name") or node.get("text")
            if node["role"] not in ("label", "static") or not said or not _visible(node):
                continue
            x, y, w, h = node["box"]
            frame = frames.get(node["window"])
            past_edge = frame is not None and x + w > frame[0] + frame[2]
            under_bar = any(b["window"] == node["window"] and x < b["box"][0] + b["box"][2] and
                            x + w > b["box"][0] and y < b["box"][1] + b["box"][3] and y + h > b["box"][1]
                            for b in bars)
            if past_edge or under_bar:
                cut.append(said)
        return cut

    def file_saved(self, name, timeout=WAIT):
        """The path of a file the app wrote under this device's home, once it is there."""
        import os
        deadline = time.monotonic() + timeout
        while True:
            for folder, _dirs, files in os.walk(self._device.home):
                if name in files and os.path.getsize(os.path.join(folder, name)) > 0:
                    return os.path.join(folder, name)
            if time.monotonic() > deadline:
                raise StepFailed(f"{self.name}: no file {name} under the home within {timeout:.0f} s")
            time.sleep(0.1)  # the app is writing it

    def saved_text(self, name, timeout=WAIT):
        """What a file the app wrote under this device's home holds, as text, once it is there."""
        with open(self.file_saved(name, timeout), errors="replace") as saved:
            return saved.read()
