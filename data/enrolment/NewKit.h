#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace enrolment {

// The two secrets of a new recovery kit as the core made them.
struct MadeKit {
    QString secretKey;
    QString recoveryCode;
};

// Making a new recovery kit, as the core does it: the vault password checked, a new Secret Key
// and recovery code in place of the old ones (the old kit and the old Secret Key stop opening the
// vault), the keychain given the new key, and the kit marked seen once the person kept it.
// Replaced as a whole in tests.
class NewKitApi {
public:
    virtual ~NewKitApi() = default;
    virtual QCoro::Task<MadeKit> create(QString password) = 0;
    // Makes the keychain hold the open vault's Secret Key; never fails (a failure is logged).
    virtual QCoro::Task<void> keep() = 0;
    // Marks the current kit seen, so it is not shown again at the next opening; a failure is
    // ignored (the kit is then offered again, which loses nothing).
    virtual void seen() = 0;

    static std::shared_ptr<NewKitApi> core();
};

// The texts of the recovery kit page and the new-kit sheet in the app's four languages.
class NewKitTexts final {
public:
    explicit NewKitTexts(QString language);
    QString t(const char *key) const;

private:
    QString _language;
};

} // namespace enrolment
