#pragma once

// A saved host for the test sshd: its user key, a login with that key, and the host on its port,
// added to the model as a user would save them.

#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"
#include "tests/support/sshd/TestSshd.h"

#include <memory>

namespace qv::test {

inline std::shared_ptr<vault::Host> addLoopbackHost(vault::AppData &data, const TestSshd &sshd,
                                                    const QString &label = QStringLiteral("loopback"))
{
    auto key = std::make_shared<vault::SshKey>();
    key->label = QStringLiteral("test key");
    key->privateKey = QString::fromStdString(sshd.userPrivateKey());
    data.keys.push_back(key);
    auto identity = std::make_shared<vault::Identity>();
    identity->username = QString::fromStdString(sshd.userName());
    identity->keyId = key->id;
    data.identities.push_back(identity);
    auto host = std::make_shared<vault::Host>();
    host->label = label;
    host->address = QString::fromStdString(sshd.address());
    host->ssh.port = sshd.port();
    host->ssh.identityId = identity->id;
    data.hosts.push_back(host);
    return host;
}

} // namespace qv::test
