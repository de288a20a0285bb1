#pragma once

#include <QObject>

namespace channels {
class BinaryMessenger;
}

namespace host {

class OwnerCheck;

// Serves "quorvane/ssh_agent": the owner's confirmation before the app's agent uses a key
// (polkit asks for the user's own password; no check possible means no), and the agent's
// login item as an XDG autostart entry.
class SshAgentBridge final : public QObject {
    Q_OBJECT
public:
    SshAgentBridge(OwnerCheck *ownerCheck, QObject *parent = nullptr);
    void setUp(channels::BinaryMessenger *messenger);

private:
    OwnerCheck *_ownerCheck;
};

} // namespace host
