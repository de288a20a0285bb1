#pragma once

// A throw-away sshd whose login finds the machine's real Podman (and, as `docker`, Podman's Docker
// command line, as Debian's podman-docker installs it) first on its PATH. Podman keeps everything
// in a folder of the test's own (its containers.conf and storage.conf): runc with cgroupfs, file
// events, lowered default limits and slirp4netns, so that no bridge, address or firewall rule is
// added to the machine. The image is imported from a tar of the machine's busybox and its
// libraries; no registry is reached. Two containers of the Compose project "qvshop": "qv-idle"
// (made, not started) and "qv-web" (running, printing "tick" every second) when the runtime can
// start processes here.

#include "tests/support/sshd/TestSshd.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace qv::test {

class PodmanLogin {
public:
    PodmanLogin()
    {
        const QString search = QStringLiteral("/usr/sbin:/usr/bin:/sbin:/bin");
        _podman = QStandardPaths::findExecutable(QStringLiteral("podman"), search.split(QLatin1Char(':')));
        if (_podman.isEmpty()) return;
        const QString d = _dir.path();
        if (!writeFile(QStringLiteral("containers.conf"),
                       QStringLiteral("[containers]\nnetns = \"slirp4netns\"\n"
                                      "default_ulimits = [\"nofile=1024:1024\", \"nproc=1024:1024\"]\n"
                                      "[engine]\nruntime = \"runc\"\ncgroup_manager = \"cgroupfs\"\n"
                                      "events_logger = \"file\"\nevents_logfile_path = \"%1/events.log\"\n"
                                      "[network]\nnetwork_config_dir = \"%1/net\"\n")
                           .arg(d)) ||
            !writeFile(QStringLiteral("storage.conf"),
                       QStringLiteral("[storage]\ndriver = \"vfs\"\ngraphroot = \"%1/storage\"\nrunroot = \"%1/run\"\n")
                           .arg(d)))
            return;
        // A root folder of busybox, its libraries and the few names the containers run.
        const QString rootfs = QStringLiteral(
            "set -e; mkdir -p root/bin; cp /bin/busybox root/bin/busybox; "
            "for lib in $(ldd /bin/busybox 2>/dev/null | grep -o '/[^ ]*'); do "
            "mkdir -p root$(dirname $lib); cp -L $lib root$lib; done; "
            "for a in sh sleep echo cat; do ln -sf busybox root/bin/$a; done; tar -C root -cf rootfs.tar .");
        if (!shell(rootfs)) return;
        if (!shell(
                QStringLiteral("mkdir -p bin; printf '#!/bin/sh\\nexec %1 \"$@\"\\n' > bin/docker; chmod +x bin/docker")
                    .arg(_podman)))
            return;
        _ready = podman({QStringLiteral("import"), d + QStringLiteral("/rootfs.tar"),
                         QStringLiteral("localhost/qvbox:1")}) &&
            podman({QStringLiteral("create"), QStringLiteral("--name"), QStringLiteral("qv-idle"),
                    QStringLiteral("--label"), QStringLiteral("com.docker.compose.project=qvshop"),
                    QStringLiteral("localhost/qvbox:1"), QStringLiteral("sleep"), QStringLiteral("600")});
        // Running one needs the runtime to start processes here; failure() says what failed.
        _running = _ready &&
            podman({QStringLiteral("run"), QStringLiteral("-d"), QStringLiteral("--name"), QStringLiteral("qv-web"),
                    QStringLiteral("--label"), QStringLiteral("com.docker.compose.project=qvshop"),
                    QStringLiteral("localhost/qvbox:1"), QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("while :; do echo tick; sleep 1; done")});
        TestSshd::Options options;
        options.passwordUser = false;
        options.userEnv = {"PATH=" + (d + QStringLiteral("/bin:") + search).toStdString(),
                           "CONTAINERS_CONF=" + (d + QStringLiteral("/containers.conf")).toStdString(),
                           "CONTAINERS_STORAGE_CONF=" + (d + QStringLiteral("/storage.conf")).toStdString()};
        _sshd = std::make_unique<TestSshd>(options);
        _sshd->start();
    }
    ~PodmanLogin()
    {
        _sshd.reset();
        if (_podman.isEmpty()) return;
        podman({QStringLiteral("rm"), QStringLiteral("-a"), QStringLiteral("-f"), QStringLiteral("-t"),
                QStringLiteral("0")});
        // The runtime's clean-up of a removed container runs on after its removal and writes
        // into the folder; it goes once that has ended. The image layers are stored read-only.
        shell(QStringLiteral("for i in $(seq 100); do pgrep -f \"$PWD\" >/dev/null || break; sleep 0.1; done; "
                             "chmod -R u+w ."));
    }
    PodmanLogin(const PodmanLogin &) = delete;
    PodmanLogin &operator=(const PodmanLogin &) = delete;

    bool installed() const { return !_podman.isEmpty(); }
    bool ready() const { return _ready && _sshd; }
    bool running() const { return _running; }
    const QString &failure() const { return _failure; }
    TestSshd &sshd() const { return *_sshd; }

    // Podman of the test's folder, as the login runs it.
    bool podman(const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CONTAINERS_CONF"), _dir.filePath(QStringLiteral("containers.conf")));
        env.insert(QStringLiteral("CONTAINERS_STORAGE_CONF"), _dir.filePath(QStringLiteral("storage.conf")));
        p.setProcessEnvironment(env);
        p.start(_podman, args);
        if (p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return true;
        _failure = QStringLiteral("podman ") + args.join(QLatin1Char(' ')) + QStringLiteral(": ") +
            QString::fromUtf8(p.readAllStandardError());
        return false;
    }

private:
    bool writeFile(const QString &name, const QString &text)
    {
        QFile file(_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly)) {
            _failure = QStringLiteral("cannot write ") + name;
            return false;
        }
        file.write(text.toUtf8());
        return true;
    }
    bool shell(const QString &script)
    {
        QProcess p;
        p.setWorkingDirectory(_dir.path());
        p.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
        if (p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return true;
        _failure = script + QStringLiteral(": ") + QString::fromUtf8(p.readAllStandardError());
        return false;
    }

    QTemporaryDir _dir;
    QString _podman, _failure;
    bool _ready = false, _running = false;
    std::unique_ptr<TestSshd> _sshd;
};

} // namespace qv::test
