"""The world a journey happens in: the sync server and its mail, the SSH server, the devices."""

import datetime
import os
import subprocess
import threading
import time

from .device import Device
from .mailsink import MailSink
from .peers import LeakedPasswordRange, Podman, Sshd, SyncServer
from .person import Person


class World:
    def __init__(self, folder, bin_dir, sync_program, source, log):
        self.folder = folder
        self.bin = bin_dir
        self.source = source
        self._log = log
        self._devices = []
        self._sshd = None
        self._podman = None
        self._read = {}
        self._codes_read = {}
        self._web = []
        self._shells = []
        self._mail = MailSink(self._folder("mail"))
        self._sync = SyncServer(sync_program, self._folder("sync"), self._mail.port)
        self._sync.start()
        # Every device asks this stand-in, never the public service.
        self.leak_range = LeakedPasswordRange()

    def _folder(self, name):
        path = os.path.join(self.folder, name)
        os.makedirs(path, exist_ok=True)
        return path

    # -- what a journey may use ---------------------------------------------------------------

    def start_devices(self, *devices, told_server=True):
        """Starts devices side by side, each given as (name, "desktop", "phone" or "tablet"), or with
        "touch screen" after the form factor for a device the person touches (and "on-screen
        keyboard" for one typed on without a physical keyboard), and gives back one
        person at each. Each is told the sync server's address through its environment, unless
        `told_server` is false: the person then types it in the app (`sync_server_address`)."""
        address = self._sync.address if told_server else None
        made = [Device(self, name, form, address, touch="touch screen" in rest,
                       on_screen_keyboard="on-screen keyboard" in rest) for name, form, *rest in devices]
        failures = []

        def start(device):
            try:
                device.start()
            except Exception as error:
                failures.append(error)
        threads = [threading.Thread(target=start, args=(d,)) for d in made]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self._devices.extend(made)
        if failures:
            raise failures[0]
        for device in made:
            self._log(f"{device.name}: started ({device.form_factor})")
        people = [Person(device, self._log) for device in made]
        return people[0] if len(people) == 1 else people

    def mail_to(self, address, timeout=30.0):
        """The next mail to `address` (one not read before)."""
        self._log(f"reads the mail to {address}")
        mail = self._mail.wait_for(address, self._read.get(address, 0), timeout)
        self._read[address] = self._mail.count()
        return mail

    def authenticator_code(self, setup_key, timeout=40.0):
        """The code an authenticator app shows for the setup key a screen showed (`oathtool`). A code
        counts once: when the one shown now was read before, the person waits for the next one
        (a new code every 30 s)."""
        self._log("reads the code the authenticator app shows")
        key = "".join(setup_key.split())
        deadline = time.monotonic() + timeout
        while True:
            code = subprocess.run(["oathtool", "--totp", "-b", key], check=True, capture_output=True,
                                  text=True).stdout.strip()
            if code not in self._codes_read.setdefault(key, set()):
                self._codes_read[key].add(code)
                return code
            if time.monotonic() > deadline:
                raise AssertionError(f"the authenticator showed no new code within {timeout:.0f} s")
            time.sleep(0.5)  # the authenticator's next code

    def sync_server_address(self):
        """The address of the journey's quorvane-sync, as the person who runs it knows it."""
        return self._sync.address

    def ssh_server(self):
        """The SSH server (host, port, user, password), started on first use."""
        if self._sshd is None:
            self._sshd = Sshd(self._folder("sshd"))
            self._sshd.start()
            self._log(f"ssh server on {self._sshd.host}:{self._sshd.port}, user {self._sshd.user}")
        return self._sshd

    def container_on_server(self, name, script):
        """A container `name` on the SSH server, running `script` in busybox's sh, through a Podman
        service the server's user reaches as its container runtime. The first one starts that
        service, before the SSH server starts."""
        if self._podman is None:
            if self._sshd is not None:
                raise RuntimeError("the containers' service starts before the SSH server")
            self._podman = Podman()
            self._podman.start()
            self._log("a Podman service with a local busybox image")
            self._sshd = Sshd(self._folder("sshd"))
            # Podman's own client and a Docker client, whichever the server has, reach it.
            self._sshd.environment.update({"CONTAINER_HOST": self._podman.address, "DOCKER_HOST": self._podman.address})
            self._sshd.start()
            self._podman.give_to(self._sshd.user)
            self._log(f"ssh server on {self._sshd.host}:{self._sshd.port}, user {self._sshd.user}")
        self._podman.run(name, script)
        self._log(f"the container {name} runs on the server")

    def container_state(self, name):
        """The container's state as Podman itself says it ("running", "exited")."""
        return self._podman.state(name)

    def ssh_host_fingerprint(self):
        """The SSH server's host key fingerprint, as ssh-keygen -l prints it (SHA256:...)."""
        return self.ssh_server().host_fingerprint()

    def file_on_server(self, name, timeout=30.0):
        """The text of a file in the SSH server's user's home, once it is there and ends with a
        line break (what a command run in a session wrote)."""
        path = os.path.join(self.ssh_server().home, name)
        deadline = time.monotonic() + timeout
        while True:
            if os.path.exists(path):
                with open(path, errors="replace") as file:
                    text = file.read()
                if text.endswith("\n"):
                    return text
            if time.monotonic() > deadline:
                raise AssertionError(f"no file {name} in the SSH user's home within {timeout:.0f} s")
            time.sleep(0.1)  # the shell is writing it

    def server_file(self, name, timeout=30.0):
        """What the SSH server's user's file `name` (under its home) holds, as text, once written."""
        self._log(f"reads the server's file {name}")
        return self.ssh_server().file(name, timeout).decode("utf-8", "replace")

    def on_server(self, command):
        """What `command` prints when the SSH server's user runs it there in a plain shell (the
        figures a person reads with `free` or `df` in a terminal of their own)."""
        import subprocess
        self._log(f"runs on the server: {command}")
        done = subprocess.run(["runuser", "-u", self.ssh_server().user, "--", "sh", "-c", command],
                              capture_output=True, text=True, timeout=60, cwd="/")
        if done.returncode != 0:
            raise AssertionError(f"{command} failed on the server: {done.stderr.strip()}")
        return done.stdout

    def put_server_file(self, name, text):
        """Puts a file `name` with `text` in the SSH server's user's home."""
        self._log(f"puts the file {name} on the server")
        self.ssh_server().put_file(name, text.encode("utf-8") if isinstance(text, str) else text)

    def web_server(self, text):
        """A web server on loopback, as the SSH server's machine runs one, whose page is `text`;
        gives its port."""
        import socket
        import subprocess
        folder = self._folder(f"web{len(self._web)}")
        with open(os.path.join(folder, "index.html"), "w") as out:
            out.write(text)
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        self._web.append(subprocess.Popen(
            ["python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", folder, str(port)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True))
        deadline = time.monotonic() + 15
        while self.fetch(f"http://127.0.0.1:{port}/") != text:
            if time.monotonic() > deadline:
                raise RuntimeError("the web server did not start")
            time.sleep(0.05)  # it is binding its port
        self._log(f"a web server on 127.0.0.1:{port}")
        return port

    def free_port(self):
        """A port nothing on this machine listens on now, for a tunnel to open."""
        import socket
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            return probe.getsockname()[1]

    def fetch(self, url, socks_port=None):
        """What `curl` gets from `url` on this machine (through a SOCKS proxy on `socks_port`), or
        None when it gets nothing."""
        import subprocess
        command = ["curl", "-s", "-f", "--max-time", "10"]
        if socks_port:
            command += ["--socks5-hostname", f"127.0.0.1:{socks_port}"]
        done = subprocess.run(command + [url], capture_output=True, text=True)
        return done.stdout if done.returncode == 0 else None

    def start_here(self, command, agent_socket=None):
        """Starts `command` in a plain shell on this machine (sh -c, a home of its own, no agent
        but the one at `agent_socket`); gives its number for `finished_here`."""
        import subprocess
        home = self._folder(f"shell{len(self._shells)}")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "LANG": "C.UTF-8"}
        if agent_socket:
            env["SSH_AUTH_SOCK"] = agent_socket
        self._log(f"runs here: {command}")
        self._shells.append(subprocess.Popen(["sh", "-c", command], env=env, cwd=home, stdin=subprocess.DEVNULL,
                                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                             start_new_session=True))
        return len(self._shells) - 1

    def finished_here(self, number, timeout=30.0):
        """(exit status, what it printed) of the command `start_here` gave `number`, once it ended."""
        import subprocess
        try:
            output, _ = self._shells[number].communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the command run here was still running after {timeout:.0f} s")
        return self._shells[number].returncode, output

    def ssh_command(self, port=None):
        """The ssh command line a person types to reach the SSH server (a new host key is taken
        without asking, and nothing is asked on the terminal: a key from the agent, or nothing)."""
        server = self.ssh_server()
        return (f"ssh -F /dev/null -o BatchMode=yes -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null "
                f"-p {port or server.port} {server.user}@{server.host}")

    def leaked_password(self, password, times):
        """The leaked-password service (a stand-in on loopback that the devices ask) has seen
        `password` in breaches this many times."""
        self._log(f"the leaked-password service knows a password seen {times} times")
        self.leak_range.has_seen(password, times)

    def leaked_password_requests(self):
        """The paths the leaked-password service was asked for, in order."""
        return list(self.leak_range.asked)

    def stop_sync_server(self):
        self._log("the sync server stops")
        self._sync.stop()

    def start_sync_server(self):
        self._log("the sync server starts again")
        self._sync.start()

    def exported_recording(self, path, password=None):
        """What a recording page the app exported holds once a browser opens it (after its
        password, for a sealed one): its kind ("player" or "report") and its text, the screen's
        text for a player, the names and text of the zip's files for a report."""
        import base64
        import io
        import json
        import re
        import zipfile
        with open(path, encoding="utf-8") as page:
            html = page.read()

        def block(name):
            found = re.search(r'<script type="application/json" id="%s">(.*?)</script>' % name, html, re.S)
            return json.loads(found.group(1)) if found else None
        kind = (block("qv-config") or {}).get("kind")
        data = block("qv-data")
        sealed = block("qv-sealed")
        if sealed is not None:
            from cryptography.hazmat.primitives import hashes
            from cryptography.hazmat.primitives.ciphers.aead import AESGCM
            from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC
            if sealed.get("cipher") != "AES-256-GCM" or sealed.get("kdf") != "PBKDF2-SHA-256" or password is None:
                raise AssertionError(f"{path} is sealed in a way a browser cannot open: {sealed.get('cipher')}")
            key = PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, salt=base64.b64decode(sealed["salt"]),
                             iterations=sealed["iterations"]).derive(password.encode())
            plain = AESGCM(key).decrypt(base64.b64decode(sealed["iv"]), base64.b64decode(sealed["data"]), None)
            if kind != "report":
                data = json.loads(plain)
            else:
                with zipfile.ZipFile(io.BytesIO(plain)) as report:
                    text = [name + "\n" + report.read(name).decode("utf-8", "replace") for name in report.namelist()]
                return kind, "\n".join(text)
        texts = []

        def strings(value):
            if isinstance(value, str):
                texts.append(value)
            elif isinstance(value, list):
                for item in value:
                    strings(item)
            elif isinstance(value, dict):
                for item in value.values():
                    strings(item)
        strings((data or {}).get("frames", []))
        return kind, "".join(texts)

    def pdf_says(self, path, words):
        """Whether a PDF the app wrote shows `words`, as a PDF reader reads it (poppler's
        pdftotext; the layout's spaces and line breaks do not count)."""
        import subprocess
        text = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True,
                              check=True).stdout
        return "".join(words.split()) in "".join(text.split())

    def check(self, holds, what):
        """Fails the journey, saying `what`, unless `holds`."""
        if not holds:
            raise AssertionError(what)

    def now(self):
        return time.monotonic()

    def day_in(self, days):
        """The calendar day `days` from today on this machine's clock, as the app writes a date in
        English ("January 12"): what a person expects a copy's or an offer's end to say."""
        day = datetime.date.today() + datetime.timedelta(days=days)
        return f"{day.strftime('%B')} {day.day}"

    def say(self, text):
        """Prints a line in the journey's output (a measured time, say)."""
        self._log(text)

    # -- the set-up's own ----------------------------------------------------------------------

    def save_evidence(self, folder, last="at the failure"):
        written = []
        for device in self._devices:
            written += device.save_evidence(folder, last)
        return written

    def stop(self):
        for device in self._devices:
            self._log(f"{device.name}: {device.looks} looks at the screen, {device.places_read} at where things "
                      f"stand; a change ended {device.waits[True]} waits between them, the time {device.waits[False]}")
        threads = [threading.Thread(target=d.stop) for d in self._devices]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self._sync.stop()
        self.leak_range.stop()
        for web in self._web:
            web.terminate()
            web.wait()
        for shell in self._shells:
            if shell.poll() is None:
                os.killpg(shell.pid, 15)
                shell.wait()
        if self._sshd:
            self._sshd.stop()
        if self._podman:
            self._podman.stop()
        self._mail.stop()
