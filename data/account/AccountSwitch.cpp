#include "data/account/AccountSwitch.h"

#include "data/vault/AppData.h"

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
