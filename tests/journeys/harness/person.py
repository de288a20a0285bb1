"""The steps of a journey, in a person's words. A person finds things by what the screen shows
or a screen reader reads (visible text, an accessible name), and acts with the mouse and the
keyboard. Every wait is on something showing up, with a generous time-out; a step that fails
says what was on the screen instead.

Only the public methods of Person, World and Mail (world.py, mailsink.py) may be used by a
journey (tools/check-journeys.py)."""

import json
import re
import time

CLICKABLE = ("push button", "toggle button", "check box", "radio button", "menu item", "page tab", "link",
             "list item", "table cell", "combo box", "check menu item", "radio menu item", "tree item")
FIELDS = ("text", "password text", "entry", "spin button", "combo box")
WAIT = 30.0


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
    box = node.get("box")
    return box is not None and box[2] > 0 and box[3] > 0 and box[0] + box[2] > 0 and box[1] + box[3] > 0


class Person:
    """One person at one device."""

    def __init__(self, device, log):
        self._device = device
        self._log = log
        self.name = device.name

    # -- what the harness does between the steps ------------------------------------------------

    def _step(self, words):
        self._log(f"{self.name}: {words}")

    def _wait(self, find, what, timeout):
        deadline = time.monotonic() + timeout
        while True:
            nodes = self._device.look()
            found = find(nodes)
            if found:
                return found
            if time.monotonic() > deadline:
                self._device.shoot(f"no {what}")
                shown = sorted({n["name"] for n in nodes if n.get("name")})[:60]
                raise StepFailed(f"{self.name}: {what} did not show within {timeout:.0f} s; "
                                 f"the screen shows: {shown}")
            time.sleep(0.1)  # the next look at the screen

    def _matches(self, nodes, words, roles=None, exact=True):
        """What reads `words`: all of a name or text in any case, or (not exact) part of one as
        written ("Offline" is not part of "renamed-offline")."""
        want = _norm(words)
        part = _norm(words, fold=False)
        hits = []
        for node in nodes:
            if roles and node["role"] not in roles:
                continue
            if not _visible(node):
                continue
            if want in [_norm(s) for s in _says(node)] or \
                    (not exact and any(part in _norm(s, fold=False) for s in _says(node))):
                hits.append(node)
        return hits

    def _press_at(self, node, button=1, count=1):
        """Clicks the middle of what was found. A window that is not active is given the keyboard
        first, as a click-to-focus desktop does at the person's click (this display has no window
        manager; a click into its corner instead would land on a question's backdrop and dismiss
        it), and the person waits until it is active; a curtain over it (the start-up splash) is
        clicked away and what moves is let settle before the person aims."""
        frames = [n for n in self._device.last_look if n["window"] == node["window"] and n["depth"] == 0]
        # An open menu holds the pointer and is never active: a click beside its items closes it.
        menu = node["role"] in ("menu item", "check menu item", "radio menu item")
        if not frames or frames[0].get("active") or frames[0].get("popup") or menu:
            self._device.screen.click(*_centre(node), button=button, count=count)
            return
        self._device.screen.focus_at(*_centre(node))
        self._wait(lambda nodes: any(n["window"] == node["window"] and n["depth"] == 0 and n.get("active")
                                     for n in nodes), "the window active", 10.0)
        curtain = self._curtain(self._device.look(), node)
        if curtain is not None:
            self._step("clicks the start-up picture away")
            self._device.screen.click(*_centre(curtain))
            self._wait(lambda nodes: self._curtain(nodes, node) is None, "the start-up picture gone", WAIT)
        node = self._settled(node)
        # Just after it became active the window lets clicks go by while the start-up splash
        # fades out: when the screen shows no change, the person clicks again.
        before = json.dumps(self._device.look(), sort_keys=True)
        for attempt in range(4):
            if attempt:
                self._step("clicks again: the screen did not change")
            self._device.screen.click(*_centre(node), button=button, count=count)
            deadline = time.monotonic() + 1.5
            while time.monotonic() < deadline:
                if json.dumps(self._device.look(), sort_keys=True) != before:
                    return
                time.sleep(0.1)  # the next look at the screen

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

    def _settled(self, node, timeout=5.0):
        """The node once the screen holds still: a person waits for what moves (the opening
        motion of a window just shown, which a press cuts short) to stop before aiming at it."""
        deadline = time.monotonic() + timeout
        last = json.dumps(self._device.look(), sort_keys=True)
        while time.monotonic() < deadline:
            time.sleep(0.1)  # the next look at the screen
            now = json.dumps(self._device.look(), sort_keys=True)
            if now == last:
                break
            last = now
        same = [n for n in self._device.last_look if n["window"] == node["window"] and n["role"] == node["role"]
                and n.get("name") == node.get("name") and _visible(n)]
        if not same:
            return node
        cx, cy = _centre(node)
        return min(same, key=lambda n: (_centre(n)[0] - cx) ** 2 + (_centre(n)[1] - cy) ** 2)

    def _thing(self, words, roles=None, timeout=WAIT, near=None):
        def find(nodes):
            if near is not None:
                return self._nearest(nodes, words, near)
            for exact in (True, False):
                hits = self._matches(nodes, words, roles or CLICKABLE, exact)
                hits = [n for n in hits if n.get("enabled")] or []
                if not hits and roles is None:
                    hits = [n for n in self._matches(nodes, words, None, exact) if n.get("enabled")]
                if hits:
                    # The one drawn last is on top: the later window, the deeper widget.
                    return hits[-1]
            return None
        return self._wait(find, f'"{words}"', timeout)

    def _in_view(self, words, near, timeout):
        """What reads `words`, scrolled into its window first with the wheel over it, as a person
        scrolls a long page down to a row below its end."""
        node = self._thing(words, timeout=timeout, near=near)
        for _ in range(30):
            frames = [n for n in self._device.last_look if n["window"] == node["window"] and n["depth"] == 0]
            if not frames:
                return node
            _fx, fy, _fw, fh = frames[0]["box"]
            x, y = _centre(node)
            if fy <= y < fy + fh:
                return node
            self._device.screen.scroll(x, fy + fh // 2, down=y >= fy + fh)
            moved = self._wait(lambda nodes: self._thing_in(nodes, words, near, node["box"]),
                               f'"{words}" to move', 5.0)
            node = moved
        return node

    def _thing_in(self, nodes, words, near, old_box):
        """The thing that reads `words`, once it is no longer where it was."""
        hits = self._nearest(nodes, words, near) if near is not None else \
            (self._matches(nodes, words, CLICKABLE) or self._matches(nodes, words))
        found = hits if near is not None else (hits[-1] if hits else None)
        return found if found is not None and found["box"] != old_box else None

    def _nearest(self, nodes, words, near):
        """The thing that reads `words` closest to a text that reads `near` (the Edit button of
        one card among several)."""
        anchors = self._matches(nodes, near) or self._matches(nodes, near, exact=False)
        hits = [n for n in self._matches(nodes, words) if n.get("enabled") and n not in anchors]
        best = None
        for hit in hits:
            hx, hy = _centre(hit)
            for anchor in anchors:
                ax, ay = _centre(anchor)
                distance = (hx - ax) ** 2 + (hy - ay) ** 2
                if best is None or distance < best[0]:
                    best = (distance, hit)
        return best[1] if best else None

    def _field(self, label, timeout=WAIT):
        def find(nodes):
            fields = [n for n in nodes if (n["role"] in FIELDS or n.get("editable")) and _visible(n)
                      and n.get("enabled")]
            want = _norm(label)
            for node in fields:
                if want in (_norm(node.get("name")), _norm(node.get("description"))):
                    return node
            # As a person reads a form: the field next to (right of or under) its label.
            labels = [n for n in self._matches(nodes, label) if n not in fields]
            best = None
            for shown in labels:
                lx, ly, lw, lh = shown["box"]
                for node in fields:
                    fx, fy, fw, fh = node["box"]
                    right = abs(fy + fh / 2 - (ly + lh / 2)) < max(lh, fh) and fx >= lx + lw - 4
                    below = fy >= ly + lh / 2 and fx < lx + lw and fx + fw > lx
                    if right or below:
                        distance = (fx - lx) + 2 * (fy - ly)
                        if best is None or distance < best[0]:
                            best = (distance, node)
            return best[1] if best else None
        return self._wait(find, f'the field "{label}"', timeout)

    # -- steps --------------------------------------------------------------------------------

    def see(self, words, timeout=WAIT):
        """Waits until the words show anywhere on the screen (part of a text is enough)."""
        self._step(f'sees "{words}"')

        def find(nodes):
            hits = self._matches(nodes, words, exact=False)
            return hits[0] if hits else None
        self._wait(find, f'"{words}"', timeout)
        self._device.shoot(f"sees {words}")

    def do_not_see(self, words, timeout=WAIT):
        """Waits until the words are gone from the screen."""
        self._step(f'no longer sees "{words}"')
        self._wait(lambda nodes: not self._matches(nodes, words, exact=False), f'the end of "{words}"', timeout)
        self._device.shoot(f"gone {words}")

    def click(self, words, near=None, timeout=WAIT):
        """Clicks the button, link, tab, item or text that reads `words`; with `near`, the one
        closest to the text `near` reads."""
        self._step(f'clicks "{words}"' + (f' next to "{near}"' if near else ""))
        node = self._in_view(words, near, timeout)
        self._press_at(node)
        self._device.shoot(f"clicked {words}")

    def double_click(self, words, timeout=WAIT):
        self._step(f'double-clicks "{words}"')
        node = self._thing(words, timeout=timeout)
        self._press_at(node, count=2)
        self._device.shoot(f"double-clicked {words}")

    def right_click(self, words, near=None, timeout=WAIT):
        self._step(f'right-clicks "{words}"')
        node = self._thing(words, timeout=timeout, near=near)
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
        node = self._field(label, timeout)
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

    def type(self, text):
        """Types into whatever has the keyboard now."""
        self._step(f'types "{text}"')
        self._device.screen.type(text)
        self._device.shoot("typed")

    def press(self, *keys):
        """Presses keys, such as "Return", "Tab" or "ctrl+comma"."""
        self._step("presses " + " ".join(keys))
        self._device.screen.key(*keys)
        self._device.shoot("pressed " + " ".join(keys))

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

    def read(self, label, timeout=WAIT):
        """What the field named or labelled `label` holds."""
        node = self._field(label, timeout)
        return node.get("text", "")

    def text_matching(self, pattern, timeout=WAIT):
        """The first text on the screen that matches the regular expression `pattern`."""
        expression = re.compile(pattern)

        def find(nodes):
            for node in nodes:
                for said in _says(node):
                    found = expression.search(said or "")
                    if found:
                        return found.group(0)
            return None
        return self._wait(find, f"a text like /{pattern}/", timeout)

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
