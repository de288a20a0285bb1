#pragma once

// The large vault the benchmarks load: 10,000 hosts in 500 groups (every tenth host with a root
// password), 2,000 SSH keys with private keys and 500 snippets, put into a model the app's own
// vault store then writes, so every entity looks as the app writes it.

#include "data/vault/AppData.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace bench_support {

constexpr int kHosts = 10000;
constexpr int kGroups = 500;
constexpr int kKeys = 2000;
constexpr int kSnippets = 500;

inline void fillLargeVault(vault::AppData &data)
{
    for (int i = 0; i < kKeys; ++i) {
        auto key = std::make_shared<vault::SshKey>();
        key->label = QStringLiteral("key %1").arg(i);
        key->privateKey = QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY-----\n%1\n-----END OPENSSH PRIVATE KEY-----\n")
                              .arg(QStringLiteral(
                                       "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW%1\n")
                                       .arg(i)
                                       .repeated(5));
        key->publicKey = QStringLiteral("ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAI%1 key%1").arg(i);
        data.keys.push_back(key);
    }
    for (int i = 0; i < kSnippets; ++i) {
        auto snippet = std::make_shared<vault::Snippet>();
        snippet->label = QStringLiteral("snippet %1").arg(i);
        snippet->script = QStringLiteral("sudo systemctl restart service-%1 && journalctl -n 50").arg(i);
        data.snippets.push_back(snippet);
    }
    for (int i = 0; i < kGroups; ++i) {
        auto group = std::make_shared<vault::HostGroup>();
        group->label = QStringLiteral("Group %1").arg(i);
        if (i % 3 == 0) group->environment = QStringLiteral("production");
        if (i % 7 == 0) group->ssh.port = 2222;
        data.groups.push_back(group);
    }
    for (int i = 0; i < kHosts; ++i) {
        auto host = std::make_shared<vault::Host>();
        host->address = QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256);
        host->label = QStringLiteral("server-%1").arg(i);
        host->groupId = data.groups[size_t(i % kGroups)]->id;
        host->osChoice = QStringLiteral("ubuntu");
        host->lastConnected = QDateTime::fromString(QStringLiteral("2024-05-01T10:00:00Z"), Qt::ISODate);
        if (i % 10 == 0) host->rootPassword = QStringLiteral("root-%1").arg(i);
        data.hosts.push_back(host);
    }
}

} // namespace bench_support
