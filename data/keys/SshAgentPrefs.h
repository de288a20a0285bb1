#pragma once

#include "data/keys/KeyAgentChoice.h"
#include "data/keys/ZelvAgentRulesStore.h"

#include <QList>
#include <QObject>
#include <QString>

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace keys {

// The user's choices for the app's SSH agent: on or off, each key's choice and the programs that
// may always use a key. One object serves the whole process (SshAgentService::sharedPrefs). The
// choices are read once per process and saved after every change, as the JSON document of
// toJson(), through the core library, which stores "ssh-agent.json" in the application-support
// folder and recognises a file that another program changed.
class SshAgentPrefs final : public QObject {
    Q_OBJECT

public:
    explicit SshAgentPrefs(std::unique_ptr<ZelvAgentRulesStore> store = nullptr, QObject *parent = nullptr);
    ~SshAgentPrefs() override;

    bool agentOn = false;
    // Key id to choice, in insertion order.
    std::vector<std::pair<QString, KeyAgentChoice>> keys;
    QList<AlwaysAllowed> always;
    // The last load found the file changed by another program and the notice is not shown yet.
    bool tampered = false;
    bool askByDefault = false;
    bool rememberInTerminals = false;

    bool loaded() const { return _loaded; }
    KeyAgentChoice choiceFor(const QString &keyId) const;

    // Runs the update, notifies and saves without waiting for the save.
    void change(const std::function<void(SshAgentPrefs &)> &update);
    // Reads the saved choices the first time; later calls do nothing. Always notifies when it
    // runs; a failure is logged and keeps what was applied before it.
    QCoro::Task<void> load();
    // Safe choices after the file was changed by someone else: agent off, every key asks.
    void markTampered();

    nlohmann::ordered_json toJson() const;
    // Throws on a member of the wrong type; what was applied before that stays.
    void apply(const nlohmann::ordered_json &map);

    // "<application-support>/ssh-agent.json"
    static QString file();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> save();

    std::unique_ptr<ZelvAgentRulesStore> _store;
    bool _loaded = false;
    // One write at a time: the core may finish two writes out of order, and the older choices
    // must never be the ones left in the file.
    bool _saving = false;
    bool _saveAgain = false;
};

} // namespace keys
