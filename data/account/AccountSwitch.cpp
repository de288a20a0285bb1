#include "data/account/AccountSwitch.h"

#include "data/vault/AppData.h"

#include <QDebug>

#include <algorithm>
#include <limits>
#include <utility>

namespace account {

namespace {

struct MergeTexts {
    const char *language;
    const char *failed;
    const char *one; // "%1" stands for the count in both forms
    const char *other;
    // Whether the language's "one" form covers 0 as well (French does).
    bool zeroIsOne;
};

constexpr MergeTexts kTexts[] = {
    {"en", "The previous vault could not be merged. It is in Other vaults on this device.",
     "%1 item is now in your account.", "%1 items are now in your account.", false},
    {"es", "No se pudo combinar la bóveda anterior. Está en Otras bóvedas de este dispositivo.",
     "%1 elemento está ahora en tu cuenta.", "%1 elementos están ahora en tu cuenta.", false},
    {"fr", "Le coffre précédent n’a pas pu être fusionné. Il se trouve dans Autres coffres sur cet appareil.",
     "%1 élément est maintenant dans votre compte.", "%1 éléments sont maintenant dans votre compte.", true},
    {"it", "Non è stato possibile unire la cassaforte precedente. Si trova in Altre casseforti su questo dispositivo.",
     "%1 elemento è ora nel tuo account.", "%1 elementi sono ora nel tuo account.", false},
};

const MergeTexts &textsFor(const QString &languageCode)
{
    for (const MergeTexts &texts : kTexts)
        if (languageCode == QLatin1String(texts.language)) return texts;
    return kTexts[0];
}

} // namespace

std::optional<MergeOutcome> &AccountSwitch::pendingMerge()
{
    static std::optional<MergeOutcome> outcome;
    return outcome;
}

std::optional<QString> &AccountSwitch::asideToDelete()
{
    static std::optional<QString> name;
    return name;
}

std::optional<QString> &AccountSwitch::asideToMerge()
{
    static std::optional<QString> name;
    return name;
}

void AccountSwitch::recordAside(MergeChoice choice, const QString &aside)
{
    (choice == MergeChoice::merge ? asideToMerge() : asideToDelete()) = aside;
}

QCoro::Task<void> AccountSwitch::settleVaultOfBefore(SettleOps ops)
{
    if (const std::optional<QString> name = std::exchange(asideToDelete(), std::nullopt)) {
        try {
            const QString aside = *name;
            co_await ops.deleteAside(aside);
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("Vault of before not deleted: ") + QString::fromUtf8(error.what());
        }
    }
    const std::optional<QString> name = std::exchange(asideToMerge(), std::nullopt);
    if (!name) co_return;
    bool linked = false;
    try {
        linked = ops.linked();
    } catch (const std::exception &) {
        linked = false;
    }
    if (!linked) co_return;
    try {
        co_await ops.sync();
    } catch (const std::exception &) {
        // The merge goes on with the vault as it is.
    }
    try {
        const QString aside = *name;
        const uint64_t merged = co_await ops.mergeAside(aside);
        constexpr uint64_t most = uint64_t(std::numeric_limits<int64_t>::max());
        pendingMerge() = MergeOutcome{int64_t(std::min(merged, most)), false};
        if (ops.reload) co_await ops.reload();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Vault of before not merged: ") + QString::fromUtf8(error.what());
        pendingMerge() = MergeOutcome{0, true};
    }
}

bool AccountSwitch::needsAccount(bool serverConfigured, bool linked, bool hadAccount, bool keepsToDevice)
{
    return serverConfigured && !linked && !hadAccount && !keepsToDevice;
}

std::optional<QString> AccountSwitch::takeMergeNotice(const QString &languageCode, bool ready)
{
    std::optional<MergeOutcome> &slot = pendingMerge();
    if (!slot) return std::nullopt;
    if (!slot->failed && !ready) return std::nullopt;
    const MergeOutcome outcome = *slot;
    slot.reset();
    const MergeTexts &texts = textsFor(languageCode);
    if (outcome.failed) return QString::fromUtf8(texts.failed);
    const bool one = outcome.count == 1 || (texts.zeroIsOne && outcome.count == 0);
    return QString::fromUtf8(one ? texts.one : texts.other).arg(outcome.count);
}

qint64 AccountSwitch::vaultItems(const vault::AppData &data)
{
    qint64 labelled = 0;
    for (const auto &identity : data.identities)
        if (identity && !identity->label.trimmed().isEmpty()) ++labelled;
    return qint64(data.hosts.size() + data.groups.size() + data.keys.size() + data.snippets.size() +
                  data.portRules.size() + data.workgroups.size()) +
        labelled;
}

} // namespace account
