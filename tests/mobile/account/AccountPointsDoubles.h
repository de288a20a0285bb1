#pragma once

// Stand-ins for what other areas lend the account page and the profile tab: each notes what it
// was asked for or does what the test hands it.

#include "mobile/account/AccountPageHooks.h"
#include "mobile/account/AccountSectionHooks.h"
#include "mobile/account/ProfileTab.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace account_test {

// Notes each row whose page the profile tab asked for.
class NotedRows final : public mobile::accountpage::ProfilePages {
public:
    explicit NotedRows(std::vector<appdata::ProfileRow> &opened) : _opened(opened) { }
    void open(QWidget *, app::OpenVault &, const appdata::ProfileRow &row) override { _opened.push_back(row); }

private:
    std::vector<appdata::ProfileRow> &_opened;
};

// Notes whether the account flow was asked to make an account or to sign in; signs out no one.
class NotedFlows final : public mobile::accountpage::AccountFlows {
public:
    explicit NotedFlows(std::optional<bool> &created) : _created(created) { }
    void open(QWidget *, app::OpenVault &, bool create) override { _created = create; }
    QCoro::Task<bool> signOut(QWidget *, app::OpenVault &) override { co_return false; }
    void showStartedOver(QWidget *, app::OpenVault &) override { }

private:
    std::optional<bool> &_created;
};

// "Secure my account" as the test hands it.
class HandedSecure final : public mobile::accountpage::SecureAccount {
public:
    using Open = std::function<void(QWidget *, app::OpenVault &)>;
    HandedSecure(Open open, std::function<int()> pending) : _open(std::move(open)), _pending(std::move(pending)) { }
    void open(QWidget *context, app::OpenVault &vault) override { _open(context, vault); }
    int pending() override { return _pending(); }

private:
    Open _open;
    std::function<int()> _pending;
};

// The recovery kit page as the test makes it.
class HandedKits final : public mobile::accountpage::RecoveryKits {
public:
    using Make = std::function<QWidget *(app::OpenVault &, const QString &)>;
    explicit HandedKits(Make make) : _make(std::move(make)) { }
    QWidget *page(app::OpenVault &vault, const QString &language) override { return _make(vault, language); }

private:
    Make _make;
};

} // namespace account_test
