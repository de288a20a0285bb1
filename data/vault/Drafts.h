#pragma once

#include "data/vault/AppData.h"
#include "data/vault/Draft.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vault {

// The per-kind functions that copy, apply, snapshot and print items for forms, the factories of
// the entry edits, and the two field checks of the host and port-rule forms. Clone keeps the
// id; apply copies the editable fields and leaves id, vault and trash time alone; capture is a
// clone whose secrets are snapshots, so undo values stay usable after a secret was replaced.
class Drafts final {
public:
    // Turns a secret reference into one that stays valid on its own; plain text and failures
    // give the text unchanged. The core's secrets module installs the real one.
    using SecretSnapshot = std::function<std::optional<QString>(const std::optional<QString> &)>;
    static void setSecretSnapshot(SecretSnapshot snapshot);
    static std::optional<QString> snapshotSecret(const std::optional<QString> &text);

    static std::shared_ptr<SshKey> cloneKey(const SshKey &key);
    static void applyKey(const SshKey &source, SshKey &target);
    static std::shared_ptr<SshKey> captureKey(const SshKey &key);
    static QString printKey(const SshKey &key);

    static std::shared_ptr<Identity> cloneIdentity(const Identity &identity);
    static void applyIdentity(const Identity &source, Identity &target);
    static std::shared_ptr<Identity> captureIdentity(const Identity &identity);
    static QString printIdentity(const Identity *identity);

    static std::shared_ptr<PortRule> cloneRule(const PortRule &rule);
    static void applyRule(const PortRule &source, PortRule &target);
    static QString printRule(const PortRule &rule);

    static std::shared_ptr<Snippet> cloneSnippet(const Snippet &snippet);
    static void applySnippet(const Snippet &source, Snippet &target);
    static QString printSnippet(const Snippet &snippet);

    static std::shared_ptr<Host> cloneHost(const Host &host);
    static void applyHost(const Host &source, Host &target);
    static std::shared_ptr<Host> captureHost(const Host &host);
    static QString printHost(const Host &host);

    static std::shared_ptr<HostGroup> cloneGroup(const HostGroup &group);
    static void applyGroup(const HostGroup &source, HostGroup &target);
    static std::shared_ptr<HostGroup> captureGroup(const HostGroup &group);
    static QString printGroup(const HostGroup &group);

    // For a form open while its item changed elsewhere: each editable field the stored item
    // changed since `base` was taken goes into `working`, unless the form changed that field too.
    // Answers whether anything was taken. A base is taken with followBase: a copy whose secrets
    // are digests.
    static std::shared_ptr<Identity> followBase(const Identity &identity);
    static std::shared_ptr<Host> followBase(const Host &host);
    static std::shared_ptr<HostGroup> followBase(const HostGroup &group);
    static bool followIdentity(const Identity &base, Identity &working, const Identity &stored);
    static bool followHost(const Host &base, Host &working, const Host &stored);
    static bool followGroup(const HostGroup &base, HostGroup &working, const HostGroup &stored);

    static std::unique_ptr<EntryEdit<Identity>> identityEdit(AppData &data, std::shared_ptr<Identity> identity,
                                                             bool isNew = false);
    static std::unique_ptr<EntryEdit<SshKey>> keyEdit(AppData &data, std::shared_ptr<SshKey> key, bool isNew = false);
    static std::unique_ptr<EntryEdit<Snippet>> snippetEdit(AppData &data, std::shared_ptr<Snippet> snippet,
                                                           bool isNew = false);
    static std::unique_ptr<EntryEdit<PortRule>> ruleEdit(AppData &data, std::shared_ptr<PortRule> rule,
                                                         bool isNew = false);

    static bool validAddress(const QString &text);
    static bool validPortText(const QString &text);
};

} // namespace vault
