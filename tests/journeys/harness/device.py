"""One device: the real app started as a person starts it (the launcher and bin/quorvane), with a
home, XDG folders, D-Bus session, keyring and X display of its own, and the eyes that read it."""

import collections
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time

from . import screen as xscreen
from .touch import TouchScreen

HERE = os.path.dirname(os.path.abspath(__file__))
SYSTEM_PYTHON = "/usr/bin/python3"  # Debian's, with the AT-SPI bindings (gir1.2-atspi-2.0)

# The environment a device's programs get: nothing of the test runner's own session leaks in
# (its D-Bus bus, keyring, SSH agent, display or Qt platform).
# The sanitizers' settings reach the app and its peers as they reach a test program.
_KEPT = ("PATH", "LANG", "LC_ALL", "TZ", "USER", "LOGNAME", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")


def _tree_kill(process, grace=5.0):
    """Ends a process group that this harness started, by its id: SIGTERM, then SIGKILL."""
    if process is None or process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


class Device:
    """The app on one device. Journeys use only the steps in person.py, never this directly."""

    SHOTS_KEPT = 6

    def __init__(self, world, name, form_factor, sync_server, touch=False, on_screen_keyboard=False):
        self.world = world
        self.name = name
        self.form_factor = form_factor
        self.touch = TouchScreen() if touch else None
        self.on_screen_keyboard = on_screen_keyboard
        self._keyboard = None
        self.folder = os.path.join(world.folder, name)
        shutil.rmtree(self.folder, ignore_errors=True)
        self.home = os.path.join(self.folder, "home")
        # Under /tmp, not the test's output folder: the sockets in it (the session bus's, the
        # app's own) must fit the 108 bytes of a socket's path, however deep the build folder is.
        self.runtime = tempfile.mkdtemp(prefix="qvj-run-")
        os.makedirs(self.home, mode=0o700)
        self.stderr_path = os.path.join(self.folder, "app-stderr.txt")
        self.shots = collections.deque(maxlen=self.SHOTS_KEPT)
        self.last_look = []
        # What came into sight and was named, with when (time.monotonic()), also between looks.
        self.flashes = []
        self._processes = []
        self._turned = False
        # Looks at the screen, and the waits between them that a change ended or the time did.
        self.looks = 0
        self.places_read = 0
        self.waits = {True: 0, False: 0}
        self._read = []
        self._env = self._environment(sync_server)

    def _environment(self, sync_server):
        env = {k: os.environ[k] for k in _KEPT if k in os.environ}
        env.setdefault("LANG", "C.UTF-8")
        # A journey reads the app's exit status, which a leak report at exit would change: run
        # straight, as under CTest, the leak check is off unless the caller's settings name it.
        asan = env.get("ASAN_OPTIONS", "")
        if "detect_leaks=" not in asan:
            env["ASAN_OPTIONS"] = ":".join(filter(None, (asan, "detect_leaks=0")))
        env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local/state"),
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_DATA_DIRS": "/usr/local/share:/usr/share",
            "SHELL": "/bin/sh",
        })
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
            os.makedirs(env[key], mode=0o700, exist_ok=True)
        # A shell started on this device reads start-up files this harness controls.
        for rc in (".profile", ".bashrc", ".zshrc"):
            open(os.path.join(self.home, rc), "w").close()
        if sync_server:
            env["QUORVANE_SYNC_SERVER"] = sync_server
        env["QUORVANE_LEAK_RANGE"] = self.world.leak_range.address
        return env

    # -- start and stop ----------------------------------------------------------------------

    def start(self):
        log = open(os.path.join(self.folder, "session-log.txt"), "ab")
        size = xscreen.SIZES[self.form_factor]
        xvfb, display = xscreen.start_xvfb(self.folder, log, size)
        self._processes.append(xvfb)
        self._env["DISPLAY"] = display
        bus = self._start_bus(log)
        self._env["DBUS_SESSION_BUS_ADDRESS"] = bus
        self._start_keyring(log)
        if self.on_screen_keyboard:
            self._start_keyboard(log)
        self.screen = xscreen.Screen(display, size, fill=self.form_factor != "desktop")
        self.start_app()
        self._eyes = subprocess.Popen([SYSTEM_PYTHON, os.path.join(HERE, "eyes.py")], env=self._env,
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log, text=True,
                                      start_new_session=True)
        self._processes.append(self._eyes)

    def start_app(self):
        """Starts the app on this device's display, bus and home (again, after it quit)."""
        app_env = dict(self._env)
        app_env.update({
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "QUORVANE_FORM_FACTOR": self.form_factor,
        })
        if self.touch:
            app_env["QT_QPA_GENERIC_PLUGINS"] = self.touch.plugin()
        if self.on_screen_keyboard:
            # Qt's IBus input context, reaching the keyboard on the session bus.
            app_env.update({"QT_IM_MODULE": "ibus", "IBUS_USE_PORTAL": "1"})
        self._stderr = open(self.stderr_path, "ab")
        self.app = subprocess.Popen(
            [os.path.join(self.world.source, "assets/linux/quorvane-launcher"), "--program",
             os.path.join(self.world.bin, "quorvane")],
            env=app_env, cwd=self.home, stdin=subprocess.DEVNULL, stdout=self._stderr, stderr=self._stderr,
            start_new_session=True)
        self._processes.append(self.app)

    def wait_app_ended(self, timeout):
        """Waits until the app's process has ended by itself; gives its exit status."""
        try:
            return self.app.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{self.name}: the app was still running {timeout:.0f} s after it was told to quit")

    def _start_bus(self, log):
        read, write = os.pipe()
        bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--address=unix:dir={self.runtime}",
             f"--print-address={write}"],
            env=self._env, pass_fds=(write,), stdout=log, stderr=log, start_new_session=True)
        os.close(write)
        self._processes.append(bus)
        with os.fdopen(read) as answer:
            address = answer.readline().strip()
        if not address:
            raise RuntimeError(f"{self.name}: the D-Bus session did not start")
        return address

    def _start_keyring(self, log):
        # A login keyring made and unlocked with a throw-away password, so that the system's
        # "choose a password" prompt does not come; it only guards this run's folder.
        keyring = subprocess.Popen(
            ["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
            env=self._env, stdin=subprocess.PIPE, stdout=log, stderr=log, start_new_session=True)
        keyring.stdin.write(b"journey-throwaway")
        keyring.stdin.close()
        self._processes.append(keyring)
        self._wait_for_name("org.freedesktop.secrets", keyring)

    def _start_keyboard(self, log):
        self._keyboard = subprocess.Popen([SYSTEM_PYTHON, os.path.join(HERE, "onscreen.py")], env=self._env,
                                          stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log, text=True,
                                          start_new_session=True)
        self._processes.append(self._keyboard)
        if self._keyboard.stdout.readline().strip() != "ready":
            raise RuntimeError(f"{self.name}: the on-screen keyboard did not start")

    def type_on_screen(self, text):
        """Text typed on the on-screen keyboard, committed to what has the keyboard's focus."""
        if self._keyboard is None:
            raise AssertionError(f"{self.name}: this device has no on-screen keyboard")
        self._keyboard.stdin.write(json.dumps(text) + "\n")
        self._keyboard.stdin.flush()
        answer = self._keyboard.stdout.readline().strip()
        if answer != "done":
            raise AssertionError(f"{self.name}: the on-screen keyboard could not type: {answer}")

    def _wait_for_name(self, name, process, timeout=20.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if process.poll() is not None:
                raise RuntimeError(f"{self.name}: {process.args[0]} ended at start")
            owned = subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                 "org.freedesktop.DBus.NameHasOwner", f"string:{name}"],
                env=self._env, capture_output=True, text=True)
            if "boolean true" in owned.stdout:
                return
            time.sleep(0.05)  # the daemon is taking its name on the bus
        raise RuntimeError(f"{self.name}: {name} did not appear on the session bus")

    def stop(self):
        if getattr(self, "screen", None):
            try:
                self.screen.close()
            except Exception:  # the display already went away
                pass
            self.screen = None
        for process in reversed(self._processes):
            _tree_kill(process)
        if self.touch:
            self.touch.close()
        self._processes = []
        shutil.rmtree(self.runtime, ignore_errors=True)

    def wait_still(self, timeout=3.0):
        """Waits until two pictures of the screen a moment apart are the same (nothing slides), or
        the time-out: a blinking cursor never stands still."""
        deadline = time.monotonic() + timeout
        before = self.screen.grab()
        while time.monotonic() < deadline:
            time.sleep(0.1)  # the next picture
            now = self.screen.grab()
            if now == before:
                return
            before = now

    def touched(self):
        self.screen.touched()

    def tap(self, x, y, frame):
        """A finger's tap at (x, y) on the screen, in the window whose box is `frame`."""
        fx, fy, fw, fh = frame
        self.touch.down((x - fx) / fw, (y - fy) / fh)
        self.touch.up()

    def hold(self, x, y, frame, seconds=1.0):
        """A finger held down at (x, y) for a while (a long press), then lifted."""
        fx, fy, fw, fh = frame
        self.touch.down((x - fx) / fw, (y - fy) / fh)
        time.sleep(seconds)  # the finger stays down: a long press is a press held this long
        self.touch.up()

    def swipe(self, start, end, frame, steps=12):
        """A finger put down at `start`, slid to `end` and lifted, in the window whose box is `frame`."""
        fx, fy, fw, fh = frame
        (x0, y0), (x1, y1) = start, end
        self.touch.down((x0 - fx) / fw, (y0 - fy) / fh)
        for step in range(1, steps + 1):
            x, y = x0 + (x1 - x0) * step / steps, y0 + (y1 - y0) * step / steps
            self.touch.move((x - fx) / fw, (y - fy) / fh)
            time.sleep(0.016)  # a finger's slide takes a few frames
        self.touch.up()

    def close_front(self):
        """The app's window is closed, as a phone's app switcher closes it."""
        self.screen.close_front()

    def turn(self):
        """The device turned a quarter: its screen's width and height change places."""
        width, height = self.screen.size
        self.screen.turn(height, width)
        self._turned = True

    def app_ended(self):
        return self.app.poll() is not None

    # -- looking ---------------------------------------------------------------------------

    def look(self):
        """Everything shown on the screen, as the accessibility tree has it."""
        if self.app_ended():
            raise AssertionError(f"{self.name}: the app ended (exit status {self.app.returncode}); "
                                 f"see {self.stderr_path}")
        moved = self.screen.fill() or self._turned
        self._turned = False
        deadline = time.monotonic() + 10.0
        while True:
            self._eyes.stdin.write(json.dumps({"pid": self._app_pid()}) + "\n")
            self._eyes.stdin.flush()
            answer = json.loads(self._eyes.stdout.readline())
            if "error" in answer:
                raise RuntimeError(f"{self.name}: reading the screen failed: {answer['error']}")
            self.last_look = answer["nodes"] or []
            self.looks += 1
            # As read, for `look_again` (a step may mark the nodes it was given).
            self._read = [dict(node) for node in self.last_look]
            self.flashes.extend(answer.get("flashes", []))
            del self.flashes[:-500]
            # A window the screen just filled is read once the app has laid it out at its new size.
            filled = [0, 0, *self.screen.size]
            if not moved or time.monotonic() > deadline or \
                    any(n["depth"] == 0 and n.get("box") == filled for n in self.last_look):
                return self.last_look
            time.sleep(0.05)  # the app is taking its window's new size

    def look_again(self):
        """The things of the last look where they stand now: only their places are read again (a
        tenth of a whole look's calls to the app), or the whole screen when one of them went away
        or a window was made to fill the screen."""
        if self.app_ended() or self.screen.fill() or self._turned:
            self._turned = True  # the look waits for the window's new size
            return self.look()
        self._eyes.stdin.write(json.dumps({"boxes": True}) + "\n")
        self._eyes.stdin.flush()
        answer = json.loads(self._eyes.stdout.readline())
        places = answer.get("boxes")
        if "error" in answer or places is None or len(places) != len(self._read):
            return self.look()
        self.places_read += 1
        self.last_look = [dict(node, **place) for node, place in zip(self._read, places)]
        self._read = [dict(node) for node in self.last_look]
        return self.last_look

    def wait_change(self, least, most):
        """Waits until the app told its screen reader of a change since the last look began, no
        sooner than `least` seconds and no later than `most` (what changes without telling, such as
        a terminal's rows, is seen at the next look after `most`)."""
        self._eyes.stdin.write(json.dumps({"wait": [least, most]}) + "\n")
        self._eyes.stdin.flush()
        answer = json.loads(self._eyes.stdout.readline())
        self.waits[answer["changed"]] += 1

    def _app_pid(self):
        # The launcher execs the program, so the app's process is the launcher's.
        return self.app.pid

    def shoot(self, label):
        if getattr(self, "screen", None) is None:
            return
        try:
            self.shots.append((time.strftime("%H%M%S"), label, self.screen.grab()))
        except Exception:  # a display that already went away leaves no picture
            pass

    def save_evidence(self, folder, last="at the failure"):
        """The last pictures and the last look, beside the test's output."""
        os.makedirs(folder, exist_ok=True)
        self.shoot(last)
        written = []
        for index, (stamp, label, raw) in enumerate(self.shots):
            safe = "".join(c if c.isalnum() else "-" for c in label)[:60].strip("-")
            path = os.path.join(folder, f"{self.name}-{index:02d}-{safe}.png")
            xscreen.write_png(raw, path)
            written.append(path)
        with open(os.path.join(folder, f"{self.name}-last-look.json"), "w") as out:
            json.dump(self.last_look, out, indent=1)
        if os.path.exists(self.stderr_path):
            shutil.copy(self.stderr_path, os.path.join(folder, f"{self.name}-app-stderr.txt"))
        return written
