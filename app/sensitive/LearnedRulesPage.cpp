#include "app/sensitive/LearnedRulesPage.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/sensitive/service/HT.h"
#include "app/sensitive/service/HideSensitive.h"
#include "data/NavSections.h"
#include "data/vault/AppData.h"
#include "data/vault/SensitiveRuleItem.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/ValueRow.h"

#include <QTimer>
#include <QVBoxLayout>

namespace sensitive {

namespace {

QCoro::Task<void> askAndForget(QPointer<LearnedRulesPage> page, QPointer<HideSensitive> hide, QString language)
{
    const HT texts(language);
    mobile::SheetAction action;
    action.label = texts.t(QStringLiteral("forget"));
    action.value = true;
    action.danger = true;
    action.key = QStringLiteral("forget-rules-confirm");
    std::vector<mobile::SheetAction> actions{action};
    const QString message = texts.t(QStringLiteral("forgetText"));
    const QVariant answer = co_await mobile::PhoneDialogs::chooseAction(page, std::move(actions), QString(), message);
    if (!answer.toBool() || !hide) co_return;
    hide->forgetRules();
    if (page && page->isVisible()) kit::showToast(page, texts.t(QStringLiteral("forgetDone")));
}

} // namespace

LearnedRulesPage::LearnedRulesPage(HideSensitive &hide, QString language, QWidget *parent)
    : QWidget(parent), _hide(&hide), _language(std::move(language))
{
    setObjectName(QStringLiteral("learned-rules-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    const auto later = [this] { QTimer::singleShot(0, this, &LearnedRulesPage::rebuild); };
    connect(&hide, &HideSensitive::changed, this, later);
    connect(&hide.data(), &vault::AppData::updated, this, later);
}

void LearnedRulesPage::rebuild()
{
    if (!_hide) return;
    const HT texts(_language);
    QPointer<HideSensitive> guard(_hide);
    std::vector<QWidget *> rows;
    for (const auto &item : _hide->rules()) {
        // A rule the core cannot read stays in the vault, unlisted.
        const auto view = _hide->view(item->rule);
        if (!view) continue;
        const QString id = item->id;
        auto *remove = new kit::FlatButton(
            texts.t(QStringLiteral("delete")),
            [guard, id] {
                mobile::Haptic::light();
                if (guard) guard->deleteRule(id);
            },
            kit::FlatButton::tinted(&kit::T::danger));
        remove->setObjectName(QStringLiteral("rule-delete-") + id);
        mobile::ValueRow::Options options;
        options.trailing = remove;
        options.chevron = false;
        options.key = QStringLiteral("rule-") + id;
        rows.push_back(new mobile::ValueRow(texts.rule(view->hides, view->kind, view->name), options));
    }
    const bool any = !rows.empty();
    mobile::Section::Options learned;
    if (!any) learned.footer = texts.t(QStringLiteral("rulesEmpty"));
    auto *rulesSection = new mobile::Section(std::move(rows), learned);
    rulesSection->setObjectName(QStringLiteral("rules-section"));
    std::vector<QWidget *> sections{rulesSection};
    if (any) {
        mobile::ActionRow::Options options;
        options.destructive = true;
        options.key = QStringLiteral("settings-forget-rules");
        auto *forgetSection = new mobile::Section(
            {new mobile::ActionRow(
                texts.t(QStringLiteral("forget")), [this] { forget(); }, options)},
            {});
        forgetSection->setObjectName(QStringLiteral("settings-forget-section"));
        sections.push_back(forgetSection);
    }
    mobile::LargePage::Options page;
    page.back = appdata::NavSections::label(appdata::SettingsGroup::terminal, appdata::NavLayout::desktop, _language);
    QWidget *old = _body;
    _body = new mobile::LargePage(texts.t(QStringLiteral("rules")), sections, page, this);
    layout()->addWidget(_body);
    _body->show();
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

void LearnedRulesPage::forget() { askAndForget(this, _hide, _language); }

} // namespace sensitive
