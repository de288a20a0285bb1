#pragma once

// Stand-ins for the pages the phone shell's areas lend the vaults tab and its drawer: plain
// pages named after what they stand for.

#include "mobile/kit/PhoneNavigator.h"
#include "mobile/vaults/VaultsTab.h"

#include <QLabel>

namespace vaults_test {

class LentVaultsPages final : public mobile::vaults::VaultsPages {
public:
    QWidget *keys(mobile::vaults::Services) override { return page("keys"); }
    QWidget *commands(mobile::vaults::Services) override { return page("commands"); }
    QWidget *tunnels(mobile::vaults::Services) override { return page("tunnels"); }
    QWidget *fingerprints(mobile::vaults::Services) override { return page("fingerprints"); }
    QWidget *account(mobile::vaults::Services) override { return page("account"); }
    QWidget *commandHistory(mobile::vaults::Services) override { return page("history"); }
    void pushRecordings(mobile::PhoneNavigator &navigator, mobile::vaults::Services) override
    {
        navigator.push(page("recordings"));
    }

private:
    static QWidget *page(const char *name)
    {
        auto *label = new QLabel(QString::fromLatin1(name));
        label->setObjectName(QStringLiteral("lent-") + QString::fromLatin1(name));
        return label;
    }
};

} // namespace vaults_test
