#pragma once

#include "core_api/wire/records/VaultRecords.h"
#include "l10n/TextTable.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>

namespace vault {
class AppData;
}

namespace enrolment {

// The one-step answer to a suspected break-in, as the core runs it: a new vault password, every
// other device signed out, the web site's sessions closed and the owned shared vaults re-keyed.
// Replaced as a whole in tests.
class SecureAccountApi {
public:
    // What a run left behind: nothing, a run that must be made again, or shared vaults still
    // waiting for their new key.
    enum Pending : int { nothingPending = 0, didNotFinish = 1, vaultsWaiting = 2 };

    virtual ~SecureAccountApi() = default;
    // The state left by the last run; nothing pending when the core cannot tell.
    virtual int pending() = 0;
    virtual QCoro::Task<wire::SecureAccountResult> secure(QString current, QString replacement) = 0;
    // Tries the shared vaults still waiting again; answers how many still wait.
    virtual QCoro::Task<uint32_t> finish() = 0;

    static std::shared_ptr<SecureAccountApi> core();
};

// The texts of securing the account in the app's four languages.
class SecureAccountTexts final {
public:
    explicit SecureAccountTexts(QString language);

    QString t(const char *key) const;
    // The account page row's second line for a pending state; empty for none.
    QString pendingNote(int pending) const;
    // What the done page lists of a finished run.
    QStringList doneLines(const wire::SecureAccountResult &result) const;
    // The servers step's detail: the sentence, then the titles of the vault's servers that have
    // an address, sorted without regard to case, eight at most.
    QString serversDetail(const vault::AppData &data) const;

private:
    QString _language;
};

} // namespace enrolment
