#pragma once

#include <QString>

#include <optional>

namespace containers {

// The sudo passwords typed for hosts, app-wide and in memory only: one per host id, each
// forgotten 900 s after it was stored, when the host's page closes, when the app locks and when
// the user leaves a vault.
class SudoPasswords final {
public:
    static constexpr int kLifetimeSeconds = 900;

    static std::optional<QString> of(const QString &hostId);
    // Replaces the host's entry and starts its own expiry.
    static void keep(const QString &hostId, const QString &password);
    static void forget(const QString &hostId);
    // Forgets every password and cancels every expiry.
    static void clear();
};

} // namespace containers
