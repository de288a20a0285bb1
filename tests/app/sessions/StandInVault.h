// An open vault over the vault data and sync service a test made, in English and never ending:
// what the pages that take an open vault get in their tests.
#pragma once

#include "app/sessions/OpenVault.h"

#include <QObject>
#include <QString>

namespace qv::test {

class StandInVault final : public app::OpenVault {
public:
    StandInVault(vault::AppData &data, vault::SyncService &sync) : _data(data), _sync(sync) { }
    vault::AppData &data() const override { return _data; }
    vault::SyncService &sync() const override { return _sync; }
    const QString &language() const override { return _language; }
    QObject &lifetime() override { return _lifetime; }
    bool ending() const override { return false; }

private:
    vault::AppData &_data;
    vault::SyncService &_sync;
    QString _language = QStringLiteral("en");
    QObject _lifetime;
};

} // namespace qv::test
