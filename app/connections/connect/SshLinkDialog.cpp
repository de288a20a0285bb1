#include "app/connections/connect/SshLinkDialog.h"

#include "app/channels/MethodChannel.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/KitText.h"
#include "app/kit/KitTexts.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"
#include "terminal/CT.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace connections {

namespace {

// The link in a framed line with a server icon.
class LinkLine final : public QWidget {
public:
    explicit LinkLine(const QString &url)
    {
        setObjectName(QStringLiteral("ssh-link-url"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 8, 10, 8);
        row->setSpacing(8);
        row->addWidget(new kit::AnyIcon(kit::QvGlyph::server, 16, &kit::T::textMuted));
        auto *text = new kit::KitLabel(url, kit::T::monoFont(12.5), [] { return kit::T::text(); });
        text->setTextFormat(Qt::PlainText);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setWordWrap(true);
        row->addWidget(text, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kit::T::line(), 1));
        p.setBrush(kit::T::field());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

} // namespace

QCoro::Task<std::optional<SshLinkChoice>> askSshLink(QWidget *context, QString language, SshLink link,
                                                     std::shared_ptr<vault::Host> saved)
{
    const terminal::CT ct = terminal::CT::of(language);
    auto *content = new QWidget;
    content->setFixedWidth(420);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(kit::dialogMessage(ct.t(QStringLiteral("linkText")), 420));
    column->addWidget(new LinkLine(link.url()));
    if (saved) {
        auto *note = new kit::KitLabel(
            ct.t(QStringLiteral("linkSaved"), {{QStringLiteral("name"), saved->title(language)}}), kit::T::font(12.5),
            [] { return kit::T::textMuted(); });
        note->setObjectName(QStringLiteral("ssh-link-saved"));
        note->setTextFormat(Qt::PlainText);
        column->addWidget(note);
    }
    std::vector<QWidget *> actions;
    auto *cancel = new kit::FlatButton(kit::KitTexts::of(context).cancel, nullptr);
    cancel->setObjectName(QStringLiteral("ssh-link-cancel"));
    cancel->setOnPressed([cancel] { kit::closeDialogWith(cancel, QVariant()); });
    actions.push_back(cancel);
    const auto choice = [&](const QString &label, const QString &key, SshLinkChoice value, bool main) {
        kit::ButtonFrame *button = main ? static_cast<kit::ButtonFrame *>(new kit::PrimaryButton(label, nullptr))
                                        : new kit::FlatButton(label, nullptr);
        button->setObjectName(key);
        button->setOnPressed([button, value] { kit::closeDialogWith(button, int(value)); });
        actions.push_back(button);
    };
    if (saved) {
        choice(ct.t(QStringLiteral("linkOpenSaved")), QStringLiteral("ssh-link-connect"), SshLinkChoice::saved, true);
    } else {
        choice(ct.t(QStringLiteral("linkConnectOnce")), QStringLiteral("ssh-link-once"), SshLinkChoice::once, false);
        choice(ct.t(QStringLiteral("linkSave")), QStringLiteral("ssh-link-save"), SshLinkChoice::save, true);
    }
    auto *card = new kit::DialogCard(ct.t(QStringLiteral("linkTitle"), {{QStringLiteral("target"), link.display()}}),
                                     content, actions);
    kit::ModalOptions options;
    options.guard = false;
    const auto answer = co_await kit::openDialog(context, card, options);
    if (!answer || !answer->isValid() || answer->typeId() != QMetaType::Int) co_return std::nullopt;
    co_return SshLinkChoice(answer->toInt());
}

QCoro::Task<void> openSshLink(QWidget *context, LinkServices services, QString text)
{
    app::OpenVault &openVault = services;
    const auto link = SshLink::parse(text);
    const QString language = openVault.language();
    if (!link) {
        kit::showToast(context, terminal::CT::of(language).t(QStringLiteral("linkBad")));
        co_return;
    }
    const app::Guarded<app::OpenVault> self(openVault);
    vault::AppData &data = openVault.data();
    const auto saved = link->savedIn(
        data.hosts,
        [&data](const vault::Host &host) -> std::optional<QString> {
            const auto identity = data.effectiveIdentity(host);
            return identity ? std::optional<QString>(identity->username) : std::nullopt;
        },
        [&data](const vault::Host &host) { return data.effectivePort(host); });
    const auto choice = co_await askSshLink(context, language, *link, saved);
    if (!choice || !self) co_return;
    connectFromLink(services, *link, *choice, saved);
}

void connectFromLink(LinkServices services, const SshLink &link, SshLinkChoice choice,
                     std::shared_ptr<vault::Host> saved)
{
    vault::AppData &data = services.get<app::OpenVault>().data();
    app::Openers &openers = services;
    switch (choice) {
    case SshLinkChoice::saved:
        if (saved) openers.connect(saved);
        return;
    case SshLinkChoice::once: {
        auto host = std::make_shared<vault::Host>();
        host->address = link.host;
        host->label = link.display();
        host->ssh.port = link.port;
        openers.connect(host, link.user.isEmpty() ? std::nullopt : std::optional<QString>(link.user));
        return;
    }
    case SshLinkChoice::save: {
        const auto personal = data.personalVault();
        auto identity = std::make_shared<vault::Identity>();
        identity->username = link.user;
        identity->isVisible = false;
        if (personal) identity->vaultId = personal->id;
        auto host = std::make_shared<vault::Host>();
        host->address = link.host;
        host->label = link.host;
        host->ssh.port = link.port;
        host->ssh.identityId = identity->id;
        if (personal) host->vaultId = personal->id;
        data.add(identity);
        data.add(host);
        openers.connect(host);
        return;
    }
    }
}

// --- SshDefaultSetting ---

SshDefaultSetting::SshDefaultSetting(channels::BinaryMessenger *messenger, const QString &language, QWidget *parent)
    : QWidget(parent), _messenger(messenger)
{
    setObjectName(QStringLiteral("ssh-default-setting"));
    const terminal::CT ct = terminal::CT::of(language);
    // A settings row like its neighbours on the page: their insets, type and value colour.
    auto *end = new QWidget;
    auto *endRow = new QHBoxLayout(end);
    endRow->setContentsMargins(0, 0, 0, 0);
    endRow->setSpacing(8);
    _value = new mobile::TextBlock(QStringLiteral("Quorvane"), mobile::Ws::body, mobile::Ws::secondary, 1, 0,
                                   Qt::AlignRight);
    _value->setObjectName(QStringLiteral("ssh-default-value"));
    endRow->addWidget(_value);
    _use = new kit::FlatButton(ct.t(QStringLiteral("linkDefaultUse")), [this] { makeDefault(); });
    _use->setObjectName(QStringLiteral("ssh-default-use"));
    endRow->addWidget(_use);
    mobile::ValueRow::Options options;
    options.subtitle = ct.t(QStringLiteral("linkDefaultText"));
    options.chevron = false;
    options.trailing = end;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new mobile::ValueRow(ct.t(QStringLiteral("linkDefaultTitle")), options, this));
    refresh();
    readDefault();
}

QCoro::Task<void> SshDefaultSetting::readDefault()
{
    QPointer<SshDefaultSetting> self(this);
    std::optional<bool> value;
    try {
        const channels::MethodChannel channel(_messenger, QStringLiteral("quorvane/links"));
        const auto method = QStringLiteral("sshDefault");
        const QVariant answer = co_await channel.invokeMethod(method);
        if (answer.typeId() == QMetaType::Bool) value = answer.toBool();
    } catch (const std::exception &) {
        // A host without the method or a failed query: unknown.
    }
    if (!self) co_return;
    _isDefault = value;
    _read = true;
    refresh();
}

QCoro::Task<void> SshDefaultSetting::makeDefault()
{
    QPointer<SshDefaultSetting> self(this);
    _busy = true;
    refresh();
    try {
        const channels::MethodChannel channel(_messenger, QStringLiteral("quorvane/links"));
        const auto method = QStringLiteral("makeSshDefault");
        co_await channel.invokeMethod(method);
    } catch (const std::exception &) {
        // The desktop may have declined; the next reading tells.
    }
    if (!self) co_return;
    co_await readDefault();
    if (!self) co_return;
    _busy = false;
    refresh();
}

void SshDefaultSetting::refresh()
{
    _value->setVisible(_isDefault == true);
    _use->setVisible(_isDefault == false);
    _use->setEnabled(!_busy);
    Q_EMIT changed();
}

} // namespace connections
