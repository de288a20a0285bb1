#include "app/sensitive/SensitiveSettings.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/sensitive/HT.h"
#include "app/sensitive/HideSensitive.h"
#include "data/vault/SensitiveRuleItem.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/ValueRow.h"

#include <QPointer>

#include <memory>

namespace sensitive {

namespace {

QCoro::Task<void> forget(QPointer<QWidget> context, QPointer<HideSensitive> hide, QString language,
                         std::function<void()> rebuild)
{
    const HT texts(language);
    const QString title = texts.t(QStringLiteral("forget"));
    const QString message = texts.t(QStringLiteral("forgetText"));
    const bool sure = co_await kit::dialogs::askYesNo(context, title, message, title, kit::dialogs::Danger::yes);
    if (!sure || !hide) co_return;
    hide->forgetRules();
    if (context && context->isVisible()) kit::showToast(context, texts.t(QStringLiteral("forgetDone")));
    if (rebuild) rebuild();
}

} // namespace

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

    std::vector<QWidget *> rows;
    for (const auto &item : hide.rules()) {
        const auto view = hide.view(item->rule);
        if (!view) continue;
        const QString id = item->id;
        auto *remove = new kit::FlatButton(
            texts.t(QStringLiteral("delete")),
            [guard, id, rebuild] {
                if (!guard) return;
                guard->deleteRule(id);
                if (rebuild) rebuild();
            },
            kit::FlatButton::tinted(&kit::T::danger));
        remove->setObjectName(QStringLiteral("rule-delete-") + id);
        mobile::ValueRow::Options options;
        options.trailing = remove;
        options.chevron = false;
        options.key = QStringLiteral("rule-") + id;
        rows.push_back(new mobile::ValueRow(texts.rule(view->hides, view->kind, view->name), options));
    }
    mobile::Section::Options learned;
    learned.header = texts.t(QStringLiteral("rules"));
    if (rows.empty()) learned.footer = texts.t(QStringLiteral("rulesEmpty"));
    const bool any = !rows.empty();
    auto *rulesSection = new mobile::Section(std::move(rows), learned);
    rulesSection->setObjectName(QStringLiteral("rules-section"));

    std::vector<QWidget *> out{whatSection, rulesSection};
    if (any) {
        mobile::ActionRow::Options options;
        options.destructive = true;
        options.key = QStringLiteral("settings-forget-rules");
        // The row is the dialog's place: it is known once made.
        auto place = std::make_shared<QPointer<QWidget>>();
        const QString lang = language;
        auto *forgetRow = new mobile::ActionRow(
            texts.t(QStringLiteral("forget")), [place, guard, lang, rebuild] { forget(*place, guard, lang, rebuild); },
            options);
        *place = forgetRow;
        auto *forgetSection = new mobile::Section({forgetRow}, {});
        forgetSection->setObjectName(QStringLiteral("settings-forget-section"));
        out.push_back(forgetSection);
    }
    return out;
}

} // namespace sensitive
