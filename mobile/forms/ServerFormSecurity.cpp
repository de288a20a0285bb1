// The security section of an SSH host's form: the controller's last audit of the server, the
// button that runs it again and, for a stored host, the way to its kept sessions.

#include "mobile/forms/ServerForm.h"

#include "app/hosts/service/AuditFindings.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/Theme.h"
#include "app/kit/ThemeFollow.h"
#include "app/sessions/ServerWatch.h"
#include "data/agents/DT.h"
#include "data/vault/Host.h"
#include "data/vault/SyncService.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"
#include "mobile/sessions/PhoneOpeners.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace mobile::forms {

namespace {

constexpr char32_t kShield = 0xe8e8;      // verified_user
constexpr char32_t kShieldPlain = 0xe32a; // security
constexpr char32_t kWarning = 0xe002;
constexpr char32_t kInfo = 0xe88f;
constexpr char32_t kStacked = 0xe3e0; // filter_none

// One line of the section: an optional icon beside one or two texts, padded like a row.
QWidget *line(QWidget *icon, QWidget *title, QWidget *detail, const QString &key)
{
    auto *row = new QWidget;
    row->setObjectName(key);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(12);
    if (icon) layout->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title);
    if (detail) texts->addWidget(detail);
    layout->addLayout(texts, 1);
    return row;
}

} // namespace

QWidget *ServerForm::securitySection()
{
    const auto found = _watch.audits().find(_draft->id);
    const app::HostAudit *audit = found == _watch.audits().end() ? nullptr : &*found;
    const bool running = audit && audit->running;
    const agents::DT danger(_texts.language());
    std::vector<QWidget *> rows;

    if (audit && !running && audit->result) {
        // The banner in the monospace face, as the server sent it (controls removed).
        auto *banner = new QLabel(::hosts::shownServerText(QString::fromStdString(audit->result->banner), 200));
        banner->setFont(kit::T::monoFont(13));
        banner->setWordWrap(true);
        banner->setTextFormat(Qt::PlainText);
        kit::followTokens(banner, {{QPalette::WindowText, [this] { return Ws::secondary.resolve(this); }}});
        rows.push_back(line(nullptr, banner, nullptr, QStringLiteral("host-audit-banner")));
    }
    if (audit && !running && !audit->error.isEmpty()) {
        const auto safe = vault::SyncService::safeServerText(audit->error);
        rows.push_back(line(nullptr,
                            new TextBlock(safe ? ::hosts::shownServerText(*safe, 300) : _texts.t("couldNotCheck"),
                                          Ws::body, Ws::danger, 4),
                            nullptr, QStringLiteral("host-audit-error")));
    }
    if (audit && !running && audit->result) {
        if (audit->result->items.empty()) {
            rows.push_back(line(
                new kit::AnyIcon(kit::AnyIcon::Source(kShield), 20, [this] { return Ws::success.resolve(this); }),
                new TextBlock(_texts.t("noIssues"), Ws::body, Ws::label), nullptr, QStringLiteral("host-audit-clean")));
        }
        int index = 0;
        for (const wire::AuditItem &item : ::hosts::sortedFindings(audit->result->items)) {
            const RoleColor &role = item.severity == 2 ? Ws::danger : item.severity == 1 ? Ws::warning : Ws::tertiary;
            auto *icon = new kit::AnyIcon(kit::AnyIcon::Source(item.severity == 0 ? kInfo : kWarning), 20,
                                          [this, role] { return role.resolve(this); });
            const QString explanation = ::hosts::auditExplanation(danger, item);
            rows.push_back(
                line(icon, new TextBlock(::hosts::auditTitle(danger, item), Ws::body, Ws::label, 4),
                     explanation.isEmpty() ? nullptr : new TextBlock(explanation, Ws::footnote, Ws::secondary, 8),
                     QStringLiteral("host-audit-finding-%1").arg(index++)));
        }
    }

    QPointer<ServerForm> self(this);
    std::function<void()> check;
    if (!running && !_draft->address.trimmed().isEmpty())
        check = [self] {
            if (!self) return;
            // The form's own values are audited, saved or not.
            self->_watch.checkServer(std::make_shared<vault::Host>(*self->_draft));
        };
    auto *checkRow = new ActionRow(
        running ? _texts.t("checking") : _texts.t("checkSecurity"), std::move(check),
        {.busy = running, .icon = kit::AnyIcon::Source(kShieldPlain), .key = QStringLiteral("check-security")});
    checkRow->setObjectName(QStringLiteral("check-security"));
    rows.push_back(checkRow);

    if (!isNew() && _args.host && !_args.host->address.trimmed().isEmpty()) {
        auto *sessions = new ActionRow(
            _texts.t("activeSessions"),
            [self] {
                if (!self) return;
                QWidget *context = self;
                mobile::showActiveSessionsSheet(
                    context, self->_services, self->_args.host,
                    [context = QPointer<QWidget>(context),
                     tabs = &self->_services.get<app::SessionTabs>()](app::TerminalTab *tab) {
                        if (auto *terminal = hosts::terminalOpening().get(); terminal && tab)
                            terminal->open(context, *tabs, tab);
                    });
            },
            {.icon = kit::AnyIcon::Source(kStacked), .key = QStringLiteral("host-active-sessions")});
        sessions->setObjectName(QStringLiteral("host-active-sessions"));
        rows.push_back(sessions);
    }

    auto *section = new Section(std::move(rows),
                                {.footer = audit && !running && audit->result ? _texts.t("auditNote") : QString()});
    section->setObjectName(QStringLiteral("host-security"));
    return section;
}

} // namespace mobile::forms
