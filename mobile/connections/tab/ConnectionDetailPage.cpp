#include "mobile/connections/tab/ConnectionDetailPage.h"

#include "app/recordings/service/RecordingService.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/TerminalLook.h"
#include "app/sessions/service/KeptText.h"
#include "data/NavSections.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "mobile/connections/tab/ConnectionsText.h"
#include "mobile/forms/ServerForm.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/recordings/RecordingsPage.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace mobile::conntab {

namespace {

// The translucent bar with the way back.
class DetailBar final : public QWidget {
public:
    explicit DetailBar(const QString &back)
    {
        setFixedHeight(44);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 0, 8, 0);
        layout->addWidget(new SheetBackButton(back));
        layout->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QColor fill = Ws::page.resolve(this);
        fill.setAlphaF(0.82);
        p.fillRect(rect(), fill);
    }
};

QWidget *infoRow(const QString &label, const QString &value, const RoleColor &colour, std::function<void()> onTap,
                 const QString &key)
{
    ValueRow::Options options;
    auto *shown = new TextBlock(value, Ws::body, colour, 2, 0, Qt::AlignRight);
    shown->setObjectName(key + QStringLiteral("-value"));
    options.valueView = shown;
    options.chevron = bool(onTap);
    if (onTap)
        options.onTap = [onTap = std::move(onTap)] {
            Haptic::select();
            onTap();
        };
    options.key = key;
    return new ValueRow(label, options);
}

QWidget *centred(QWidget *child)
{
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->addStretch(1);
    layout->addWidget(child);
    layout->addStretch(1);
    return holder;
}

QWidget *space(int height)
{
    auto *gap = new QWidget;
    gap->setFixedHeight(height);
    return gap;
}

} // namespace

ConnectionDetailPage::ConnectionDetailPage(TabServices services, ConnectionEntry entry, QWidget *parent)
    : QWidget(parent), _services(services), _entry(std::move(entry))
{
    setObjectName(QStringLiteral("connection-detail"));
    app::OpenVault &openVault = _services;
    const QString language = openVault.language();
    const auto host = savedHostOf(openVault, _entry);

    std::vector<QWidget *> children;
    children.push_back(space(12));
    children.push_back(centred(entryPicture(openVault, _entry, 56)));
    children.push_back(space(10));
    // A quick connection's label is the address typed: it reads in the monospace face.
    auto *title = new TextBlock(_entry.label, _entry.isQuick() ? Ws::title.sized(20).monospace() : Ws::title.sized(22),
                                Ws::label, 2, 600, Qt::AlignCenter);
    title->setObjectName(QStringLiteral("detail-title"));
    auto *titleHolder = new QWidget;
    auto *titleLayout = new QVBoxLayout(titleHolder);
    titleLayout->setContentsMargins(16, 0, 16, 0);
    titleLayout->addWidget(title);
    children.push_back(titleHolder);
    children.push_back(space(2));
    auto *kind = new TextBlock(kindLabel(_entry.kind, language), Ws::subhead, Ws::secondary, 1, 0, Qt::AlignCenter);
    kind->setObjectName(QStringLiteral("detail-kind"));
    children.push_back(kind);

    std::vector<QWidget *> info;
    if (host && !host->address.isEmpty())
        info.push_back(
            infoRow(said(language, "server"), host->address, Ws::secondary, {}, QStringLiteral("detail-server")));
    info.push_back(infoRow(said(language, "started"),
                           skeletonText(language, _entry.startedAt, "yMMMd") + QLatin1Char(' ') +
                               skeletonText(language, _entry.startedAt, "Hm"),
                           Ws::secondary, {}, QStringLiteral("detail-started")));
    if (_entry.durationMs && !_entry.failed())
        info.push_back(infoRow(said(language, "duration"), app::kept::durationText(*_entry.durationMs / 1000),
                               Ws::secondary, {}, QStringLiteral("detail-duration")));
    info.push_back(infoRow(said(language, "result"), resultText(language, _entry),
                           _entry.failed() ? Ws::danger : Ws::secondary, {}, QStringLiteral("detail-result")));
    if (_entry.recorded) {
        QPointer<ConnectionDetailPage> self(this);
        info.push_back(infoRow(
            said(language, "recording"), said(language, "recordings"), Ws::secondary,
            [self] {
                if (!self) return;
                app::OpenVault &vault = self->_services;
                app::Openers &openers = self->_services;
                app::TerminalLook &look = self->_services;
                if (PhoneNavigator *navigator = PhoneNavigator::of(self))
                    recordings::pushRecordings(*navigator, ::recordings::RecordingService::of(openers.lifetime()),
                                               vault.data(), vault.language(), look);
            },
            QStringLiteral("detail-recording")));
    }
    children.push_back(space(20));
    children.push_back(new Section(info, {}));

    if (canConnect(openVault, _entry)) {
        std::vector<QWidget *> actions;
        const bool opens = _entry.kind == ConnectionKind::files || _entry.kind == ConnectionKind::tunnel;
        QPointer<ConnectionDetailPage> self(this);
        ActionRow::Options connectLook;
        connectLook.key = QStringLiteral("detail-connect");
        actions.push_back(new ActionRow(
            said(language, opens ? "open" : "connect"),
            [self] {
                if (self) reconnect(self, self->_services, self->_entry);
            },
            connectLook));
        if (_entry.isQuick() && _entry.kind != ConnectionKind::telnet) {
            ActionRow::Options saveLook;
            saveLook.key = QStringLiteral("detail-save-server");
            actions.push_back(new ActionRow(
                said(language, "saveAsServer"),
                [self] {
                    if (self) self->saveAsServer();
                },
                saveLook));
        }
        children.push_back(new Section(actions, {}));
    }
    children.push_back(space(24));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new DetailBar(appdata::NavSections::label(appdata::NavTab::connections, language)));
    layout->addWidget(new SheetList(children), 1);
}

void ConnectionDetailPage::saveAsServer()
{
    app::OpenVault &openVault = _services;
    if (const auto host = connectionHost(openVault, _entry))
        forms::showServerForm(this, _services, host, std::nullopt, true);
}

void ConnectionDetailPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Ws::page.resolve(this));
}

} // namespace mobile::conntab
