#pragma once

#include "app/forms/FieldParts.h"

#include <QString>

#include <functional>
#include <optional>

namespace vault {
class Host;
class SshSettings;
} // namespace vault

namespace forms {

// The field groups of the host and group forms that edit one entry's connection settings. Each
// builder writes the user's picks straight into the settings (or host) it is given, the working
// copy of the form's draft, then calls `changed`; it returns its controls in a fixed order, each
// keyed by the key prefix ("host" or "group") and a suffix, so that a form can take the whole
// list or a slice. Inherited values are what the group chain sets, none when no group sets one.
using Changed = std::function<void()>;

// 0: the protocol choice ("host-protocol"); 1, for a Telnet host only: the warning note
// ("host-telnet-note"). Serial is offered where serial lines are supported, or when the host
// already is a serial host.
FieldList protocolFields(const QString &language, vault::Host &host, Changed changed);

// 0: Mosh ("-mosh"); while Mosh is in effect also 1: the mosh-server command ("-mosh-command"),
// 2: local echo ("-mosh-predict"), 3: its note ("-mosh-predict-note"), 4: the Mosh note
// ("-mosh-note").
FieldList moshFields(const QString &language, vault::SshSettings &settings,
                     const std::optional<QString> &inheritedCommand, std::optional<bool> inheritedMosh,
                     const std::optional<QString> &inheritedPredict, Changed changed, const QString &keyPrefix);

// 0: agent forwarding ("-agent"); while forwarding is in effect 1: the row of keys offered
// ("-agent-keys") and ask before each use ("-agent-confirm"), then, while every key is offered,
// the warning ("-agent-all-note"); last: the forwarding note ("-agent-note").
FieldList agentFields(const QString &language, vault::SshSettings &settings, std::optional<bool> inheritedAllKeys,
                      std::optional<bool> inheritedConfirm, std::optional<bool> inheritedForwarding, Changed changed,
                      const QString &keyPrefix);

// 0: the character set ("-charset"), shown but fixed while Mosh is in effect; 1: its note
// ("-charset-note").
FieldList charsetFields(const QString &language, vault::SshSettings &settings,
                        const std::optional<QString> &inheritedCharset, bool moshInEffect, Changed changed,
                        const QString &keyPrefix);

// 0: the terminal type ("-term-type"), 1: its note ("-term-type-note"); with the key exchange
// also 2: the key exchange ("-kex"), 3: its note ("-kex-note").
FieldList terminalTypeFields(const QString &language, vault::SshSettings &settings,
                             const std::optional<QString> &inheritedKex,
                             const std::optional<QString> &inheritedTermType, Changed changed, const QString &keyPrefix,
                             bool withKex);

// 0: the coding agent ("-code-agent"); while an agent is in effect 1: its folder
// ("-code-agent-dir"), 2: the note ("-code-agent-note").
FieldList codeAgentFields(const QString &language, vault::SshSettings &settings,
                          const std::optional<QString> &inheritedAgent, const std::optional<QString> &inheritedDir,
                          Changed changed, const QString &keyPrefix);

// Whether a value is in effect: the entry's own, else the inherited one (defaults are off).
bool moshInEffect(const vault::SshSettings &settings, std::optional<bool> inherited);
bool forwardingInEffect(const vault::SshSettings &settings, std::optional<bool> inherited);
bool codeAgentInEffect(const vault::SshSettings &settings, const std::optional<QString> &inherited);

// The built-in character sets and terminal types the choices offer, in order.
const QStringList &charsetNames();
const QStringList &terminalTypeNames();

} // namespace forms
