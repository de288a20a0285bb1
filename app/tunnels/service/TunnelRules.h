#pragma once

// What both shells' tunnel wizards build apart from their screens: the example rule of each kind,
// the kind's words, the hosts offered and the steps' state; and the copy of a rule both tunnels
// pages make.

#include "data/vault/PortRule.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vault {
class AppData;
class Host;
} // namespace vault

namespace tunnels {

class TunnelTexts;

// A new rule of that kind for that host with the kind's example addresses and ports.
vault::PortRule tunnelExample(vault::ForwardKind kind, std::optional<QString> hostId = std::nullopt);

struct TunnelKindWords {
    QString title;
    QString text;
    QString example;
};
TunnelKindWords tunnelKindWords(const TunnelTexts &t, vault::ForwardKind kind);

// Stores a copy of the rule under a new id, its label passed through copyName (an empty label
// stays empty), tells the vault data and answers the copy.
std::shared_ptr<vault::PortRule> duplicateRule(vault::AppData &data, const vault::PortRule &rule,
                                               const std::function<QString(const QString &)> &copyName);

// The hosts the wizard offers: SSH hosts of the vault scope that have an address, in list order.
std::vector<std::shared_ptr<vault::Host>> wizardHosts(const vault::AppData &data);

// What the wizard has built so far, apart from its screen.
struct TunnelWizardState {
    int step = 0;
    vault::PortRule rule = tunnelExample(vault::ForwardKind::local);
    bool startNow = true;

    // Another kind: its example, keeping the host and the label.
    void chooseKind(vault::ForwardKind kind);
    bool ready(const vault::AppData &data) const;
    // The label an unnamed rule gets: the kind's title and the bind port.
    void nameIfUnnamed(const TunnelTexts &t);
    // The route the last step shows, with the rule's own bind port.
    QString route(const vault::AppData &data, const QString &language) const;
};

} // namespace tunnels
