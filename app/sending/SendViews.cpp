#include "app/sending/SendViews.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/KitText.h"
#include "app/kit/KitTexts.h"
#include "app/kit/ModalHost.h"
#include "app/kit/ModelColumn.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/sending/views/SendVerify.h"
#include "data/account/UntrustedName.h"
#include "data/sending/SendHelpers.h"
#include "data/sending/SendService.h"
#include "data/sending/SendTexts.h"
#include "data/teams/TeamShared.h"
#include "data/teams/TeamTexts.h"
#include "data/vault/AppData.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace sending {

namespace {

QString fromWire(const std::string &text) { return QString::fromStdString(text); }

kit::KitLabel *sendLine(const QString &text, kit::ColourRole colour, double size = 13, const QString &key = {})
{
    auto *label = new kit::KitLabel(text, kit::T::font(size), std::move(colour));
    label->setWordWrap(true);
    label->setLineHeight(1.4);
    if (!key.isEmpty()) label->setObjectName(key);
    return label;
}

kit::KitLabel *strongLine(const QString &text, double size, const QString &key = {})
{
    QFont font = kit::T::font(size);
    font.setWeight(QFont::Medium);
    auto *label = new kit::KitLabel(text, font, &kit::T::text);
    label->setWordWrap(true);
    if (!key.isEmpty()) label->setObjectName(key);
    return label;
}

// A row of the sends lists: the title with its mark, the subtitle, the actions at the right and
// a divider under it.
QWidget *sendRow(const std::vector<QWidget *> &actions, const QString &key, const QString &title, QWidget *mark,
                 const std::optional<QString> &subtitle, kit::ColourRole subtitleColour)
{
    auto *row = new QWidget;
    row->setObjectName(key);
    auto *outer = new QVBoxLayout(row);
    outer->setContentsMargins(6, 8, 6, 0);
    outer->setSpacing(8);
    auto *line = new QHBoxLayout;
    line->setSpacing(10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(strongLine(title, 13.5), 1);
    if (mark) head->addWidget(mark);
    texts->addLayout(head);
    if (subtitle)
        texts->addWidget(sendLine(*subtitle,
                                  subtitleColour ? std::move(subtitleColour) : kit::ColourRole(&kit::T::textMuted), 12,
                                  key + QStringLiteral("-subtitle")));
    line->addLayout(texts, 1);
    for (QWidget *action : actions) line->addWidget(action, 0, Qt::AlignVCenter);
    outer->addLayout(line);
    auto *divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, kit::T::line());
    divider->setPalette(palette);
    outer->addWidget(divider);
    return row;
}

kit::KitLabel *heading(const QString &text)
{
    QFont font = kit::T::font(11);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    auto *label = new kit::KitLabel(text.toUpper(), font, &kit::T::textMuted);
    return label;
}

// The amber-wash surface behind the row the sends screens point out.
class FocusFrame final : public QWidget {
public:
    explicit FocusFrame(QWidget *row)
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
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kit::T::amberWash());
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

} // namespace

// --- the send dialog ----------------------------------------------------------------------------

SendForm::SendForm(SendService &service, vault::TransferSelection selection, QString language, QWidget *parent)
    : QWidget(parent), _service(&service), _selection(std::move(selection)), _language(std::move(language))
{
    setObjectName(QStringLiteral("send-dialog"));
    setFixedWidth(460);
    const ST st = ST::forCode(_language);
    const VT vt = VT::forCode(_language);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    _form = new QWidget;
    auto *column = new QVBoxLayout(_form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(sendLine(st.t(QStringLiteral("what"), {{"what", sendWhat(st, service.data(), _selection)}}),
                               &kit::T::textMuted, 13, QStringLiteral("send-what")));
    kit::Field::Options options;
    options.label = st.t(QStringLiteral("email"));
    options.hint = st.t(QStringLiteral("emailHint"));
    options.autofocus = true;
    auto *email = new kit::Field(options);
    email->setObjectName(QStringLiteral("send-email"));
    connect(email, &kit::Field::changed, this, [this](const QString &text) {
        _email = text;
        refresh();
    });
    connect(email, &kit::Field::submitted, this, [this](const QString &) {
        if (!_busy) send();
    });
    column->addWidget(email);
    auto *compare = new kit::FlatButton(vt.t(QStringLiteral("compare")), [this] {
        if (_busy || !_service) return;
        compareCode(this, *_service, _email.trimmed(), _language, false);
    });
    compare->setObjectName(QStringLiteral("send-compare"));
    _compare = compare;
    column->addWidget(compare, 0, Qt::AlignLeft);
    const QList<kit::Choice::Option> modes{{false, st.t(QStringLiteral("copy"))}, {true, st.t(QStringLiteral("move"))}};
    auto *mode = new kit::Choice(st.t(QStringLiteral("how")), false, modes,
                                 [this](const QVariant &value) { setMove(value.toBool()); });
    mode->setObjectName(QStringLiteral("send-mode"));
    _mode = mode;
    column->addWidget(mode);
    _moveNote = sendLine(st.t(QStringLiteral("moveNote")), &kit::T::textMuted, 12, QStringLiteral("send-move-note"));
    column->addWidget(_moveNote);
    auto *secrets = new kit::ToggleRow(
        st.t(QStringLiteral("secrets")), QString(), false, [this](bool on) { setSecrets(on); },
        QStringLiteral("send-secrets"));
    column->addWidget(secrets);
    _secretsNote = sendLine(QString(), &kit::T::textMuted, 12.5, QStringLiteral("send-secrets-note"));
    column->addWidget(_secretsNote);
    _errorLabel = sendLine(QString(), &kit::T::danger, 13, QStringLiteral("send-error"));
    column->addWidget(_errorLabel);
    stack->addWidget(_form);

    _doneView = new QWidget;
    _doneView->setObjectName(QStringLiteral("send-done"));
    auto *done = new QVBoxLayout(_doneView);
    done->setContentsMargins(0, 0, 0, 0);
    _doneText = sendLine(QString(), &kit::T::text, 13, QStringLiteral("send-done-text"));
    done->addWidget(_doneText);
    _doneView->hide();
    stack->addWidget(_doneView);

    _cancel = new kit::FlatButton(kit::KitTexts::of(_language).cancel, [this] { kit::closeDialogWith(this, false); });
    _cancel->setObjectName(QStringLiteral("send-cancel"));
    _go = new kit::PrimaryButton(st.t(QStringLiteral("go")), nullptr);
    _go->setObjectName(QStringLiteral("send-go"));
    _ok = new kit::PrimaryButton(kit::KitTexts::of(_language).done, [this] { kit::closeDialogWith(this, true); });
    _ok->setObjectName(QStringLiteral("send-done-ok"));
    _ok->hide();
    refresh();
}

void SendForm::setCard(kit::DialogCard *card) { _card = card; }

std::vector<QWidget *> SendForm::actions() const { return {_cancel, _go, _ok}; }

void SendForm::setEmail(const QString &text)
{
    if (auto *field = findChild<kit::Field *>(QStringLiteral("send-email"))) field->setText(text);
    _email = text;
    refresh();
}

void SendForm::setMove(bool move)
{
    _move = move;
    if (_mode && _mode->value().toBool() != move) _mode->setValue(move);
    refresh();
}

void SendForm::setSecrets(bool secrets)
{
    _secrets = secrets;
    if (_secretsRow && _secretsRow->toggle()->value() != secrets) _secretsRow->toggle()->setValue(secrets);
    refresh();
}

void SendForm::refresh()
{
    const ST st = ST::forCode(_language);
    _compare->setVisible(looksLikeEmail(_email));
    static_cast<kit::ButtonFrame *>(_compare)->setEnabled(!_busy);
    _moveNote->setVisible(_move);
    _secretsNote->setText(st.t(_secrets ? QStringLiteral("secretsOn") : QStringLiteral("secretsOff")));
    _secretsNote->setColour(_secrets ? kit::ColourRole(&kit::T::warning) : kit::ColourRole(&kit::T::textMuted));
    _errorLabel->setText(_error.value_or(QString()));
    _errorLabel->setVisible(_error.has_value());
    _go->setBusy(_busy);
    _go->setOnPressed(!_busy && !_email.trimmed().isEmpty() ? kit::ButtonFrame::Action([this] { send(); })
                                                            : kit::ButtonFrame::Action());
}

void SendForm::showDone()
{
    const ST st = ST::forCode(_language);
    _doneText->setText(
        st.t(QStringLiteral("doneText"), {{"email", _email.trimmed()}, {"date", st.date(_result->expiresAt)}}));
    _form->hide();
    _doneView->show();
    _cancel->hide();
    _go->hide();
    _ok->show();
    setFixedWidth(440);
    if (_card && _card->title()) _card->title()->setText(st.t(QStringLiteral("done")));
}

QCoro::Task<void> SendForm::send()
{
    if (_busy || !_service || _result) co_return;
    const ST st = ST::forCode(_language);
    if (!looksLikeEmail(_email)) {
        _error = st.t(QStringLiteral("emailBad"));
        refresh();
        co_return;
    }
    _busy = true;
    _error.reset();
    refresh();
    QPointer<SendForm> self(this);
    QPointer<SendService> service = _service;
    const QString email = _email.trimmed();
    try {
        auto creating = service->create(email, _selection, _move, _secrets);
        wire::SendCreatedInfo info = co_await std::move(creating);
        if (!self) co_return;
        if (info.keyChange && service) {
            const std::optional<QString> sendId = fromWire(info.id);
            auto resolving = resolveKeyChanged(this, *service, *info.keyChange, email, sendId, _language, false);
            const bool verified = co_await std::move(resolving);
            if (!self) co_return;
            if (!verified) {
                kit::closeDialogWith(this, false);
                co_return;
            }
        }
        _result = std::move(info);
        showDone();
    } catch (const std::exception &error) {
        if (!self) co_return;
        _error = sendErrorText(_language, error);
    }
    if (!self) co_return;
    _busy = false;
    refresh();
}

QCoro::Task<void> showSendToPerson(QWidget *context, SendService &service, vault::TransferSelection selection,
                                   QString language)
{
    const ST st = ST::forCode(language);
    auto *form = new SendForm(service, std::move(selection), language);
    auto *card = new kit::DialogCard(st.t(QStringLiteral("title")), form, form->actions());
    form->setCard(card);
    const kit::ModalOptions modal;
    auto opening = kit::openDialog(context, card, modal);
    co_await std::move(opening);
}

// --- the sends dialog ---------------------------------------------------------------------------

namespace {

// What a row of the sends list shows: a group's heading, the gap after a group, or one copy with
// whether it is the one asked for and whether its address's key is checked.
struct SendLine {
    enum Kind { heading, gap, in, out, blocked };
    Kind kind = heading;
    QString text;
    wire::IncomingSendItem incoming;
    wire::OutgoingSendItem outgoing;
    wire::BlockedSenderItem blockedSender;
    bool focused = false;
    bool verified = false;
    bool operator==(const SendLine &) const = default;
};

} // namespace

SendsList::SendsList(SendService &service, vault::AppData &data, QString language, QWidget *parent)
    : QWidget(parent), _service(&service), _data(data), _language(std::move(language))
{
    setObjectName(QStringLiteral("sends-page"));
    setFixedSize(560, 460);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const ST st = ST::forCode(_language);
    _empty = new QWidget;
    auto *column = new QVBoxLayout(_empty);
    column->addStretch(1);
    auto *icon = new kit::KitLabel(QStringLiteral("📥"), kit::T::font(28), &kit::T::textMuted);
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto *empty = strongLine(st.t(QStringLiteral("empty")), 13, QStringLiteral("sends-empty"));
    empty->setAlignment(Qt::AlignCenter);
    column->addWidget(empty);
    auto *hint = sendLine(st.t(QStringLiteral("emptyHint")), &kit::T::textMuted, 12.5);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    column->addStretch(1);
    layout->addWidget(_empty);

    _list = new QWidget;
    auto *outer = new QVBoxLayout(_list);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget;
    auto *rows = new QVBoxLayout(inner);
    rows->setContentsMargins(0, 0, 8, 0);
    rows->setSpacing(0);
    _column = new kit::ModelColumn(_rows, [this](const kit::RowsModel &model, int at) { return makeRow(model, at); });
    _column->layout()->setSpacing(4);
    rows->addWidget(_column);
    rows->addStretch(1);
    scroll->setWidget(inner);
    // The list stands on the card, as the other dialogs' lists do. Only after setWidget, which
    // turns the list's own fill on: it painted the window's colour, undimmed, across the card.
    scroll->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    outer->addWidget(scroll);
    layout->addWidget(_list);
    connect(&service, &SendService::changed, this, &SendsList::refresh);
    refresh();
}

void SendsList::refresh()
{
    if (!_service) return;
    const ST st = ST::forCode(_language);
    std::vector<kit::RowsModel::Row> rows;
    QString focusedId;
    const auto group = [&](const char *key, bool last) {
        rows.push_back({QStringLiteral("heading-") + QLatin1String(key),
                        QVariant::fromValue(SendLine{SendLine::heading, st.t(QLatin1String(key))})});
        return [&rows, key, last] {
            if (!last)
                rows.push_back(
                    {QStringLiteral("gap-") + QLatin1String(key), QVariant::fromValue(SendLine{SendLine::gap})});
        };
    };
    if (!_service->incoming().empty()) {
        const auto end = group("received", false);
        for (const auto &item : _service->incoming()) {
            SendLine line{SendLine::in};
            line.incoming = item;
            line.focused = _service->focus() == fromWire(item.id);
            line.verified = _service->verified(fromWire(item.email));
            const QString id = QStringLiteral("in-") + fromWire(item.id);
            if (line.focused) focusedId = id;
            rows.push_back({id, QVariant::fromValue(line)});
        }
        end();
    }
    if (!_service->outgoing().empty()) {
        const auto end = group("sent", false);
        for (const auto &item : _service->outgoing()) {
            SendLine line{SendLine::out};
            line.outgoing = item;
            line.focused = _service->focus() == fromWire(item.id);
            line.verified = _service->verified(fromWire(item.email));
            const QString id = QStringLiteral("out-") + fromWire(item.id);
            if (line.focused) focusedId = id;
            rows.push_back({id, QVariant::fromValue(line)});
        }
        end();
    }
    if (!_service->blocked().empty()) {
        group("blocked", true);
        for (const auto &item : _service->blocked()) {
            SendLine line{SendLine::blocked};
            line.blockedSender = item;
            rows.push_back({QStringLiteral("blocked-") + fromWire(item.id), QVariant::fromValue(line)});
        }
    }
    _rows.setRows(std::move(rows));
    const bool empty = _rows.rowCount() == 0;
    _empty->setVisible(empty);
    _list->setVisible(!empty);
    _focused = focusedId.isEmpty() ? nullptr : _column->rowWidget(focusedId);
    if (_focused && !_scrolled) {
        _scrolled = true;
        // After the first frame: the row stands 30 % down the visible list. The row is looked up
        // then, as a change meanwhile may have made it again.
        auto *scroll = _list->findChild<QScrollArea *>();
        QTimer::singleShot(0, scroll, [this, scroll, focusedId] {
            QWidget *row = _column->rowWidget(focusedId);
            if (!row) return;
            const int top = row->mapTo(scroll->widget(), QPoint(0, 0)).y();
            scroll->verticalScrollBar()->setValue(top - int(scroll->viewport()->height() * 0.3));
        });
    }
}

QWidget *SendsList::makeRow(const kit::RowsModel &rows, int at)
{
    const SendLine line = rows.value<SendLine>(at);
    QWidget *row = nullptr;
    switch (line.kind) {
    case SendLine::heading:
        return heading(line.text);
    case SendLine::gap: {
        // With the column's spacing on both sides, as the space after a group was.
        auto *gap = new QWidget;
        gap->setFixedHeight(10 - 4);
        return gap;
    }
    case SendLine::in:
        row = incomingRow(line.incoming);
        break;
    case SendLine::out:
        row = outgoingRow(line.outgoing);
        break;
    case SendLine::blocked:
        return blockedRow(line.blockedSender);
    }
    return line.focused ? new FocusFrame(row) : row;
}

QWidget *SendsList::incomingRow(const wire::IncomingSendItem &item)
{
    const ST st = ST::forCode(_language);
    const VT vt = VT::forCode(_language);
    const QString id = fromWire(item.id);
    std::vector<QWidget *> actions;
    if (item.status == "pending") {
        auto *decline = new kit::FlatButton(st.t(QStringLiteral("decline")), [this, item] { declineIncoming(item); });
        decline->setObjectName(QStringLiteral("send-decline-") + id);
        actions.push_back(decline);
        if (item.ready) {
            auto *accept = new kit::PrimaryButton(st.t(QStringLiteral("accept")),
                                                  [this, item] { acceptIncoming(item); });
            accept->setObjectName(QStringLiteral("send-accept-") + id);
            actions.push_back(accept);
        }
    }
    const QString title = st.t(QStringLiteral("offer"),
                               {{"name", senderName(item)}, {"what", st.data(int(item.serverCount))}});
    // A first copy needs no check; a sender whose key nobody checked is marked, not refused.
    QWidget *mark = nullptr;
    if (!_service->verified(fromWire(item.email))) {
        mark = new kit::KitLabel(vt.t(QStringLiteral("notVerified")), kit::T::font(11.5), &kit::T::warning);
        mark->setObjectName(QStringLiteral("send-unverified-") + id);
    }
    return sendRow(actions, QStringLiteral("send-in-") + id, title, mark, incomingStateLine(st, vt, item), {});
}

QWidget *SendsList::outgoingRow(const wire::OutgoingSendItem &item)
{
    const ST st = ST::forCode(_language);
    const VT vt = VT::forCode(_language);
    const QString id = fromWire(item.id);
    const QString email = fromWire(item.email);
    std::vector<QWidget *> actions;
    if (item.status == "pending") {
        if (item.keyChange) {
            auto *check = new kit::PrimaryButton(vt.t(QStringLiteral("check")), [this, item, email] {
                if (_service)
                    resolveKeyChanged(this, *_service, *item.keyChange, email, std::nullopt, _language, false);
            });
            check->setObjectName(QStringLiteral("send-check-") + id);
            actions.push_back(check);
        }
        auto *withdraw = new kit::FlatButton(st.t(QStringLiteral("withdraw")), [this, id] {
            act(
                [service = _service, id]() -> QCoro::Task<void> {
                    if (!service) co_return;
                    auto withdrawing = service->withdraw(id);
                    co_await std::move(withdrawing);
                },
                ST::forCode(_language).t(QStringLiteral("withdrawn")));
        });
        withdraw->setObjectName(QStringLiteral("send-withdraw-") + id);
        actions.push_back(withdraw);
    }
    QWidget *mark = nullptr;
    if (!item.held && _service->verified(fromWire(item.email))) {
        mark = verifiedMark(&kit::T::good, std::nullopt, _language);
        mark->setObjectName(QStringLiteral("send-verified-") + id);
    }
    const QString title = st.t(QStringLiteral("to"), {{"email", email}}) + QStringLiteral(": ") +
        outgoingWhat(st, item);
    const bool changed = item.keyChange && item.keyChange->changed;
    return sendRow(actions, QStringLiteral("send-out-") + id, title, mark, outgoingStateLine(st, vt, item),
                   changed ? kit::ColourRole(&kit::T::danger) : kit::ColourRole(&kit::T::textMuted));
}

QWidget *SendsList::blockedRow(const wire::BlockedSenderItem &item)
{
    const ST st = ST::forCode(_language);
    const QString email = fromWire(item.email);
    const QString id = fromWire(item.id);
    auto *unblock = new kit::FlatButton(st.t(QStringLiteral("unblock")), [this, id] {
        act([service = _service, id]() -> QCoro::Task<void> {
            if (!service) co_return;
            auto unblocking = service->unblock(id);
            co_await std::move(unblocking);
        });
    });
    unblock->setObjectName(QStringLiteral("send-unblock-") + email);
    // The blocked sender's address comes from the server: shown made safe.
    return sendRow({unblock}, QStringLiteral("send-blocked-") + email, account::untrustedText(email, 80), nullptr,
                   std::nullopt, {});
}

QCoro::Task<void> SendsList::act(std::function<QCoro::Task<void>()> action, std::optional<QString> success)
{
    QPointer<SendsList> self(this);
    QPointer<QWidget> where(window());
    try {
        auto running = action();
        co_await std::move(running);
        if (self && success) kit::showToast(where, *success);
    } catch (const std::exception &error) {
        if (self) kit::showToast(where, sendErrorText(_language, error));
    }
}

QCoro::Task<void> SendsList::declineIncoming(wire::IncomingSendItem item, std::optional<QString> choice)
{
    const ST st = ST::forCode(_language);
    QPointer<SendsList> self(this);
    if (!choice) {
        auto *menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("send-decline-menu"));
        auto *only = menu->addAction(st.t(QStringLiteral("decline")));
        only->setObjectName(QStringLiteral("send-decline-only"));
        only->setData(QStringLiteral("decline"));
        auto *block = menu->addAction(st.t(QStringLiteral("block")));
        block->setObjectName(QStringLiteral("send-decline-block"));
        block->setData(QStringLiteral("block"));
        auto picked = std::make_shared<std::optional<QString>>();
        auto *closed = new QTimer(menu);
        closed->setSingleShot(true);
        connect(menu, &QMenu::triggered, menu, [picked](QAction *action) { *picked = action->data().toString(); });
        // The choice is delivered right after the menu hides: look a turn of the loop later.
        connect(menu, &QMenu::aboutToHide, closed, [closed] { closed->start(0); });
        const QRect area = window()->rect().adjusted(400, 300, -400, -300);
        menu->popup(window()->mapToGlobal(area.isValid() ? area.topLeft() : window()->rect().center()));
        co_await qCoro(closed, &QTimer::timeout);
        if (!self) co_return;
        choice = *picked;
        menu->deleteLater();
        if (!choice) co_return;
    }
    const bool blocking = *choice == QStringLiteral("block");
    if (blocking) {
        auto asking = kit::dialogs::askYesNo(
            this, st.t(QStringLiteral("block")),
            st.t(QStringLiteral("blockText"), {{"email", account::untrustedText(fromWire(item.email), 80)}}),
            st.t(QStringLiteral("block")), kit::dialogs::Danger::yes);
        const bool yes = co_await std::move(asking);
        if (!self || !yes) co_return;
    }
    const QString id = fromWire(item.id);
    auto declining = act([service = _service, id, blocking]() -> QCoro::Task<void> {
        if (!service) co_return;
        auto running = service->decline(id, blocking);
        co_await std::move(running);
    });
    co_await std::move(declining);
}

QCoro::Task<void> SendsList::acceptIncoming(wire::IncomingSendItem item)
{
    const ST st = ST::forCode(_language);
    QPointer<SendsList> self(this);
    for (;;) {
        if (!_service) co_return;
        std::optional<QString> failure;
        bool format = false;
        std::optional<QString> code;
        try {
            auto opening = _service->open(fromWire(item.id), fromWire(item.email));
            ReceivedPackage package = co_await std::move(opening);
            if (!self || !_service) co_return;
            auto showing = showAcceptDialog(this, *_service, _data, item, std::move(package), _language);
            co_await std::move(showing);
            co_return;
        } catch (const std::exception &error) {
            failure = sendOpenErrorText(_language, error, senderName(item));
            format = isFormatError(error);
            code = sendErrorCode(error);
        }
        if (!self || !_service) co_return;
        const QString name = senderName(item);
        if (code == QStringLiteral("send_key_changed") && item.senderFingerprint) {
            auto resolving = resolveSenderChanged(this, *_service, item, name, _language, false);
            const bool trusted = co_await std::move(resolving);
            if (trusted && self) continue;
            co_return;
        }
        const QString text = format ? st.t(QStringLiteral("cannotOpen")) : *failure;
        kit::showToast(window(), text);
        co_return;
    }
}

QCoro::Task<void> showSendsPage(QWidget *context, SendService &service, vault::AppData &data, QString language,
                                std::optional<QString> focus)
{
    const ST st = ST::forCode(language);
    QPointer<SendService> owner(&service);
    service.setFocus(focus);
    service.refresh(true);
    service.refreshContacts();
    auto *list = new SendsList(service, data, language);
    auto *ok = new kit::PrimaryButton(kit::KitTexts::of(language).done, nullptr);
    ok->setObjectName(QStringLiteral("sends-done"));
    ok->setOnPressed([list = QPointer<SendsList>(list)] {
        if (list) kit::closeDialogWith(list, true);
    });
    auto *card = new kit::DialogCard(st.t(QStringLiteral("inbox")), list, {ok});
    const kit::ModalOptions modal;
    auto opening = kit::openDialog(context, card, modal);
    co_await std::move(opening);
    if (owner && owner->focus() == focus) owner->setFocus(std::nullopt);
}

// --- the accept dialog --------------------------------------------------------------------------

QCoro::Task<void> showAcceptDialog(QWidget *context, SendService &service, vault::AppData &data,
                                   wire::IncomingSendItem item, ReceivedPackage package, QString language)
{
    const ST st = ST::forCode(language);
    const int servers = package.servers();
    auto *form = new AcceptForm(service, data, std::move(item), std::move(package), language);
    auto *card = new kit::DialogCard(st.t(QStringLiteral("acceptTitle"), {{"what", st.data(servers)}}), form,
                                     form->actions());
    const kit::ModalOptions modal;
    auto showing = kit::openDialog(context, card, modal);
    co_await std::move(showing);
}

AcceptForm::AcceptForm(SendService &service, vault::AppData &data, wire::IncomingSendItem item, ReceivedPackage package,
                       QString language, QWidget *parent)
    : QWidget(parent), _service(&service), _data(data), _item(std::move(item)), _package(std::move(package)),
      _language(std::move(language))
{
    setObjectName(QStringLiteral("send-accept-dialog"));
    setFixedWidth(460);
    _vaults = _data.writableVaults();
    if (!_vaults.empty()) _vault = _vaults.front();
    const QString name = fromWire(_item.senderName);
    _name = name.isEmpty() ? fromWire(_item.email) : name;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const ST st = ST::forCode(_language);
    _cancel = new kit::FlatButton(kit::KitTexts::of(_language).cancel, [this] { kit::closeDialogWith(this, false); });
    _cancel->setObjectName(QStringLiteral("send-accept-cancel"));
    _go = new kit::PrimaryButton(st.t(QStringLiteral("accept")), [this] { accept(); });
    _go->setObjectName(QStringLiteral("send-accept-go"));
    rebuild();
}

std::vector<QWidget *> AcceptForm::actions() const { return {_cancel, _go}; }

std::optional<QString> AcceptForm::vaultId() const
{
    if (!_vault || _vault->isPersonal()) return std::nullopt;
    return _vault->id;
}

void AcceptForm::chooseVault(const QString &id)
{
    for (const auto &vault : _vaults)
        if (vault.id == id) _vault = vault;
    rebuild();
}

void AcceptForm::chooseGroup(const QString &value)
{
    _group = value;
    rebuild();
}

void AcceptForm::setName(const QString &name) { _name = name; }

void AcceptForm::rebuild()
{
    const ST st = ST::forCode(_language);
    const teams::TeamTexts tt(_language);
    QWidget *old = _body;
    _body = new QWidget;
    _column = new QVBoxLayout(_body);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(12);
    _column->addWidget(strongLine(st.t(QStringLiteral("fromName"), {{"name", senderName(_item)}}), 13,
                                  QStringLiteral("send-accept-from")));
    if (_service && !_service->verified(fromWire(_item.email)))
        _column->addWidget(sendLine(VT::forCode(_language).t(QStringLiteral("notVerified")), &kit::T::warning, 12.5,
                                    QStringLiteral("send-accept-unverified")));
    _column->addWidget(
        sendLine(st.t(_package.secrets() ? QStringLiteral("withSecrets") : QStringLiteral("withoutSecrets")),
                 &kit::T::textMuted, 12.5));
    const auto off = _package.turnedOff();
    if (!off.empty()) {
        QStringList parts;
        for (const TurnedOff what : off) parts << st.turnedOff(what);
        _column->addWidget(sendLine(st.t(QStringLiteral("offIntro")) + QLatin1Char(' ') +
                                        parts.join(QStringLiteral(", ")) + QLatin1Char('.'),
                                    &kit::T::warning, 12.5, QStringLiteral("send-accept-off")));
    }
    if (_vaults.size() >= 2) {
        QList<kit::Choice::Option> options;
        for (const auto &vault : _vaults) options.push_back({vault.id, teams::vaultLabel(tt, vault)});
        auto *choice = new kit::Choice(st.t(QStringLiteral("vault")), _vault ? _vault->id : QString(), options,
                                       [this](const QVariant &value) { chooseVault(value.toString()); });
        choice->setObjectName(QStringLiteral("send-accept-vault"));
        _column->addWidget(choice);
    }
    const std::optional<QString> destination = vaultId();
    std::vector<std::shared_ptr<vault::HostGroup>> groups;
    for (const auto &group : _data.groups)
        if (group->vaultId == destination) groups.push_back(group);
    std::sort(groups.begin(), groups.end(),
              [](const auto &a, const auto &b) { return a->label.compare(b->label, Qt::CaseInsensitive) < 0; });
    QList<kit::Choice::Option> groupOptions{{QStringLiteral("+"), st.t(QStringLiteral("newGroup"))},
                                            {QString(), st.t(QStringLiteral("noGroup"))}};
    bool offered = _group.isEmpty() || _group == QStringLiteral("+");
    for (const auto &group : groups) {
        groupOptions.push_back({group->id, group->label});
        if (group->id == _group) offered = true;
    }
    if (!offered) _group = QStringLiteral("+");
    auto *groupChoice = new kit::Choice(st.t(QStringLiteral("group")), _group, groupOptions,
                                        [this](const QVariant &value) { chooseGroup(value.toString()); });
    groupChoice->setObjectName(QStringLiteral("send-accept-group"));
    _column->addWidget(groupChoice);
    if (_group == QStringLiteral("+")) {
        kit::Field::Options options;
        options.label = st.t(QStringLiteral("groupName"));
        options.value = _name;
        auto *name = new kit::Field(options);
        name->setObjectName(QStringLiteral("send-accept-group-name"));
        connect(name, &kit::Field::changed, this, [this](const QString &text) { _name = text; });
        _column->addWidget(name);
    }
    if (_error) _column->addWidget(sendLine(*_error, &kit::T::danger, 13, QStringLiteral("send-accept-error")));
    layout()->addWidget(_body);
    _go->setBusy(_busy);
    _go->setOnPressed(_busy ? kit::ButtonFrame::Action() : [this] { accept(); });
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

QCoro::Task<void> AcceptForm::accept()
{
    if (_busy || !_service) co_return;
    _busy = true;
    rebuild();
    QPointer<AcceptForm> self(this);
    QPointer<QWidget> where(window());
    const std::optional<QString> group = _group.isEmpty() || _group == QStringLiteral("+")
        ? std::nullopt
        : std::optional<QString>(_group);
    const std::optional<QString> name = _group == QStringLiteral("+") ? std::optional<QString>(_name) : std::nullopt;
    const QString language = _language;
    try {
        auto accepting = _service->accept(fromWire(_item.id), _package, group, name, vaultId());
        co_await std::move(accepting);
        if (!self) co_return;
        kit::closeDialogWith(this, true);
        if (where) kit::showToast(where, ST::forCode(language).t(QStringLiteral("accepted")));
        co_return;
    } catch (const std::exception &error) {
        if (!self) co_return;
        _error = sendErrorText(_language, error);
    }
    _busy = false;
    rebuild();
}

// --- the waiting bar ----------------------------------------------------------------------------

SendWaitingBar::SendWaitingBar(SendService &service, QString language, std::function<void()> open, QWidget *parent)
    : QWidget(parent), _service(&service), _language(std::move(language)), _open(std::move(open))
{
    setObjectName(QStringLiteral("send-banner"));
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(10);
    row->addWidget(new kit::KitLabel(QStringLiteral("📥"), kit::T::font(16), &kit::T::warning));
    _label = sendLine(QString(), &kit::T::text, 13);
    _label->setMaximumHeight(40);
    row->addWidget(_label, 1);
    QFont bold = kit::T::font(13);
    bold.setWeight(QFont::DemiBold);
    row->addWidget(new kit::KitLabel(ST::forCode(_language).t(QStringLiteral("open")), bold, &kit::T::text));
    connect(&service, &SendService::changed, this, &SendWaitingBar::refresh);
    refresh();
}

QString SendWaitingBar::text() const
{
    if (!_service) return {};
    const ST st = ST::forCode(_language);
    const auto waiting = _service->waiting();
    if (waiting.empty()) return {};
    if (waiting.size() == 1)
        return st.t(QStringLiteral("banner"),
                    {{"name", senderName(waiting[0])}, {"what", st.data(int(waiting[0].serverCount))}});
    return st.t(QStringLiteral("bannerMany"), {{"n", QString::number(waiting.size())}});
}

void SendWaitingBar::refresh()
{
    const QString shown = text();
    _label->setText(shown);
    setVisible(!shown.isEmpty());
}

void SendWaitingBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _open) _open();
}

void SendWaitingBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), kit::T::amberWash());
}

} // namespace sending
