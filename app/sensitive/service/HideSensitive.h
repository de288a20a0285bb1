#pragma once

// What each terminal session covers: the app side of hiding sensitive data. It arms every new
// session, tells the core per session whether covering is on, whether personal data is covered,
// which saved secrets of the session's server to cover wherever they appear and the learned
// rules, and keeps that current as the vault, the device choices and the sessions change. It
// holds the device's switches (always for a server, personal data) and the learned rules (vault
// items, synced). The core's calls sit in the .cpp: screens include this header.

#include "core_api/wire/records/CommonRecords.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace terminal {
class TerminalSession;
}
namespace vault {
class AppData;
class Host;
class SensitiveRuleItem;
} // namespace vault

namespace sensitive {

// A learned rule as the core reads it: whether it hides, its kind and the name it shows.
struct RuleView {
    QString rule;
    bool hides = true;
    QString kind;
    QString name;
};

class HideSensitive final : public QObject {
    Q_OBJECT

public:
    // The saved secrets of a host and its jump chain, with the password typed for this opening.
    using KnownSecrets =
        std::function<std::vector<wire::KnownSecret>(const vault::Host &, const std::optional<QString> &password)>;

    HideSensitive(vault::AppData &data, KnownSecrets knownSecrets, QObject *parent = nullptr);
    ~HideSensitive() override;

    // Arms a new session: covering starts on when its host is always covered. The entry lasts
    // until the session is disposed.
    void registerSession(terminal::TerminalSession &session, std::shared_ptr<vault::Host> host);
    void connecting(terminal::TerminalSession &session, const QString &password);
    // A reconnection replaced `before` by `after`: a covered session stays covered, with the
    // password typed for the first connection.
    void carry(terminal::TerminalSession &before, terminal::TerminalSession &after);
    bool armed(const terminal::TerminalSession &session) const;

    void setOn(terminal::TerminalSession &session, bool on);
    bool alwaysFor(const vault::Host *host) const;
    void setAlways(const vault::Host *host, bool on, terminal::TerminalSession *session);
    bool personal() const;
    void setPersonal(bool on);

    vault::AppData &data() const { return _data; }
    // Learned rules, in the vault's order.
    const std::vector<std::shared_ptr<vault::SensitiveRuleItem>> &rules() const;
    // False when a rule with the same text exists.
    bool addRule(const QString &ruleText);
    void deleteRule(const QString &itemId);
    void forgetRules();
    // The core's reading of a rule; none when the core fails or the text is no rule.
    std::optional<RuleView> view(const QString &ruleText) const;
    // Candidate rules for the covered value at a cell, or (no cell) for the selection; none when
    // the core fails.
    std::vector<RuleView> suggestions(const terminal::TerminalSession &session, bool hide,
                                      std::optional<std::pair<int, int>> cell) const;
    void clearSelection(const terminal::TerminalSession &session) const;

    // The service that armed a session, while it lives.
    static HideSensitive *forSession(uint64_t sessionId);

    // How many times the core was told, for the tests and benchmarks that count sends.
    int sent() const { return _sent; }

Q_SIGNALS:
    void changed();

private:
    struct Armed {
        QPointer<terminal::TerminalSession> session;
        std::shared_ptr<vault::Host> host;
        std::optional<QString> password;
        QByteArray fingerprint;
        bool sentOn = false;
    };

    void apply(uint64_t id, bool force);
    void applyAll(bool force);
    std::vector<wire::KnownSecret> known(const Armed &armed) const;

    vault::AppData &_data;
    KnownSecrets _knownSecrets;
    QHash<uint64_t, Armed> _armed;
    int _sent = 0;
};

} // namespace sensitive
