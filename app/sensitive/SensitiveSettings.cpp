#include "app/sensitive/SensitiveSettings.h"

#include "app/sensitive/LearnedRulesPage.h"
#include "app/sensitive/service/HT.h"
#include "app/sensitive/service/HideSensitive.h"
#include "data/vault/SensitiveRuleItem.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/ValueRow.h"

#include <QPointer>

#include <memory>

namespace sensitive {

std::vector<QWidget *> hideSettingsSections(HideSensitive &hide, const QString &language, std::function<void()> rebuild)
{
    const HT texts(language);
    QPointer<HideSensitive> guard(&hide);

    mobile::ValueRow::Options secretsOptions;
    secretsOptions.subtitle = texts.t(QStringLiteral("secretsNote"));
    secretsOptions.value = texts.t(QStringLiteral("secretsAlways"));
    secretsOptions.chevron = false;
    secretsOptions.key = QStringLiteral("settings-hide-secrets");
    auto *secrets = new mobile::ValueRow(texts.t(QStringLiteral("secrets")), secretsOptions);

    auto *personalSwitch = new mobile::HapticSwitch(hide.personal(), [guard](bool on) {
        if (guard) guard->setPersonal(on);
    });
    personalSwitch->setObjectName(QStringLiteral("settings-hide-personal-switch"));
    mobile::ValueRow::Options personalOptions;
    personalOptions.subtitle = texts.t(QStringLiteral("personalNote"));
    personalOptions.info = texts.t(QStringLiteral("personalInfo"));
    personalOptions.trailing = personalSwitch;
    personalOptions.chevron = false;
    personalOptions.key = QStringLiteral("settings-hide-personal");
    auto *personal = new mobile::ValueRow(texts.t(QStringLiteral("personal")), personalOptions);

    mobile::Section::Options what;
    what.header = texts.t(QStringLiteral("hide"));
    what.footer = texts.t(QStringLiteral("sectionInfo"));
    auto *whatSection = new mobile::Section({secrets, personal}, what);
    whatSection->setObjectName(QStringLiteral("settings-hide-section"));

    // The learned rules have a page of their own, which follows the vault by itself.
    (void)rebuild;
    mobile::ValueRow::Options rulesOptions;
    rulesOptions.key = QStringLiteral("settings-learned-rules");
    const QString lang = language;
    auto place = std::make_shared<QPointer<QWidget>>();
    rulesOptions.onTap = [place, guard, lang] {
        mobile::PhoneNavigator *navigator = *place ? mobile::PhoneNavigator::of(*place) : nullptr;
        if (guard && navigator) navigator->push(new LearnedRulesPage(*guard, lang));
    };
    auto *rulesRow = new mobile::ValueRow(texts.t(QStringLiteral("rules")), rulesOptions);
    *place = rulesRow;
    auto *rulesSection = new mobile::Section({rulesRow}, {});
    rulesSection->setObjectName(QStringLiteral("settings-rules-section"));
    std::vector<QWidget *> out{whatSection, rulesSection};
    return out;
}

} // namespace sensitive
