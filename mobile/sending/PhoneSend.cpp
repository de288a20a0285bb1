#include "mobile/sending/PhoneSend.h"

#include "app/kit/KitText.h"
#include "app/kit/KitTexts.h"
#include "app/kit/T.h"
#include "app/sending/views/SendVerify.h"
#include "data/account/UntrustedName.h"
#include "data/sending/SendHelpers.h"
#include "data/sending/SendService.h"
#include "data/sending/SendTexts.h"
#include "data/teams/TeamShared.h"
#include "data/teams/TeamTexts.h"
#include "data/vault/AppData.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/GroupHeader.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/ModelSections.h"
#include "mobile/kit/OptionsPage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace mobile::sending {

using ::sending::senderName;
using ::sending::ST;
using ::sending::VT;

namespace {

QString fromWire(const std::string &text) { return QString::fromStdString(text); }

TextBlock *phoneLine(const QString &text, const RoleColor &colour, const TextStyle &style = Ws::body, int lines = 3,
                     const QString &key = {})
{
    auto *label = new TextBlock(text, style, colour, lines);
    if (!key.isEmpty()) label->setObjectName(key);
    return label;
}

// The row the sends page points out, on the chosen colour of the palette in force.
class ChosenFrame final : public QWidget {
public:
    explicit ChosenFrame(QWidget *row)
    {
        setObjectName(QStringLiteral("send-focused"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(row);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Ws::chosen.resolve(this));
    }
};

void toast(QWidget *context, const QString &text)
{
    if (!context) return;
    ToastRequest request;
    request.text = text;
    PhoneToast::show(context, request);
}

void swapInto(QWidget *owner, QWidget *&body, QWidget *fresh)
{
    QWidget *old = body;
    body = fresh;
    owner->layout()->addWidget(fresh);
    fresh->show();
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

QVBoxLayout *flatColumn(QWidget *owner)
{
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

TextBlock *squareIcon(const QString &glyph, const RoleColor &colour)
{
    auto *icon = new TextBlock(glyph, Ws::title, colour, 1, 0, Qt::AlignCenter);
    icon->setFixedSize(30, 30);
    return icon;
}

void pushOptions(QWidget *context, std::function<void(const QVariant &)> onPick, std::vector<Option> options,
                 const QString &title, const QVariant &current, const QString &back)
{
    PhoneNavigator *navigator = PhoneNavigator::of(context);
    if (!navigator) return;
    navigator->push(new OptionsPage(
        title, current, std::move(options),
        [onPick](const QVariant &value) {
            Haptic::select();
            onPick(value);
        },
        back));
}

} // namespace

// --- the send sheet -----------------------------------------------------------------------------

SendSheet::SendSheet(SendService &service, vault::TransferSelection selection, QString language,
                     std::function<void()> close, QWidget *parent)
    : QWidget(parent), _service(&service), _selection(std::move(selection)), _language(std::move(language)),
      _close(std::move(close))
{
    setObjectName(QStringLiteral("send-sheet"));
    flatColumn(this);
    rebuild();
}

void SendSheet::setEmail(const QString &text)
{
    _email = text;
    rebuild();
}

void SendSheet::setMove(bool move)
{
    _move = move;
    rebuild();
}

void SendSheet::setSecrets(bool secrets)
{
    _secrets = secrets;
    rebuild();
}

void SendSheet::rebuild()
{
    if (!_service) return;
    const ST st = ST::forCode(_language);
    const VT vt = VT::forCode(_language);
    auto *fresh = new QWidget;
    auto *column = flatColumn(fresh);
    if (_result) {
        SheetBar::Options bar;
        bar.onDone = [this] {
            if (_close) _close();
        };
        bar.doneLabel = kit::KitTexts::of(_language).done;
        bar.doneKey = QStringLiteral("send-done-ok");
        column->addWidget(new SheetBar(st.t(QStringLiteral("done")), bar));
        auto *seal = phoneLine(QStringLiteral("✔"), Ws::accent, Ws::title, 1);
        auto *text = phoneLine(QString(), Ws::label, Ws::body, 6, QStringLiteral("send-done-text"));
        text->setText(
            st.t(QStringLiteral("doneText"), {{"email", _email.trimmed()}, {"date", st.date(_result->expiresAt)}}));
        auto *section = new Section({seal, text}, Section::Options{});
        section->setObjectName(QStringLiteral("send-done"));
        column->addWidget(section);
        column->addStretch(1);
        swapInto(this, _body, fresh);
        return;
    }
    SheetBar::Options bar;
    bar.onCancel = [this] {
        if (_close) _close();
    };
    bar.cancelLabel = kit::KitTexts::of(_language).cancel;
    if (!_busy && !_email.trimmed().isEmpty()) bar.onDone = [this] { send(); };
    bar.doneLabel = st.t(QStringLiteral("go"));
    bar.doneKey = QStringLiteral("send-go");
    column->addWidget(new SheetBar(st.t(QStringLiteral("title")), bar));

    FieldRow::Options field;
    field.placeholder = st.t(QStringLiteral("emailHint"));
    field.keyboard = FieldRow::Keyboard::email;
    field.autofocus = true;
    field.key = QStringLiteral("send-email");
    field.onSubmitted = [this](const QString &) {
        if (!_busy) send();
    };
    auto *email = new FieldRow(
        st.t(QStringLiteral("email")), _email,
        [this](const QString &text) {
            const bool looked = ::sending::looksLikeEmail(_email);
            const bool filled = !_email.trimmed().isEmpty();
            _email = text;
            // Rebuilt only when what shows changes, so the field keeps the keyboard while typing.
            if (looked != ::sending::looksLikeEmail(_email) || filled != !_email.trimmed().isEmpty()) rebuild();
        },
        field);
    std::vector<QWidget *> first{email};
    if (::sending::looksLikeEmail(_email)) {
        ActionRow::Options compare;
        compare.key = QStringLiteral("send-compare");
        first.push_back(new ActionRow(vt.t(QStringLiteral("compare")),
                                      _busy ? std::function<void()>() : [this] {
                                          if (_service)
                                              ::sending::compareCode(this, *_service, _email.trimmed(), _language, true);
                                      },
                                      compare));
    }
    Section::Options head;
    head.header = st.t(QStringLiteral("what"), {{"what", ::sending::sendWhat(st, _service->data(), _selection)}});
    column->addWidget(new Section(first, head));

    ValueRow::Options how;
    how.key = QStringLiteral("send-mode");
    how.value = st.t(_move ? QStringLiteral("move") : QStringLiteral("copy"));
    how.onTap = [this, st] {
        pushOptions(
            this, [this](const QVariant &value) { setMove(value.toBool()); },
            {{false, st.t(QStringLiteral("copy")), nullptr, QStringLiteral("send-mode-copy")},
             {true, st.t(QStringLiteral("move")), nullptr, QStringLiteral("send-mode-move")}},
            st.t(QStringLiteral("how")), _move, kit::KitTexts::of(_language).back);
    };
    Section::Options second;
    if (_move) second.footer = st.t(QStringLiteral("moveNote"));
    column->addWidget(new Section({new ValueRow(st.t(QStringLiteral("how")), how)}, second));

    auto *toggle = new HapticSwitch(
        _secrets, [this](bool on) { setSecrets(on); }, Ws::switchOn.on(Ws::isDark(this)),
        QStringLiteral("send-secrets"));
    ValueRow::Options secrets;
    secrets.trailing = toggle;
    secrets.chevron = false;
    secrets.onTap = [this] {
        Haptic::select();
        setSecrets(!_secrets);
    };
    Section::Options third;
    third.footer = st.t(_secrets ? QStringLiteral("secretsOn") : QStringLiteral("secretsOff"));
    third.footerIsError = _secrets;
    column->addWidget(new Section({new ValueRow(st.t(QStringLiteral("secrets")), secrets)}, third));
    if (_error) column->addWidget(phoneLine(*_error, Ws::danger, Ws::footnote, 3, QStringLiteral("send-error")));
    column->addStretch(1);
    swapInto(this, _body, fresh);
}

QCoro::Task<void> SendSheet::send()
{
    if (_busy || !_service || _result) co_return;
    const ST st = ST::forCode(_language);
    if (!::sending::looksLikeEmail(_email)) {
        _error = st.t(QStringLiteral("emailBad"));
        rebuild();
        co_return;
    }
    _busy = true;
    _error.reset();
    rebuild();
    QPointer<SendSheet> self(this);
    QPointer<SendService> service = _service;
    const QString email = _email.trimmed();
    try {
        auto creating = service->create(email, _selection, _move, _secrets);
        wire::SendCreatedInfo info = co_await std::move(creating);
        if (!self) co_return;
        if (info.keyChange && service) {
            const std::optional<QString> sendId = fromWire(info.id);
            auto resolving = ::sending::resolveKeyChanged(this, *service, *info.keyChange, email, sendId, _language,
                                                          true);
            const bool verified = co_await std::move(resolving);
            if (!self) co_return;
            if (!verified) {
                if (_close) _close();
                co_return;
            }
        }
        Haptic::success();
        _result = std::move(info);
    } catch (const std::exception &error) {
        if (!self) co_return;
        _error = ::sending::sendErrorText(_language, error);
    }
    if (!self) co_return;
    _busy = false;
    rebuild();
}

QCoro::Task<void> showSendToPersonPhone(QWidget *context, SendService &service, vault::TransferSelection selection,
                                        QString language)
{
    auto sheetRef = std::make_shared<QPointer<FittedSheet>>();
    auto *page = new SendSheet(service, std::move(selection), language, [sheetRef] {
        if (*sheetRef) (*sheetRef)->close();
    });
    FittedSheet *sheet = FittedSheet::open(context, page);
    if (!sheet) co_return;
    *sheetRef = sheet;
    co_await qCoro(sheet, &FittedSheet::finished);
}

// --- the sends page -----------------------------------------------------------------------------

namespace {

// What a row of the sends page shows: one copy or blocked sender, whether it is the one asked
// for, and whether its address's key is checked.
struct PhoneSendLine {
    enum Kind { in, out, blocked };
    Kind kind = in;
    wire::IncomingSendItem incoming;
    wire::OutgoingSendItem outgoing;
    wire::BlockedSenderItem blockedSender;
    bool focused = false;
    bool verified = false;
    bool operator==(const PhoneSendLine &) const = default;
};

} // namespace

SendsPhonePage::SendsPhonePage(SendService &service, vault::AppData &data, QString language, QWidget *parent)
    : QWidget(parent), _service(&service), _data(data), _language(std::move(language))
{
    setObjectName(QStringLiteral("sends-page"));
    const ST st = ST::forCode(_language);
    _empty = new EmptyView(kit::QvGlyph::download, st.t(QStringLiteral("empty")), st.t(QStringLiteral("emptyHint")));
    _empty->setObjectName(QStringLiteral("sends-empty"));
    // Each copy keeps its row while others arrive, change or go: a row under the finger stays,
    // and the page keeps the place it is scrolled to.
    _lists = new ModelSections([this](const kit::RowsModel &rows, int at) -> QWidget * {
        const PhoneSendLine line = rows.value<PhoneSendLine>(at);
        switch (line.kind) {
        case PhoneSendLine::in:
            return line.focused ? new ChosenFrame(incomingTile(line.incoming)) : incomingTile(line.incoming);
        case PhoneSendLine::out:
            return line.focused ? new ChosenFrame(outgoingTile(line.outgoing)) : outgoingTile(line.outgoing);
        case PhoneSendLine::blocked:
            break;
        }
        return blockedTile(line.blockedSender);
    });
    _space = new QWidget;
    _space->setFixedHeight(32);
    LargePage::Options page;
    page.back = kit::KitTexts::of(_language).back;
    auto *large = new LargePage(st.t(QStringLiteral("inbox")), {_empty, _lists, _space}, page);
    flatColumn(this)->addWidget(large);
    connect(&service, &SendService::changed, this, &SendsPhonePage::refresh);
    refresh();
}

void SendsPhonePage::refresh()
{
    if (!_service) return;
    const ST st = ST::forCode(_language);
    std::vector<ModelSections::Part> parts;
    const auto part = [&](const char *key) -> ModelSections::Part & {
        ModelSections::Part &made = parts.emplace_back();
        made.id = QLatin1String(key);
        made.header = st.t(QLatin1String(key));
        return made;
    };
    if (!_service->incoming().empty()) {
        ModelSections::Part &received = part("received");
        for (const auto &item : _service->incoming()) {
            PhoneSendLine line{PhoneSendLine::in};
            line.incoming = item;
            line.focused = _service->focus() == fromWire(item.id);
            line.verified = _service->verified(fromWire(item.email));
            received.rows.push_back({QStringLiteral("in-") + fromWire(item.id), QVariant::fromValue(line)});
        }
    }
    if (!_service->outgoing().empty()) {
        ModelSections::Part &sent = part("sent");
        for (const auto &item : _service->outgoing()) {
            PhoneSendLine line{PhoneSendLine::out};
            line.outgoing = item;
            line.focused = _service->focus() == fromWire(item.id);
            line.verified = _service->verified(fromWire(item.email));
            sent.rows.push_back({QStringLiteral("out-") + fromWire(item.id), QVariant::fromValue(line)});
        }
    }
    if (!_service->blocked().empty()) {
        ModelSections::Part &blocked = part("blocked");
        for (const auto &item : _service->blocked()) {
            PhoneSendLine line{PhoneSendLine::blocked};
            line.blockedSender = item;
            blocked.rows.push_back({QStringLiteral("blocked-") + fromWire(item.id), QVariant::fromValue(line)});
        }
    }
    const bool empty = parts.empty();
    _lists->setSections(std::move(parts));
    _empty->setVisible(empty);
    _lists->setVisible(!empty);
    _space->setVisible(!empty);
}

QWidget *SendsPhonePage::incomingTile(const wire::IncomingSendItem &item)
{
    const ST st = ST::forCode(_language);
    const VT vt = VT::forCode(_language);
    const bool pending = item.status == "pending";
    const QString name = senderName(item);
    QString subtitle = ::sending::incomingStateLine(st, vt, item);
    Tile::Parts parts;
    parts.leading = squareIcon(QStringLiteral("📥"), pending ? Ws::accent : Ws::secondary);
    parts.leadingSize = 30;
    parts.title = phoneLine(st.t(QStringLiteral("offer"), {{"name", name}, {"what", st.data(int(item.serverCount))}}),
                            Ws::label);
    if (!_service->verified(fromWire(item.email)))
        subtitle = vt.t(QStringLiteral("notVerified")) + QStringLiteral(" · ") + subtitle;
    parts.subtitle = phoneLine(subtitle, Ws::secondary, Ws::footnote);
    if (pending) {
        parts.trailing = phoneLine(QStringLiteral("›"), Ws::tertiary, Ws::title, 1);
        parts.onTap = [this, item] { incomingActions(item); };
    }
    parts.key = QStringLiteral("send-in-") + fromWire(item.id);
    auto *tile = new Tile(parts);
    return tile;
}

QWidget *SendsPhonePage::outgoingTile(const wire::OutgoingSendItem &item)
{
    const ST st = ST::forCode(_language);
    const VT vt = VT::forCode(_language);
    const QString id = fromWire(item.id);
    const QString email = fromWire(item.email);
    const QString what = ::sending::outgoingWhat(st, item);
    const QString state = ::sending::outgoingStateLine(st, vt, item);
    const bool changed = item.keyChange && item.keyChange->changed;
    Tile::Parts parts;
    parts.leading = squareIcon(QStringLiteral("✈"), Ws::secondary);
    parts.leadingSize = 30;
    parts.title = phoneLine(st.t(QStringLiteral("to"), {{"email", email}}), Ws::label, Ws::body, 1);
    if (!item.held && _service->verified(email)) {
        QWidget *mark = ::sending::verifiedMark([] { return kit::T::good(); }, std::nullopt, _language);
        mark->setObjectName(QStringLiteral("send-verified-") + id);
        parts.additionalInfo = mark;
    }
    parts.subtitle = phoneLine(what + QStringLiteral(". ") + state, changed ? Ws::danger : Ws::secondary, Ws::footnote);
    parts.key = QStringLiteral("send-out-") + id;
    if (item.keyChange) {
        auto check = [this, item, email] {
            if (_service)
                ::sending::resolveKeyChanged(this, *_service, *item.keyChange, email, std::nullopt, _language, true);
        };
        parts.trailing = new BarText(vt.t(QStringLiteral("check")), check, false, QStringLiteral("send-check-") + id);
        parts.onTap = check;
    } else if (item.status == "pending") {
        parts.trailing = new BarText(
            st.t(QStringLiteral("withdraw")),
            [this, id] {
                act(
                    [service = _service, id]() -> QCoro::Task<void> {
                        if (!service) co_return;
                        auto withdrawing = service->withdraw(id);
                        co_await std::move(withdrawing);
                    },
                    ST::forCode(_language).t(QStringLiteral("withdrawn")));
            },
            false, QStringLiteral("send-withdraw-") + id);
    }
    return new Tile(parts);
}

QWidget *SendsPhonePage::blockedTile(const wire::BlockedSenderItem &item)
{
    const ST st = ST::forCode(_language);
    const QString email = fromWire(item.email);
    const QString id = fromWire(item.id);
    Tile::Parts parts;
    // The blocked sender's address comes from the server: shown made safe.
    parts.title = phoneLine(account::untrustedText(email, 80), Ws::label, Ws::body, 1);
    parts.trailing = new BarText(
        st.t(QStringLiteral("unblock")),
        [this, id] {
            act([service = _service, id]() -> QCoro::Task<void> {
                if (!service) co_return;
                auto unblocking = service->unblock(id);
                co_await std::move(unblocking);
            });
        },
        false, QStringLiteral("send-unblock-") + email);
    parts.key = QStringLiteral("send-blocked-") + email;
    return new Tile(parts);
}

QCoro::Task<void> SendsPhonePage::act(std::function<QCoro::Task<void>()> action, std::optional<QString> success)
{
    QPointer<SendsPhonePage> self(this);
    try {
        auto running = action();
        co_await std::move(running);
        if (self && success) toast(this, *success);
    } catch (const std::exception &error) {
        if (self) toast(this, ::sending::sendErrorText(_language, error));
    }
}

QCoro::Task<void> SendsPhonePage::incomingActions(wire::IncomingSendItem item)
{
    const ST st = ST::forCode(_language);
    const VT vt = VT::forCode(_language);
    QPointer<SendsPhonePage> self(this);
    const QString name = senderName(item);
    for (;;) {
        std::vector<SheetAction> actions;
        if (item.ready) {
            SheetAction accept;
            accept.label = st.t(QStringLiteral("accept"));
            accept.value = QStringLiteral("accept");
            accept.bold = true;
            accept.key = QStringLiteral("send-accept");
            actions.push_back(accept);
        }
        SheetAction decline;
        decline.label = st.t(QStringLiteral("decline"));
        decline.value = QStringLiteral("decline");
        decline.key = QStringLiteral("send-decline");
        actions.push_back(decline);
        SheetAction block;
        block.label = st.t(QStringLiteral("block"));
        block.value = QStringLiteral("block");
        block.danger = true;
        block.key = QStringLiteral("send-block");
        actions.push_back(block);
        const QString message = item.ready ? QString()
            : item.heldIn                  ? vt.t(QStringLiteral("heldIn"), {{"name", name}})
                                           : st.t(QStringLiteral("notReady"), {{"name", name}});
        const QString title = st.t(QStringLiteral("offer"), {{"name", name}, {"what", st.data(int(item.serverCount))}});
        auto choosing = PhoneDialogs::chooseAction(this, actions, title, message);
        const QVariant chosen = co_await std::move(choosing);
        if (!self || !_service || !chosen.isValid()) co_return;
        const QString choice = chosen.toString();
        const QString id = fromWire(item.id);
        if (choice == QStringLiteral("decline")) {
            auto declining = act([service = _service, id]() -> QCoro::Task<void> {
                if (!service) co_return;
                auto running = service->decline(id, false);
                co_await std::move(running);
            });
            co_await std::move(declining);
            co_return;
        }
        if (choice == QStringLiteral("block")) {
            auto asking = PhoneDialogs::confirmRemove(
                this, st.t(QStringLiteral("block")),
                st.t(QStringLiteral("blockText"), {{"email", account::untrustedText(fromWire(item.email), 80)}}));
            const bool yes = co_await std::move(asking);
            if (!self || !yes) co_return;
            auto declining = act([service = _service, id]() -> QCoro::Task<void> {
                if (!service) co_return;
                auto running = service->decline(id, true);
                co_await std::move(running);
            });
            co_await std::move(declining);
            co_return;
        }
        std::optional<QString> failure;
        bool format = false;
        std::optional<QString> code;
        try {
            auto opening = _service->open(id, fromWire(item.email));
            ReceivedPackage package = co_await std::move(opening);
            if (!self || !_service) co_return;
            if (PhoneNavigator *navigator = PhoneNavigator::of(this))
                navigator->push(new AcceptPage(*_service, _data, item, std::move(package), _language));
            co_return;
        } catch (const std::exception &error) {
            failure = ::sending::sendOpenErrorText(_language, error, senderName(item));
            format = ::sending::isFormatError(error);
            code = ::sending::sendErrorCode(error);
        }
        if (!self || !_service) co_return;
        if (code == QStringLiteral("send_key_changed") && item.senderFingerprint) {
            auto resolving = ::sending::resolveSenderChanged(this, *_service, item, name, _language, true);
            const bool trusted = co_await std::move(resolving);
            if (trusted && self) continue;
            co_return;
        }
        toast(this, format ? st.t(QStringLiteral("cannotOpen")) : *failure);
        co_return;
    }
}

void openSendsPhone(QWidget *context, SendService &service, vault::AppData &data, QString language,
                    std::optional<QString> focus)
{
    auto *navigator = qobject_cast<PhoneNavigator *>(context);
    if (!navigator) navigator = PhoneNavigator::of(context);
    if (!navigator) return;
    service.setFocus(focus);
    service.refresh(true);
    service.refreshContacts();
    auto *page = new SendsPhonePage(service, data, language);
    QPointer<SendService> owner(&service);
    QObject::connect(page, &QObject::destroyed, &service, [owner, focus] {
        if (owner && owner->focus() == focus) owner->setFocus(std::nullopt);
    });
    navigator->push(page);
}

// --- the accept page ----------------------------------------------------------------------------

AcceptPage::AcceptPage(SendService &service, vault::AppData &data, wire::IncomingSendItem item, ReceivedPackage package,
                       QString language, QWidget *parent)
    : QWidget(parent), _service(&service), _data(data), _item(std::move(item)), _package(std::move(package)),
      _language(std::move(language))
{
    setObjectName(QStringLiteral("send-accept-page"));
    flatColumn(this);
    _vaults = _data.writableVaults();
    if (!_vaults.empty()) _vault = _vaults.front();
    _name = ::sending::senderLabel(_item);
    rebuild();
}

std::optional<QString> AcceptPage::vaultId() const
{
    if (!_vault || _vault->isPersonal()) return std::nullopt;
    return _vault->id;
}

void AcceptPage::chooseVault(const QString &id)
{
    for (const auto &vault : _vaults)
        if (vault.id == id) _vault = vault;
    rebuild();
}

void AcceptPage::chooseGroup(const QString &value)
{
    _group = value;
    rebuild();
}

void AcceptPage::rebuild()
{
    const ST st = ST::forCode(_language);
    const teams::TeamTexts tt(_language);
    const std::optional<QString> destination = vaultId();
    std::vector<std::shared_ptr<vault::HostGroup>> groups;
    for (const auto &group : _data.groups)
        if (group->vaultId == destination) groups.push_back(group);
    std::sort(groups.begin(), groups.end(),
              [](const auto &a, const auto &b) { return a->label.compare(b->label, Qt::CaseInsensitive) < 0; });
    bool offered = _group.isEmpty() || _group == QStringLiteral("+");
    for (const auto &group : groups)
        if (group->id == _group) offered = true;
    if (!offered) _group = QStringLiteral("+");

    std::vector<QWidget *> rows;
    const QString back = st.t(QStringLiteral("inbox"));
    if (_vaults.size() >= 2) {
        ValueRow::Options vaultRow;
        vaultRow.key = QStringLiteral("send-accept-vault");
        vaultRow.value = _vault ? teams::vaultLabel(tt, *_vault) : QString();
        vaultRow.onTap = [this, st, tt, back] {
            std::vector<Option> options;
            for (const auto &vault : _vaults) options.push_back({vault.id, teams::vaultLabel(tt, vault)});
            pushOptions(
                this, [this](const QVariant &value) { chooseVault(value.toString()); }, options,
                st.t(QStringLiteral("vault")), _vault ? _vault->id : QString(), back);
        };
        rows.push_back(new ValueRow(st.t(QStringLiteral("vault")), vaultRow));
    }
    ValueRow::Options groupRow;
    groupRow.key = QStringLiteral("send-accept-group");
    if (_group == QStringLiteral("+")) groupRow.value = st.t(QStringLiteral("newGroup"));
    else if (_group.isEmpty()) groupRow.value = st.t(QStringLiteral("noGroup"));
    else groupRow.value = _data.group(_group) ? _data.group(_group)->label : QString();
    groupRow.onTap = [this, st, groups, back] {
        std::vector<Option> options{
            {QStringLiteral("+"), st.t(QStringLiteral("newGroup")), nullptr, QStringLiteral("send-group-new")},
            {QString(), st.t(QStringLiteral("noGroup")), nullptr, QStringLiteral("send-group-none")}};
        for (const auto &group : groups) options.push_back({group->id, group->label});
        pushOptions(
            this, [this](const QVariant &value) { chooseGroup(value.toString()); }, options,
            st.t(QStringLiteral("group")), _group, back);
    };
    rows.push_back(new ValueRow(st.t(QStringLiteral("group")), groupRow));
    if (_group == QStringLiteral("+")) {
        FieldRow::Options field;
        field.key = QStringLiteral("send-accept-group-name");
        rows.push_back(new FieldRow(
            st.t(QStringLiteral("groupName")), _name, [this](const QString &text) { _name = text; }, field));
    }
    Section::Options options;
    options.header = st.t(QStringLiteral("fromName"), {{"name", senderName(_item)}});
    if (_service && !_service->verified(fromWire(_item.email)))
        options.header += QStringLiteral(" · ") + VT::forCode(_language).t(QStringLiteral("notVerified"));
    QString footer = st.t(_package.secrets() ? QStringLiteral("withSecrets") : QStringLiteral("withoutSecrets"));
    const auto off = _package.turnedOff();
    if (!off.empty()) {
        QStringList parts;
        for (const auto what : off) parts << st.turnedOff(what);
        footer += QLatin1Char(' ') + st.t(QStringLiteral("offIntro")) + QLatin1Char(' ') +
            parts.join(QStringLiteral(", ")) + QLatin1Char('.');
    }
    options.footer = footer;
    std::vector<QWidget *> sections{new Section(rows, options)};
    if (_error)
        sections.push_back(phoneLine(*_error, Ws::danger, Ws::footnote, 3, QStringLiteral("send-accept-error")));

    LargePage::Options page;
    page.back = back;
    if (_busy) {
        page.trailing = phoneLine(QStringLiteral("…"), Ws::secondary, Ws::body, 1);
    } else {
        page.trailing = new BarText(
            st.t(QStringLiteral("accept")), [this] { accept(); }, true, QStringLiteral("send-accept-go"));
    }
    auto *large = new LargePage(st.t(QStringLiteral("acceptTitle"), {{"what", st.data(_package.servers())}}), sections,
                                page);
    auto *fresh = new QWidget;
    flatColumn(fresh)->addWidget(large);
    swapInto(this, _body, fresh);
}

QCoro::Task<void> AcceptPage::accept()
{
    if (_busy || !_service) co_return;
    _busy = true;
    _error.reset();
    rebuild();
    QPointer<AcceptPage> self(this);
    const std::optional<QString> group = _group.isEmpty() || _group == QStringLiteral("+")
        ? std::nullopt
        : std::optional<QString>(_group);
    const std::optional<QString> name = _group == QStringLiteral("+") ? std::optional<QString>(_name) : std::nullopt;
    try {
        auto accepting = _service->accept(fromWire(_item.id), _package, group, name, vaultId());
        co_await std::move(accepting);
        Haptic::success();
        if (!self) co_return;
        PhoneNavigator *navigator = PhoneNavigator::of(this);
        QWidget *where = navigator ? static_cast<QWidget *>(navigator) : window();
        toast(where, ST::forCode(_language).t(QStringLiteral("accepted")));
        if (navigator) navigator->pop();
        co_return;
    } catch (const std::exception &error) {
        if (!self) co_return;
        _error = ::sending::sendErrorText(_language, error);
    }
    _busy = false;
    rebuild();
}

// --- the waiting row ----------------------------------------------------------------------------

SendWaitingRow::SendWaitingRow(SendService &service, QString language, std::function<void()> open, QWidget *parent)
    : QWidget(parent), _service(&service), _language(std::move(language)), _open(std::move(open))
{
    flatColumn(this);
    connect(&service, &SendService::changed, this, &SendWaitingRow::rebuild);
    rebuild();
}

void SendWaitingRow::rebuild()
{
    auto *fresh = new QWidget;
    auto *column = flatColumn(fresh);
    const auto waiting = _service ? _service->waiting() : std::vector<wire::IncomingSendItem>();
    if (!waiting.empty()) {
        const ST st = ST::forCode(_language);
        const QString text = waiting.size() == 1
            ? st.t(QStringLiteral("banner"),
                   {{"name", senderName(waiting[0])}, {"what", st.data(int(waiting[0].serverCount))}})
            : st.t(QStringLiteral("bannerMany"), {{"n", QString::number(waiting.size())}});
        Tile::Parts parts;
        parts.leading = squareIcon(QStringLiteral("📥"), Ws::accent);
        parts.leadingSize = 30;
        auto *label = phoneLine(text, Ws::label, Ws::body, 2);
        parts.title = label;
        parts.trailing = phoneLine(QStringLiteral("›"), Ws::tertiary, Ws::title, 1);
        parts.onTap = [this] {
            if (_open) _open();
        };
        parts.key = QStringLiteral("send-banner");
        column->addWidget(new Section({new Tile(parts)}, Section::Options{}));
    }
    setVisible(!waiting.empty());
    swapInto(this, _body, fresh);
}

} // namespace mobile::sending
