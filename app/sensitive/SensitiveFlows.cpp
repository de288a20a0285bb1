#include "app/sensitive/SensitiveFlows.h"

#include "app/kit/HoverBox.h"
#include "app/kit/IconFont.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/sensitive/TeachDialog.h"
#include "app/sensitive/service/HT.h"
#include "app/sensitive/service/HideSensitive.h"
#include "terminal/session/TerminalSession.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace sensitive {

namespace {

constexpr char32_t kPersonIcon = 0xe7fd; // "person"
constexpr char32_t kKeyIcon = 0xe73c;    // "vpn_key"

void say(QWidget *context, const QString &text)
{
    if (context) kit::showToast(context, text);
}

// The menu's header of a covered value: what kind of value it is and who hides it.
QWidget *coveredHeader(const HT &texts, bool personal)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("covered-kind"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 16, 8);
    row->setSpacing(10);
    auto *icon = new QLabel(kit::iconText(personal ? kPersonIcon : kKeyIcon), box);
    icon->setFont(kit::iconFont(18));
    icon->setStyleSheet(QStringLiteral("color: %1").arg(kit::T::textMuted().name()));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *words = new QVBoxLayout;
    words->setSpacing(2);
    auto *title = new QLabel(texts.t(personal ? QStringLiteral("personalItem") : QStringLiteral("secret")), box);
    title->setFont(kit::T::font(13, 600));
    title->setStyleSheet(QStringLiteral("color: %1").arg(kit::T::text().name()));
    auto *by = new QLabel(texts.t(QStringLiteral("hiddenBy")), box);
    by->setFont(kit::T::font(11.5));
    by->setStyleSheet(QStringLiteral("color: %1").arg(kit::T::textMuted().name()));
    words->addWidget(title);
    words->addWidget(by);
    row->addLayout(words);
    return box;
}

} // namespace

QCoro::Task<void> teachSensitiveRule(QWidget *context, HideSensitive &hide, terminal::TerminalSession &session,
                                     bool hiding, std::optional<std::pair<int, int>> cell)
{
    QPointer<QWidget> where(context);
    QPointer<HideSensitive> guard(&hide);
    QPointer<terminal::TerminalSession> alive(&session);
    const HT texts = HT::of(context);
    std::vector<TeachChoice> choices;
    for (const RuleView &candidate : hide.suggestions(session, hiding, cell))
        if (const auto view = hide.view(candidate.rule))
            choices.push_back({texts.rule(view->hides, view->kind, view->name), candidate.rule});
    if (choices.empty()) {
        say(context, texts.t(QStringLiteral("noRule")));
        co_return;
    }
    const QString title = texts.t(hiding ? QStringLiteral("hideValue") : QStringLiteral("notSensitive"));
    const QString text = texts.t(hiding ? QStringLiteral("hideValueText") : QStringLiteral("notSensitiveText"));
    const std::optional<QString> chosen = co_await chooseRule(context, title, text, std::move(choices));
    if (!chosen || !guard) co_return;
    guard->addRule(*chosen);
    if (hiding && alive) guard->clearSelection(*alive);
    if (where && where->isVisible()) say(where, texts.t(QStringLiteral("ruleSaved")));
}

QCoro::Task<void> showCoveredValue(QWidget *context, HideSensitive &hide, terminal::TerminalSession &session,
                                   QPoint global, int column, bool personal, int row)
{
    QPointer<QWidget> where(context);
    QPointer<HideSensitive> guard(&hide);
    QPointer<terminal::TerminalSession> alive(&session);
    const HT texts = HT::of(context);
    QMenu *menu = kit::makeMenu(context);
    menu->setObjectName(QStringLiteral("covered-menu"));
    auto *header = new QWidgetAction(menu);
    header->setDefaultWidget(coveredHeader(texts, personal));
    header->setEnabled(false);
    menu->addAction(header);
    menu->addSeparator();
    kit::addMenuItem(menu, QStringLiteral("not-sensitive"), texts.t(QStringLiteral("notSensitive")), true,
                     QStringLiteral("covered-not-sensitive"));
    QAction *picked = menu->exec(kit::menuAt(context, global));
    const bool notSensitive = picked && picked->data().toString() == QLatin1String("not-sensitive");
    menu->deleteLater();
    if (!notSensitive || !where || !where->isVisible() || !guard || !alive) co_return;
    const std::optional<std::pair<int, int>> cell = std::pair<int, int>(column, row);
    co_await teachSensitiveRule(where, *guard, *alive, false, cell);
}

} // namespace sensitive
