#include "app/keys/KeyBadges.h"

#include "app/keys/service/DeviceKeys.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/DeskTiles.h"
#include "app/kit/KitText.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "core_api/ShownText.h"
#include "data/keys/KeyTexts.h"
#include "data/vault/DeviceKeyInfo.h"

#include <QVBoxLayout>

namespace keys {

namespace {

// The standard "smartphone" symbol of the icon font.
constexpr char32_t phoneIcon = 0xe32c;

} // namespace

QWidget *KeyBadges::vaultChip(const QString &label)
{
    auto *chip = new kit::DeskBadge(label, kit::ColourRole(&kit::T::shared), false);
    chip->setObjectName(QStringLiteral("vault-chip"));
    return chip;
}

QWidget *KeyBadges::deviceKey(const vault::DeviceKeyInfo &info, const QString &language)
{
    const KeyTexts t(language);
    const bool here = DeviceKeys::isHere(info);
    const QString device = info.device.isEmpty() ? t.t("unknownDevice") : core::shownFromServer(info.device);
    auto *badge = new kit::DeskBadge(
        here ? t.t("deviceKeyBadge") : t.t("deviceKeyElsewhere", {{QStringLiteral("device"), device}}),
        here ? kit::ColourRole(&kit::T::amber) : kit::ColourRole(&kit::T::textMuted), true);
    badge->setObjectName(here ? QStringLiteral("device-key-badge") : QStringLiteral("device-key-elsewhere"));
    return badge;
}

QWidget *KeyBadges::deviceOnly(bool elsewhere, bool compact, const QString &language)
{
    const QString text = KeyTexts(language).t(elsewhere ? "onAnotherDevice" : "deviceKeyBadge");
    QWidget *badge = nullptr;
    if (compact) {
        badge = new kit::AnyIcon(phoneIcon, 14, kit::ColourRole(&kit::T::textMuted), text);
        badge->setToolTip(text);
    } else {
        badge = new kit::DeskBadge(text, kit::ColourRole(elsewhere ? &kit::T::textMuted : &kit::T::amber), false);
    }
    badge->setObjectName(QStringLiteral("device-only-badge"));
    badge->setAccessibleName(text);
    return badge;
}

QWidget *KeyBadges::deviceOnlySwitch(bool value, std::function<void(bool)> onChanged, bool forKey, bool elsewhere,
                                     const QString &language)
{
    const KeyTexts t(language);
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *row = new kit::ToggleRow(t.t("deviceKeyBadge"), t.t(forKey ? "deviceOnlyKeyNote" : "deviceOnlyPasswordNote"),
                                   value, std::move(onChanged), QStringLiteral("device-only-switch"));
    column->addWidget(row);
    if (elsewhere) {
        auto *line = new kit::KitLabel(t.t(forKey ? "elsewhereKey" : "elsewherePassword"), kit::T::font(12),
                                       &kit::T::textMuted);
        line->setWordWrap(true);
        line->setObjectName(QStringLiteral("device-only-elsewhere"));
        column->addWidget(line);
    }
    return box;
}

} // namespace keys
