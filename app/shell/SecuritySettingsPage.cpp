#include "app/shell/SecuritySettingsPage.h"

#include "app/lock/AppLockSection.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/VaultPart.h"

#include "app/account/views/PhoneLeakCheck.h"
#include "app/kit/QvGlyph.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/ServerWatch.h"
#include "app/shell/SettingsWindow.h"
#include "app/shell/views/SettingsGroupPage.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "l10n/gen/Texts.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/Section.h"

#include <QTimer>

#include <QVBoxLayout>
#include <algorithm>

namespace shell {

ServerCheckQueue &ServerCheckQueue::of(app::ServerWatch &servers)
{
    QObject &owner = servers.lifetime();
    return app::vaultPart<ServerCheckQueue>(owner, [&servers] { return new ServerCheckQueue(servers); });
}

ServerCheckQueue::ServerCheckQueue(app::ServerWatch &servers) : QObject(&servers.lifetime()), _servers(servers) { }

void ServerCheckQueue::check(const std::vector<std::shared_ptr<vault::Host>> &hosts)
{
    for (const auto &host : hosts) {
        if (!host) continue;
        const auto audit = _servers.audits().find(host->id);
        if (audit != _servers.audits().end() && audit->running) continue;
        if (std::any_of(_waiting.begin(), _waiting.end(), [&](const auto &h) { return h->id == host->id; })) continue;
        _waiting.push_back(host);
    }
    next();
    Q_EMIT changed();
}

void ServerCheckQueue::next()
{
    while (_running < kAtOnce && !_waiting.empty()) {
        std::shared_ptr<vault::Host> host = std::move(_waiting.front());
        _waiting.pop_front();
        ++_running;
        [](QPointer<ServerCheckQueue> self, app::ServerWatch *servers,
           std::shared_ptr<vault::Host> host) -> QCoro::Task<void> {
            co_await servers->checkServer(std::move(host));
            if (!self) co_return;
            --self->_running;
            self->next();
            Q_EMIT self->changed();
        }(this, &_servers, std::move(host));
    }
}

std::vector<std::shared_ptr<vault::Host>> auditCandidates(const app::OpenVault &vault)
{
    std::vector<std::shared_ptr<vault::Host>> hosts;
    for (const auto &host : vault.data().shownHosts())
        if (host && host->isSsh() && !host->address.trimmed().isEmpty()) hosts.push_back(host);
    return hosts;
}

std::pair<QString, bool> SecurityChecksSection::footerOf(SecurityServices services, const QString &language)
{
    return footerOf(services.get<app::OpenVault>(), services.get<app::ServerWatch>(), language);
}

std::pair<QString, bool> SecurityChecksSection::footerOf(const app::OpenVault &vault, app::ServerWatch &servers,
                                                         const QString &language)
{
    const l10n::SettingsTexts t(language);
    bool any = false, checking = false;
    qint64 serious = 0, review = 0;
    for (const auto &host : auditCandidates(vault)) {
        const auto audit = servers.audits().find(host->id);
        if (audit == servers.audits().end()) continue;
        any = true;
        checking = checking || audit->running;
        if (!audit->result) continue; // a failed audit counts neither way
        for (const auto &item : audit->result->items) {
            if (item.severity == 2) ++serious;
            else if (item.severity == 1) ++review;
        }
    }
    auto &queue = ServerCheckQueue::of(servers);
    if (checking || queue.busy()) return {t.checking(), false};
    if (!any) return {QString(), false};
    QStringList parts;
    if (serious > 0) parts << t.serious(serious);
    if (review > 0) parts << t.toReview(QString::number(review));
    return {parts.isEmpty() ? t.noIssues() : parts.join(QStringLiteral(", ")), serious > 0};
}

SecurityChecksSection::SecurityChecksSection(SecurityServices services, const QString &language, QWidget *parent)
    : QWidget(parent), _vault(services), _servers(services), _language(language)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    const auto later = [this] { QTimer::singleShot(0, this, &SecurityChecksSection::rebuild); };
    connect(&_servers.auditsNotifier(), &app::Notifier::changed, this, later);
    connect(&ServerCheckQueue::of(_servers), &ServerCheckQueue::changed, this, later);
}

void SecurityChecksSection::rebuild()
{
    const l10n::SettingsTexts t(_language);
    auto &queue = ServerCheckQueue::of(_servers);
    const auto candidates = auditCandidates(_vault);
    const auto [footer, danger] = footerOf(_vault, _servers, _language);
    const bool busy = queue.busy() || footer == t.checking();

    mobile::ActionRow::Options checkLook;
    checkLook.icon = kit::AnyIcon::Source(kit::QvGlyph::security);
    checkLook.busy = busy;
    checkLook.key = QStringLiteral("security-check-servers");
    std::function<void()> check;
    if (!busy && !candidates.empty())
        check = [vault = &_vault, servers = &_servers] {
            ServerCheckQueue::of(*servers).check(auditCandidates(*vault));
        };
    auto *checkRow = new mobile::ActionRow(t.checkServers(), check, checkLook);
    checkRow->setObjectName(QStringLiteral("security-check-servers"));
    std::vector<QWidget *> rows{checkRow};
    if (connectionSettings().filled()) {
        mobile::ActionRow::Options repeatedLook;
        repeatedLook.icon = kit::AnyIcon::Source(kit::QvGlyph::account);
        repeatedLook.key = QStringLiteral("security-repeated");
        auto *repeated = new mobile::ActionRow(
            t.repeatedSignIns(),
            [this] {
                if (ConnectionSettings *connections = connectionSettings().get())
                    connections->showRepeatedSignIns(this, _vault);
            },
            repeatedLook);
        repeated->setObjectName(QStringLiteral("security-repeated"));
        rows.push_back(repeated);
    }
    mobile::Section::Options options;
    options.header = t.checks();
    options.footer = footer;
    options.footerIsError = danger;
    auto *section = new mobile::Section(rows, options);
    section->setObjectName(QStringLiteral("security-checks"));

    QWidget *old = _body;
    _body = section;
    layout()->addWidget(_body);
    _body->show();
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

namespace {
kit::ExtensionPoint<SendKeysSection> sendKeysSectionPoint("shell::sendKeysSection");
} // namespace

kit::ExtensionPoint<SendKeysSection> &sendKeysSection() { return sendKeysSectionPoint; }

SecuritySettingsPage::SecuritySettingsPage(SecurityServices services, app::AppLock *lock, const QString &language,
                                           QWidget *parent)
    : QWidget(parent), _services(services), _lock(lock), _language(language)
{
    setObjectName(QStringLiteral("settings-security"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, &SecuritySettingsPage::rebuild);
    rebuild();
}

void SecuritySettingsPage::rebuild()
{
    std::vector<QWidget *> sections;
    if (_lock) sections.push_back(new app::AppLockSection(*_lock));
    sections.push_back(new SecurityChecksSection(_services, _language));
    sections.push_back(new mobile::PhoneLeakCheck(_services.get<app::OpenVault>().data(), _language));
    SendKeysSection *sendKeys = sendKeysSection().get();
    if (sendKeys && sendKeys->offered(_services)) {
        const QString id = QString::fromLatin1(kMoreId);
        auto *more = new SettingsMoreSection(id, l10n::SettingsTexts(_language).securityMoreHint(), {});
        sections.push_back(more);
        if (more->isOpen())
            if (QWidget *keys = sendKeys->make(_services, _language)) sections.push_back(keys);
    }
    auto *page = new SettingsGroupPage(l10n::SettingsTexts(_language).security(), sections, _language, this);
    if (_page) {
        layout()->replaceWidget(_page, page);
        _page->deleteLater();
    } else {
        layout()->addWidget(page);
    }
    _page = page;
}

} // namespace shell
