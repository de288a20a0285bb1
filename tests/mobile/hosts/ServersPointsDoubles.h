#pragma once

// Stand-ins for what other areas lend the phone's servers page and forms: each notes what it was
// asked for.

#include "data/vault/VaultTransfer.h"
#include "mobile/hosts/ServersHooks.h"
#include "tests/support/KeptPoint.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QPointer>

#include <functional>
#include <vector>

namespace servers_test {

// The points of the servers page and the forms, empty for a test and given back after it.
struct ServersPointsKept {
    template<class I> using Kept = testing_support::KeptPoint<I>;
    Kept<mobile::hosts::HostForms> forms{mobile::hosts::hostForms()};
    Kept<mobile::hosts::TerminalOpening> terminal{mobile::hosts::terminalOpening()};
    Kept<mobile::hosts::HostFiles> files{mobile::hosts::hostFiles()};
    Kept<mobile::hosts::ContainersOfServer> containers{mobile::hosts::containersOfServer()};
    Kept<mobile::hosts::CommandOnHosts> command{mobile::hosts::commandOnHosts()};
    Kept<mobile::hosts::CopiesToPeople> copies{mobile::hosts::copiesToPeople()};
    Kept<mobile::hosts::VaultTransfer> transfer{mobile::hosts::vaultTransfer()};
    Kept<mobile::hosts::HostsAsWorkgroup> workgroup{mobile::hosts::hostsAsWorkgroup()};
    Kept<mobile::hosts::CloudAccounts> cloud{mobile::hosts::cloudAccounts()};
    Kept<mobile::hosts::TeamPage> team{mobile::hosts::teamPage()};
    Kept<mobile::hosts::RepeatedLogins> repeated{mobile::hosts::repeatedLogins()};
};

// Notes each tab whose terminal page it was asked to show.
class ShownTabs final : public mobile::hosts::TerminalOpening {
public:
    explicit ShownTabs(std::vector<app::TerminalTab *> &shown) : _shown(shown) { }
    void open(QWidget *, app::SessionTabs &, app::TerminalTab *tab) override { _shown.push_back(tab); }

private:
    std::vector<app::TerminalTab *> &_shown;
};

// Counts the team pages opened.
class CountedTeamPages final : public mobile::hosts::TeamPage {
public:
    explicit CountedTeamPages(int &opened) : _opened(opened) { }
    void open(QWidget *, app::OpenVault &) override { ++_opened; }

private:
    int &_opened;
};

// Hands each move to another vault to the test. With a gate, the move's sheet stays open until the
// test renames the gate.
class HandedTransfer final : public mobile::hosts::VaultTransfer {
public:
    using Moved = std::function<void(vault::TransferSelection selection, std::optional<QString> source)>;
    explicit HandedTransfer(Moved moved, QObject *gate = nullptr) : _moved(std::move(moved)), _gate(gate) { }
    QCoro::Task<void> transfer(QWidget *, app::OpenVault &, vault::TransferSelection selection,
                               std::optional<QString> source) override
    {
        _moved(std::move(selection), std::move(source));
        if (QPointer<QObject> gate = _gate) co_await qCoro(gate.data(), &QObject::objectNameChanged);
    }

private:
    Moved _moved;
    QPointer<QObject> _gate;
};

// Notes the host each server form was opened with, and not the group ones.
class NotedServerForms final : public mobile::hosts::HostForms {
public:
    explicit NotedServerForms(std::shared_ptr<vault::Host> &edited) : _edited(edited) { }
    void showServer(QWidget *, mobile::hosts::ServersServices, mobile::hosts::HostPtr host,
                    std::optional<QString>) override
    {
        _edited = std::move(host);
    }
    void showGroup(QWidget *, mobile::hosts::ServersServices, mobile::hosts::GroupPtr, std::optional<QString>) override
    { }

private:
    std::shared_ptr<vault::Host> &_edited;
};

// Counts the commands run on chosen hosts.
class CountedCommandRuns final : public mobile::hosts::CommandOnHosts {
public:
    explicit CountedCommandRuns(int &runs) : _runs(runs) { }
    QCoro::Task<void> run(QWidget *, mobile::hosts::ServersServices, std::vector<mobile::hosts::HostPtr>) override
    {
        ++_runs;
        co_return;
    }

private:
    int &_runs;
};

// Notes the providers of the cloud accounts connected; refreshes and edits do nothing.
class NotedCloudAccounts final : public mobile::hosts::CloudAccounts {
public:
    explicit NotedCloudAccounts(QStringList &connected) : _connected(connected) { }
    QCoro::Task<void> connect(QWidget *, mobile::hosts::ServersServices, QString providerId, std::optional<QString>,
                              std::optional<QString>) override
    {
        _connected << providerId;
        co_return;
    }
    QCoro::Task<void> refreshGroup(QWidget *, mobile::hosts::ServersServices, mobile::hosts::GroupPtr) override
    {
        co_return;
    }
    QCoro::Task<void> editAccount(QWidget *, mobile::hosts::ServersServices, mobile::hosts::GroupPtr) override
    {
        co_return;
    }
    void refreshStale(mobile::hosts::ServersServices) override { }

private:
    QStringList &_connected;
};

} // namespace servers_test
