"""The real peers a journey's devices talk to, started by the set-up: our quorvane-sync on SQLite
with its mail going to the local sink, and an OpenSSH sshd with Debian's settings and a user who
signs in with a password."""

import os
import pwd
import re
import secrets
import signal
import socket
import subprocess
import time


class CannotRunHere(RuntimeError):
    """This machine cannot give the journey what it needs (the journey is skipped, not failed)."""


def _free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class SyncServer:
    def __init__(self, program, folder, smtp_port):
        self._program = program
        self.folder = folder
        self._smtp_port = smtp_port
        self.port = None
        self._process = None
        os.makedirs(folder, exist_ok=True)
        self.database = os.path.join(folder, "sync.db")

    @property
    def address(self):
        return f"http://127.0.0.1:{self.port}"

    def start(self):
        listen = f"127.0.0.1:{self.port or 0}"
        log = open(os.path.join(self.folder, "sync-log.txt"), "ab")
        self._process = subprocess.Popen(
            [self._program, "--listen", listen, "--data", self.database, "--smtp", f"127.0.0.1:{self._smtp_port}",
             "--smtp-security", "none", "--smtp-from", "sync@localhost"],
            stdout=subprocess.PIPE, stderr=log, stdin=subprocess.DEVNULL, text=True, start_new_session=True,
            env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8"})
        deadline = time.monotonic() + 30
        for line in self._process.stdout:
            found = re.search(r"listening on https?://[^:]+:(\d+)", line)
            if found:
                self.port = int(found.group(1))
                break
            if time.monotonic() > deadline:
                break
        if self.port is None or self._process.poll() is not None:
            raise RuntimeError("quorvane-sync did not start; see " + self.folder)

    def stop(self):
        if self._process and self._process.poll() is None:
            self._process.send_signal(signal.SIGTERM)
            try:
                self._process.wait(15)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        self._process = None


class Podman:
    """Podman's Docker-compatible service on a socket of its own, with its own storage, and one
    local image: a root file system of Debian's busybox, so that nothing is pulled from a network.
    The SSH server's user reaches it as its container runtime (CONTAINER_HOST, DOCKER_HOST)."""

    IMAGE = "localhost/journey-busybox:1"

    def __init__(self):
        if not os.path.exists("/usr/bin/podman") or not os.path.exists("/bin/busybox"):
            raise CannotRunHere("containers need Debian's podman and busybox")
        # Under /tmp: the socket's path must fit the 108 bytes of a socket address.
        import tempfile
        self.folder = tempfile.mkdtemp(prefix="qvj-podman-")
        os.chmod(self.folder, 0o755)
        self.socket = os.path.join(self.folder, "podman.sock")
        self.address = "unix://" + self.socket
        self._base = ["podman", "--root", os.path.join(self.folder, "storage"), "--runroot",
                      os.path.join(self.folder, "run"), "--cgroup-manager", "cgroupfs", "--events-backend", "file"]
        self._process = None

    def _podman(self, *arguments, data=None):
        return subprocess.run(self._base + list(arguments), input=data, capture_output=True, check=True, timeout=120)

    def start(self):
        rootfs = os.path.join(self.folder, "rootfs")
        for part in ("bin", "lib/x86_64-linux-gnu", "lib64", "tmp", "proc", "sys", "dev", "etc"):
            os.makedirs(os.path.join(rootfs, part), exist_ok=True)
        subprocess.run(["cp", "/bin/busybox", os.path.join(rootfs, "bin")], check=True)
        libraries = subprocess.run(["ldd", "/bin/busybox"], capture_output=True, text=True, check=True).stdout
        for library in re.findall(r"(/lib\S+)", libraries):
            subprocess.run(["cp", "-L", library, rootfs + library], check=True)
        applets = subprocess.run(["/bin/busybox", "--list"], capture_output=True, text=True, check=True).stdout
        for applet in applets.split():
            if applet != "busybox":
                os.symlink("busybox", os.path.join(rootfs, "bin", applet))
        with open(os.path.join(rootfs, "etc", "passwd"), "w") as out:
            out.write("root:x:0:0:root:/:/bin/sh\n")
        archive = subprocess.run(["tar", "-C", rootfs, "-c", "."], capture_output=True, check=True).stdout
        self._podman("import", "-", self.IMAGE, data=archive)
        log = open(os.path.join(self.folder, "service-log.txt"), "ab")
        self._process = subprocess.Popen(self._base + ["system", "service", "--time=0", self.address],
                                         stdout=log, stderr=log, stdin=subprocess.DEVNULL, start_new_session=True)
        deadline = time.monotonic() + 30
        while not os.path.exists(self.socket):
            if self._process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("podman system service did not start; see " + self.folder)
            time.sleep(0.05)  # the service is binding its socket

    def give_to(self, user):
        """Lets `user` use the service (its socket is the runtime's only door)."""
        entry = pwd.getpwnam(user)
        os.chown(self.socket, entry.pw_uid, entry.pw_gid)

    def run(self, name, script):
        """Starts a container `name` of the busybox image running `script` in its sh."""
        # The machine's open-file limit is above what the container's runtime may set.
        self._podman("run", "-d", "--name", name, "--ulimit", "nofile=1024:1024", "--ulimit", "nproc=1024:1024",
                     self.IMAGE, "sh", "-c", script)

    def state(self, name):
        return self._podman("inspect", "--format", "{{.State.Status}}", name).stdout.decode().strip()

    def stop(self):
        if self._process is None:
            return
        subprocess.run(self._base + ["rm", "-f", "-a", "-t", "0"], capture_output=True, timeout=120)
        # A shell's conmon outlives its exec by its exit delay: end those of this storage, by id.
        for pid in os.listdir("/proc"):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                    words = cmdline.read().split(b"\0")
            except OSError:
                continue
            if words and words[0].endswith(b"conmon") and self.folder.encode() in b" ".join(words):
                try:
                    os.kill(int(pid), signal.SIGKILL)
                except OSError:
                    pass
        if self._process.poll() is None:
            os.killpg(self._process.pid, signal.SIGTERM)
            try:
                self._process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self._process.pid, signal.SIGKILL)
                self._process.wait()
        self._process = None
        subprocess.run(["umount", os.path.join(self.folder, "storage", "overlay")], capture_output=True)
        subprocess.run(["rm", "-rf", self.folder], capture_output=True)


class Sshd:
    """sshd on loopback with Debian's stock settings, and a throw-away local user."""

    PREFIX = "qvj"

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        os.chmod(folder, 0o755)
        self.port = _free_port()
        # The same sshd under a second port: a second server for journeys that need two.
        self.second_port = _free_port()
        self.host = "127.0.0.1"
        self._process = None
        self.user = None
        self.password = None
        # Variables every session of the user gets (set before the start).
        self.environment = {}
        self._remove_leftovers()

    def _remove_leftovers(self):
        for entry in pwd.getpwall():
            name = entry.pw_name
            if not name.startswith(self.PREFIX) or "x" not in name:
                continue
            pid = name[len(self.PREFIX):].split("x")[0]
            if pid.isdigit() and not os.path.exists(f"/proc/{pid}"):
                subprocess.run(["userdel", "-r", "-f", name], capture_output=True)

    def start(self):
        if os.geteuid() != 0:
            raise CannotRunHere("the SSH server's user with a password needs root to be made (useradd)")
        key = os.path.join(self.folder, "host_ed25519")
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "journey-host", "-f", key], check=True)
        self.user = f"{self.PREFIX}{os.getpid()}x{secrets.token_hex(2)}"
        self.password = secrets.token_urlsafe(12)
        subprocess.run(["useradd", "-m", "-s", "/bin/sh", self.user], check=True, capture_output=True)
        subprocess.run(["chpasswd"], input=f"{self.user}:{self.password}\n", text=True, check=True)
        self.home = pwd.getpwnam(self.user).pw_dir
        os.makedirs("/run/sshd", mode=0o755, exist_ok=True)
        config = os.path.join(self.folder, "sshd_config")
        with open(config, "w") as out:
            out.write(
                f"Port {self.port}\nPort {self.second_port}\nListenAddress 127.0.0.1\nHostKey {key}\n"
                f"PidFile {self.folder}/sshd.pid\n"
                # Debian's /etc/ssh/sshd_config, as installed:
                "KbdInteractiveAuthentication no\nUsePAM yes\nX11Forwarding yes\nPrintMotd no\n"
                "AcceptEnv LANG LC_*\nSubsystem sftp /usr/lib/openssh/sftp-server\n")
            if self.environment:
                # One line: sshd takes the first SetEnv only.
                out.write("SetEnv " + " ".join(f"{k}={v}" for k, v in self.environment.items()) + "\n")
        log = open(os.path.join(self.folder, "sshd-log.txt"), "ab")
        self._process = subprocess.Popen(["/usr/sbin/sshd", "-D", "-e", "-f", config], stdout=log, stderr=log,
                                         stdin=subprocess.DEVNULL, start_new_session=True)
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            try:
                with socket.create_connection((self.host, self.port), timeout=2) as probe:
                    if probe.recv(4) == b"SSH-":
                        return
            except OSError:
                time.sleep(0.05)  # sshd is binding its port
        raise RuntimeError("sshd did not start; see " + self.folder)

    def file(self, name, timeout=30.0):
        """What the user's file `name` (under its home) holds once it is there and no longer grows."""
        path = os.path.join(self.home, name)
        deadline = time.monotonic() + timeout
        last = None
        while True:
            if os.path.exists(path):
                with open(path, "rb") as read:
                    data = read.read()
                if data and data == last:
                    return data
                last = data
            if time.monotonic() > deadline:
                raise AssertionError(f"the server's file {name} was not written within {timeout:.0f} s")
            time.sleep(0.1)  # the user's shell is writing it

    def put_file(self, name, data):
        """Writes the user's file `name` (in folders made as needed), owned by the user."""
        path = os.path.join(self.home, name)
        entry = pwd.getpwnam(self.user)
        folder = os.path.dirname(path)
        missing = []
        while not os.path.isdir(folder):
            missing.append(folder)
            folder = os.path.dirname(folder)
        for made in reversed(missing):
            os.mkdir(made, 0o755)
            os.chown(made, entry.pw_uid, entry.pw_gid)
        with open(path, "wb") as out:
            out.write(data)
        os.chown(path, entry.pw_uid, entry.pw_gid)

    def host_fingerprint(self):
        out = subprocess.run(["ssh-keygen", "-lf", os.path.join(self.folder, "host_ed25519.pub")],
                             capture_output=True, text=True, check=True).stdout
        return out.split()[1]

    def stop(self):
        if self._process and self._process.poll() is None:
            os.killpg(self._process.pid, signal.SIGTERM)
            try:
                self._process.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self._process.pid, signal.SIGKILL)
                self._process.wait()
        if self.user:
            # The user's own processes (its shell, a tmux server) go with it.
            uid = pwd.getpwnam(self.user).pw_uid
            for pid in os.listdir("/proc"):
                try:
                    if pid.isdigit() and os.stat(f"/proc/{pid}").st_uid == uid:
                        os.kill(int(pid), signal.SIGKILL)
                except OSError:
                    pass
            subprocess.run(["userdel", "-r", "-f", self.user], capture_output=True)
            self.user = None


class LeakedPasswordRange:
    """A stand-in on loopback for the public leaked-password range service, in its documented
    shape: GET range/<five hex digits> answers the other 35 hex digits of each SHA-1 it knows under
    that prefix with how often it was seen, padded with lines of count 0 when padding is asked
    for. It knows only the passwords a journey gives it, and keeps what it was asked."""

    def __init__(self):
        import http.server
        import threading
        self._seen = {}
        self.asked = []
        peer = self

        class Answer(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                match = re.fullmatch(r"/range/([0-9A-F]{5})", self.path)
                peer.asked.append(self.path)
                if not match:
                    self.send_error(404)
                    return
                lines = [f"{digest[5:]}:{count}" for digest, count in peer._seen.items()
                         if digest.startswith(match.group(1))]
                if self.headers.get("Add-Padding", "").lower() == "true":
                    lines += [f"{secrets.token_hex(18)[:35].upper()}:0" for _ in range(5)]
                body = "\r\n".join(lines).encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/plain")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *_):
                pass

        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Answer)
        self.address = f"http://127.0.0.1:{self._server.server_address[1]}/"
        threading.Thread(target=self._server.serve_forever, daemon=True).start()

    def has_seen(self, password, times):
        import hashlib
        self._seen[hashlib.sha1(password.encode("utf-8")).hexdigest().upper()] = times

    def stop(self):
        self._server.shutdown()
        self._server.server_close()
