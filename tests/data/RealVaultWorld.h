#pragma once

// One item of every kind, linked to each other the ways the app links them (host to group, key,
// login, proxy, jump chain, tags, port rule, workgroup), with every optional field and app-only
// (sv_) value set somewhere; and a view per kind of item that renders every field in a form that
// does not depend on how a model names items (links become entity uuids) or holds secrets
// (references are revealed), so that two models can be compared kind by kind.

#include "RealVaultFixture.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace real_vault_test {

inline constexpr const char *kRecordTypes[] = {
    "ssh_key",    "proxy",      "identity",  "snippet_package", "snippet",       "ssh_config",
    "host_chain", "group",      "tag",       "telnet_config",   "host",          "tag_host",
    "port_rule",  "known_host", "workgroup", "terminal_theme",  "sensitive_rule"};

inline constexpr const char *kDeployPrivateKey =
    "-----BEGIN OPENSSH PRIVATE KEY-----\nround-trip-private\n-----END OPENSSH PRIVATE KEY-----\n";

// Every plain secret fillEveryKind puts in the model (parts of them are enough to search for).
inline constexpr const char *kSecrets[] = {"round-trip-private",        "round-trip-passphrase",
                                           "round-trip-local-private",  "round-trip-local-passphrase",
                                           "round-trip-old-private",    "round-trip-login-password",
                                           "round-trip-local-password", "round-trip-group-proxy-password",
                                           "round-trip-cloud-token",    "round-trip-host-proxy-password",
                                           "round-trip-root-password"};

struct ItemType {
    const char *name;
    std::function<nlohmann::ordered_json(const Model &)> render;
};
const std::vector<ItemType> &itemTypes();

void fillEveryKind(vault::AppData &data);

template<class T> std::shared_ptr<T> named(const vault::ItemList<T> &list, const QString &label)
{
    for (const auto &item : list)
        if (item->label == label) return item;
    return nullptr;
}

} // namespace real_vault_test
