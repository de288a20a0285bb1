#include "data/vault/HostCopy.h"

namespace vault {

std::shared_ptr<Host> HostCopy::duplicateHost(AppData &data, const Host &source, const Naming &name)
{
    SshSettings ssh = source.ssh.copy();
    if (const auto login = data.identity(source.ssh.identityId); login && !login->isVisible) {
        auto own = std::make_shared<Identity>();
        own->vaultId = source.vaultId;
        own->label = login->label;
        own->username = login->username;
        own->password = login->password;
        own->keyId = login->keyId;
        own->deviceOnly = login->deviceOnly;
        own->elsewhere = login->elsewhere;
        data.identities.push_back(own);
        ssh.identityId = own->id;
    }
    auto copy = std::make_shared<Host>();
    copy->vaultId = source.vaultId;
    copy->address = source.address;
    copy->groupId = source.groupId;
    copy->environment = source.environment;
    copy->backspaceCtrlH = source.backspaceCtrlH;
    copy->rootPassword = source.rootPassword;
    copy->protocol = source.protocol;
    copy->telnetPort = source.telnetPort;
    copy->osChoice = source.osChoice;
    copy->label = source.label.isEmpty() ? QString() : name(source.label);
    copy->tags = source.tags;
    copy->ssh = ssh;
    copy->serial = source.serial.copy();
    copy->os = source.os;
    return copy;
}

} // namespace vault
