#include "app/sensitive/LearnedRulesPage.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/RowsModel.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/sensitive/service/HT.h"
#include "app/sensitive/service/HideSensitive.h"
#include "data/NavSections.h"
#include "data/vault/AppData.h"
#include "data/vault/SensitiveRuleItem.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/ModelSections.h"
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
    const HT texts(_language);
    // The page is made once and each rule keeps its row as the vault changes (a sync, a rule
    // learned in a terminal): a Delete under the pointer stays.
    _rules = new mobile::ModelSections([this](const kit::RowsModel &rows, int at) { return row(rows, at); });
    _forgetHolder = new QWidget;
    auto *holder = new QVBoxLayout(_forgetHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    mobile::LargePage::Options page;
    page.back = appdata::NavSections::label(appdata::SettingsGroup::terminal, appdata::NavLayout::desktop, _language);
    layout->addWidget(new mobile::LargePage(texts.t(QStringLiteral("rules")), {_rules, _forgetHolder}, page, this));
    refresh();
    const auto later = [this] { QTimer::singleShot(0, this, &LearnedRulesPage::refresh); };
    connect(&hide, &HideSensitive::changed, this, later);
    connect(&hide.data(), &vault::AppData::updated, this, later);
}

void LearnedRulesPage::refresh()
{
    if (!_hide) return;
    const HT texts(_language);
    mobile::ModelSections::Part part;
    part.id = QStringLiteral("rules");
    part.key = QStringLiteral("rules-section");
    for (const auto &item : _hide->rules()) {
        // A rule the core cannot read stays in the vault, unlisted.
        const auto view = _hide->view(item->rule);
        if (!view) continue;
        part.rows.push_back({item->id, texts.rule(view->hides, view->kind, view->name)});
    }
    const bool any = !part.rows.empty();
    if (!any) part.footer = texts.t(QStringLiteral("rulesEmpty"));
    std::vector<mobile::ModelSections::Part> parts;
    parts.push_back(std::move(part));
    _rules->setSections(std::move(parts));
    showForget(any);
}

void LearnedRulesPage::showForget(bool shown)
{
    if (bool(_forget) == shown) return;
    if (_forget) {
        // Its own press may be running: it goes after this event.
        _forget->hide();
        _forget->setParent(nullptr);
        _forget->deleteLater();
        _forget = nullptr;
        return;
    }
    mobile::ActionRow::Options options;
    options.destructive = true;
    options.key = QStringLiteral("settings-forget-rules");
    _forget = new mobile::Section({new mobile::ActionRow(
                                      HT(_language).t(QStringLiteral("forget")), [this] { forget(); }, options)},
                                  {});
    _forget->setObjectName(QStringLiteral("settings-forget-section"));
    _forgetHolder->layout()->addWidget(_forget);
}

QWidget *LearnedRulesPage::row(const kit::RowsModel &rows, int at)
{
    const HT texts(_language);
    QPointer<HideSensitive> guard(_hide);
    const QString id = rows.at(at).id;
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
    return new mobile::ValueRow(rows.at(at).value.toString(), options);
}

void LearnedRulesPage::forget() { askAndForget(this, _hide, _language); }

} // namespace sensitive
