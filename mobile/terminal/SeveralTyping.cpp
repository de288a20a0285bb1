#include "mobile/terminal/SeveralTyping.h"

#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabLayouts.h"
#include "app/sessions/Tabs.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/terminal/OverviewTexts.h"
#include "mobile/terminal/SessionOverview.h"
#include "terminal/session/TerminalSession.h"

#include <QSet>
#include <QWidget>

#include <algorithm>

namespace mobile {

SeveralTyping::SeveralTyping(Services services, QWidget *context, QObject *parent)
    : QObject(parent), _services(services), _tabs(services.get<app::SessionTabs>()), _context(context)
{
    _ask = [](QWidget *where, QString title, QString input, QStringList warnings,
              QString confirm) -> QCoro::Task<bool> {
        co_return co_await PhoneDialogs::askBeforeInput(where, title, input, warnings, confirm);
    };
    app::SessionTabs &tabs = services;
    connect(&tabs.tabsNotifier(), &app::Notifier::changed, this, &SeveralTyping::follow);
}

void SeveralTyping::follow()
{
    if (!_tabs) return;
    app::TabLayouts &layouts = _services;
    if (_writing && !layouts.togetherScope().on) {
        _writing = false;
        _chosen.reset();
        Q_EMIT changed();
    }
}

std::vector<app::TerminalTab *> SeveralTyping::hearingTabs() const
{
    if (!_tabs) return {};
    app::TabLayouts &layouts = _services;
    QSet<const app::TerminalPane *> hearing;
    if (layouts.togetherScope().on)
        for (app::TerminalPane *pane : layouts.panesHearing(layouts.togetherScope())) hearing.insert(pane);
    std::vector<app::TerminalTab *> out;
    for (app::TerminalTab *tab : SessionOverview::tabsOf(*_tabs))
        if (std::any_of(tab->panes.begin(), tab->panes.end(),
                        [&hearing](const auto &pane) { return hearing.contains(pane.get()); }))
            out.push_back(tab);
    return out;
}

bool SeveralTyping::chosenProduction() const
{
    if (!_chosen) return false;
    return !productionLabels(*_chosen).isEmpty();
}

QStringList SeveralTyping::productionLabels(const std::vector<app::TerminalTab *> &tabs) const
{
    app::TabLayouts &layouts = _services;
    QStringList labels;
    for (app::TerminalTab *tab : tabs)
        for (const auto &pane : tab->panes)
            if (layouts.isProductionPane(*pane)) labels << pane->session().name();
    return labels;
}

QCoro::Task<bool> SeveralTyping::consent(QStringList labels)
{
    QPointer<SeveralTyping> self(this);
    const OverviewTexts t(_tabs ? _tabs->language() : QStringLiteral("en"));
    const QString title = t.t(QStringLiteral("productionTitle"));
    const QString input = labels.join(QLatin1Char('\n'));
    const QStringList warnings{t.t(QStringLiteral("productionWarning"))};
    const QString confirm = t.t(QStringLiteral("turnOn"));
    Ask ask = _ask;
    const bool yes = co_await ask(_context.data(), title, input, warnings, confirm);
    co_return yes &&self &&_tabs;
}

void SeveralTyping::startChoosing()
{
    app::TabLayouts &layouts = _services;
    _chosen = layouts.togetherScope().on ? hearingTabs() : std::vector<app::TerminalTab *>{};
    Q_EMIT changed();
}

void SeveralTyping::toggleChosen(app::TerminalTab *tab)
{
    if (!_chosen) return;
    const auto it = std::find(_chosen->begin(), _chosen->end(), tab);
    if (it != _chosen->end()) _chosen->erase(it);
    else _chosen->push_back(tab);
    Q_EMIT changed();
}

void SeveralTyping::leaveChoosing()
{
    _chosen.reset();
    Q_EMIT changed();
}

QCoro::Task<bool> SeveralTyping::typeToChosen()
{
    if (!_chosen || !_tabs) co_return false;
    std::vector<app::TerminalTab *> targets;
    const auto shown = SessionOverview::tabsOf(*_tabs);
    for (app::TerminalTab *tab : *_chosen)
        if (std::find(shown.begin(), shown.end(), tab) != shown.end()) targets.push_back(tab);
    if (targets.size() < 2) co_return false;
    QPointer<SeveralTyping> self(this);
    const QStringList labels = productionLabels(targets);
    if (!labels.isEmpty()) {
        const bool yes = co_await consent(labels);
        if (!yes || !self) co_return false;
        // The tabs may have gone while the question was open.
        const auto now = SessionOverview::tabsOf(*_tabs);
        std::erase_if(targets,
                      [&now](app::TerminalTab *tab) { return std::find(now.begin(), now.end(), tab) == now.end(); });
        if (targets.size() < 2) co_return false;
    }
    Haptic::medium();
    app::TabLayouts &layouts = _services;
    layouts.typeTogether(targets);
    _chosen.reset();
    _writing = true;
    Q_EMIT changed();
    co_return true;
}

QCoro::Task<void> SeveralTyping::toggleWriting(app::TerminalTab *tab)
{
    if (!_writing || !_tabs) co_return;
    const auto hearing = hearingTabs();
    const bool adding = std::find(hearing.begin(), hearing.end(), tab) == hearing.end();
    std::vector<app::TerminalTab *> next;
    for (app::TerminalTab *t : SessionOverview::tabsOf(*_tabs)) {
        const bool hears = std::find(hearing.begin(), hearing.end(), t) != hearing.end();
        if (t == tab ? adding : hears) next.push_back(t);
    }
    QPointer<SeveralTyping> self(this);
    if (adding) {
        const QStringList labels = productionLabels({tab});
        if (!labels.isEmpty()) {
            const bool yes = co_await consent(labels);
            if (!yes || !self) co_return;
        }
    }
    Haptic::select();
    app::TabLayouts &layouts = _services;
    if (next.size() >= 2) {
        layouts.typeTogether(next);
        Q_EMIT changed();
        co_return;
    }
    _writing = false;
    _chosen = next;
    layouts.stopTypingTogether();
    Q_EMIT changed();
}

void SeveralTyping::endWriting()
{
    app::TabLayouts &layouts = _services;
    layouts.stopTypingTogether();
    _writing = false;
    _chosen.reset();
    Q_EMIT changed();
}

void SeveralTyping::clear()
{
    if (!_chosen && !_writing) return;
    _chosen.reset();
    _writing = false;
    Q_EMIT changed();
}

void SeveralTyping::stopTyping()
{
    Haptic::light();
    app::TabLayouts &layouts = _services;
    layouts.stopTypingTogether();
}

} // namespace mobile
