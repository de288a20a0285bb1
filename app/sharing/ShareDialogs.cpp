#include "app/sharing/ShareDialogs.h"

#include "app/enrolment/service/SecretClipboard.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/IconFont.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/sharing/ShareViews.h"
#include "app/sharing/service/ShareState.h"
#include "app/sharing/service/ShareText.h"
#include "app/sharing/views/GuestRows.h"
#include "app/sharing/views/ShareQuestions.h"
#include "data/sharing/GuestShare.h"
#include "data/sharing/ShareHost.h"
#include "terminal/session/TerminalSession.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace sharing {
namespace {

using kit::T;

constexpr char32_t kLockIcon = 0xe897;
constexpr char32_t kCopyIcon = 0xe14d;
constexpr char32_t kRefreshIcon = 0xe5d5;
constexpr int kManagerWidth = 520;
constexpr int kKnockWidth = 420;

// A framed field of selectable text (the code, the link).
class Framed final : public QWidget {
public:
    Framed(const QString &text, QFont font, kit::ColourRole colour, const QString &key)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 10, 6);
        _label = new kit::KitLabel(text, font, std::move(colour));
        _label->setObjectName(key);
        _label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(_label, 1);
    }
    kit::KitLabel *label() const { return _label; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(T::line(), 1));
        p.setBrush(T::field());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

private:
    kit::KitLabel *_label;
};

kit::FlatButton *button(const QString &label, const QString &key, std::function<void()> action,
                        kit::ColourRole foreground = {}, std::optional<char32_t> icon = std::nullopt)
{
    kit::FlatButton::Options options;
    options.height = 28;
    if (foreground) options.foreground = std::move(foreground);
    if (icon) options.icon = kit::AnyIcon::Source(*icon);
    auto *b = new kit::FlatButton(label, std::move(action), options);
    if (!key.isEmpty()) b->setObjectName(key);
    return b;
}

QWidget *encryptedMark(const ShareText &t)
{
    auto *w = new QWidget;
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new kit::AnyIcon(kit::AnyIcon::Source(kLockIcon), 13, &T::good));
    row->addWidget(new kit::ElidedText(t.t(QStringLiteral("encrypted")), T::font(12, 500), &T::good));
    return w;
}

void snack(QWidget *where, const QString &text, int ms)
{
    if (!where) return;
    kit::ToastOptions options;
    options.life = std::chrono::milliseconds(ms);
    kit::showToast(where, text, options);
}

QCoro::Task<void> copyAndTell(QPointer<QWidget> where, QString text, QString told)
{
    co_await enrolment::SecretClipboard::copySecret(text);
    if (where) snack(where, told, 2000);
}

// A row of controls as one widget, so that a rebuild removes it whole.
QWidget *inWidget(QLayout *layout)
{
    auto *w = new QWidget;
    layout->setContentsMargins(0, 0, 0, 0);
    w->setLayout(layout);
    return w;
}

QWidget *switchLine(const QString &key, bool value, std::function<void(bool)> changed, const QString &title,
                    const QString &hint)
{
    auto *w = new QWidget;
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);
    auto *sw = new kit::Switch(value, std::move(changed));
    sw->setObjectName(key);
    row->addWidget(sw, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new kit::ElidedText(title, T::font(13), &T::text));
    auto *h = new kit::KitLabel(hint, T::font(12), &T::textMuted);
    h->setWordWrap(true);
    texts->addWidget(h);
    row->addLayout(texts, 1);
    return w;
}

} // namespace

ShareDot::ShareDot(kit::ColourRole colour, QWidget *parent) : QWidget(parent), _colour(std::move(colour))
{
    setFixedSize(8, 8);
}

void ShareDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_colour());
    p.drawEllipse(rect());
}

// --- ShareManager ---

ShareManager::ShareManager(std::shared_ptr<ShareHost> host, QString language, QWidget *parent)
    : QWidget(parent), _host(std::move(host)), _language(std::move(language))
{
    setObjectName(QStringLiteral("share-manager"));
    setFixedWidth(kManagerWidth);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(8);
    // Each guest keeps its row as guests knock, join, ask and leave: a Let in or Give control under
    // the pointer stays. The rest of the dialog is made again only when what it shows changes.
    _guests = new GuestRows([this](const wire::ShareGuest &guest) { return guestRow(guest); }, 8, this);
    _guestRows = _guests->column();
    connect(_host.get(), &ShareHost::changed, this, &ShareManager::refresh);
    refresh();
}

void ShareManager::refresh()
{
    if (_guests->follow(*_host)) rebuildFrame();
}

void ShareManager::rebuildFrame()
{
    // The guests' rows stay, shown (a focused button in them keeps the focus): out of the old
    // frame before it goes.
    _column->removeWidget(_guestRows);
    while (QLayoutItem *item = _column->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const ShareText t(_language);
    ShareHost &h = *_host;
    _column->addWidget(encryptedMark(t), 0, Qt::AlignLeft);
    if (!h.live()) {
        _guestRows->hide();
        auto *ended = new kit::KitLabel(t.ended(h.stopReason().value_or(QStringLiteral("stopped"))), T::font(13),
                                        &T::text);
        ended->setObjectName(QStringLiteral("share-ended"));
        ended->setWordWrap(true);
        _column->addWidget(ended);
        return;
    }
    auto *intro = new kit::KitLabel(t.t(QStringLiteral("shareIntro")), T::font(13), &T::textMuted);
    intro->setWordWrap(true);
    _column->addWidget(intro);
    QPointer<ShareManager> self(this);
    std::weak_ptr<ShareHost> weak = _host;
    if (!h.code().isEmpty()) {
        _column->addWidget(new kit::FormLabel(t.t(QStringLiteral("code"))));
        auto *line = new QHBoxLayout;
        QFont mono(QStringLiteral("Source Code Pro"));
        mono.setPixelSize(22);
        mono.setWeight(QFont::DemiBold);
        mono.setLetterSpacing(QFont::AbsoluteSpacing, 3);
        line->addWidget(new Framed(h.code(), mono, &T::amber, QStringLiteral("share-code-value")), 1);
        const QString code = h.code();
        const QString told = t.t(QStringLiteral("codeCopied"));
        line->addWidget(button(
            t.t(QStringLiteral("copyCode")), QStringLiteral("share-copy-code"),
            [self, code, told] { copyAndTell(self.data(), code, told); }, {}, kCopyIcon));
        _column->addWidget(inWidget(line));
    }
    _column->addWidget(new kit::FormLabel(t.t(QStringLiteral("inviteLink"))));
    {
        auto *line = new QHBoxLayout;
        QFont mono(QStringLiteral("Source Code Pro"));
        mono.setPixelSize(12);
        auto *field = new Framed(h.link().value_or(QString()), mono, &T::text, QStringLiteral("share-link"));
        line->addWidget(field, 1);
        _column->addWidget(inWidget(line));
        auto *buttons = new QHBoxLayout;
        const QString told = t.t(QStringLiteral("linkCopied"));
        buttons->addWidget(button(
            t.t(QStringLiteral("copyLink")), QStringLiteral("share-copy"),
            [self, weak, told] {
                if (auto host = weak.lock()) copyAndTell(self.data(), host->link().value_or(QString()), told);
            },
            {}, kCopyIcon));
        buttons->addWidget(button(
            t.t(QStringLiteral("newLink")), QStringLiteral("share-new-link"),
            [weak] {
                if (auto host = weak.lock()) {
                    [](std::shared_ptr<ShareHost> held) -> QCoro::Task<void> {
                        try {
                            co_await held->newLink();
                        } catch (const std::exception &e) {
                            // The old link and code stay; the dialog shows why.
                            Q_UNUSED(e);
                        }
                    }(host);
                }
            },
            {}, kRefreshIcon));
        buttons->addStretch(1);
        _column->addWidget(inWidget(buttons));
    }
    if (!h.online()) {
        auto *off = new kit::KitLabel(t.t(QStringLiteral("relayOffline")), T::font(12), &T::warning);
        off->setObjectName(QStringLiteral("share-relay-offline"));
        _column->addWidget(off);
    }
    _column->addWidget(new kit::FormLabel(t.t(QStringLiteral("guests"))));
    _column->addWidget(hostRow());
    if (h.guests().empty()) {
        auto *nobody = new kit::ElidedText(t.t(QStringLiteral("nobodyYet")), T::font(13), &T::textMuted);
        nobody->setObjectName(QStringLiteral("share-nobody"));
        _column->addWidget(nobody);
    }
    _column->addWidget(_guestRows);
    _guestRows->setVisible(!h.guests().empty());
    if (h.lineKeptBy()) {
        auto *kept = new kit::KitLabel(t.t(QStringLiteral("lineKept"), {{"name", *h.lineKeptBy()}}), T::font(12),
                                       &T::warning);
        kept->setWordWrap(true);
        kept->setObjectName(QStringLiteral("share-line-kept"));
        _column->addWidget(kept);
    }
    _column->addWidget(switchLine(
        QStringLiteral("share-confirm"), h.confirmCommands(),
        [weak](bool on) {
            if (auto host = weak.lock()) host->setConfirmCommands(on);
        },
        t.t(QStringLiteral("confirmGuest")), t.t(QStringLiteral("confirmGuestHint"))));
    _column->addWidget(switchLine(
        QStringLiteral("share-hidden"), h.hidden(),
        [weak](bool on) {
            if (auto host = weak.lock()) host->setHidden(on);
        },
        t.t(QStringLiteral("shareHidden")), t.t(QStringLiteral("shareHiddenHint"))));
    _column->addWidget(switchLine(
        QStringLiteral("share-guests-copy"), h.guestsCopy(),
        [weak](bool on) {
            if (auto host = weak.lock()) host->setGuestsCopy(on);
        },
        t.t(QStringLiteral("shareCopy")), t.t(QStringLiteral("shareCopyHint"))));
    if (h.error()) {
        auto *error = new kit::KitLabel(t.refusal(h.error()), T::font(12), &T::danger);
        error->setObjectName(QStringLiteral("share-error"));
        error->setWordWrap(true);
        _column->addWidget(error);
    }
}

QWidget *ShareManager::hostRow()
{
    const ShareText t(_language);
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("share-host-row"));
    w->setFixedHeight(34);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new ShareDot(&T::good));
    const QString name = _host->name().isEmpty() ? t.t(QStringLiteral("hostHere")) : _host->name();
    row->addWidget(
        new kit::ElidedText(name + QStringLiteral(" (") + t.t(QStringLiteral("hostHere")) + QStringLiteral(")"),
                            T::font(13), &T::text),
        1);
    std::weak_ptr<ShareHost> weak = _host;
    if (!_host->typing()) {
        row->addWidget(new kit::ElidedText(t.t(QStringLiteral("typingYou")), T::font(12, 500), &T::amber));
    } else {
        row->addWidget(button(t.t(QStringLiteral("takeBack")), QStringLiteral("share-take-back"), [weak] {
            if (auto host = weak.lock()) host->takeBack();
        }));
    }
    return w;
}

QWidget *ShareManager::guestRow(const wire::ShareGuest &g)
{
    const ShareText t(_language);
    auto *w = new QWidget;
    const QString name = guestName(g);
    w->setObjectName(QStringLiteral("share-guest-") + name);
    w->setMinimumHeight(36);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const bool knocking = !g.admitted;
    row->addWidget(new ShareDot(knocking ? kit::ColourRole(&T::warning)
                                         : (g.online ? kit::ColourRole(&T::good) : kit::ColourRole(&T::textMuted))));
    auto *nameText = new kit::ElidedText(name, T::font(13), &T::text);
    row->addWidget(nameText, 1);
    QString status;
    kit::ColourRole colour = &T::textMuted;
    if (knocking) status = t.t(QStringLiteral("waitingToJoin"));
    else if (g.typing) status = t.typingName(name), colour = &T::amber;
    else if (g.asks) status = t.asksControl(name), colour = &T::amber;
    else if (!g.online) status = t.t(QStringLiteral("offline"));
    if (!status.isEmpty()) {
        auto *s = new kit::ElidedText(QStringLiteral("   ") + status, T::font(12), colour);
        s->setObjectName(QStringLiteral("share-guest-status"));
        row->addWidget(s);
    }
    std::weak_ptr<ShareHost> weak = _host;
    const QString id = QString::fromStdString(g.id);
    const auto act = [weak, id](void (ShareHost::*method)(const QString &)) {
        return [weak, id, method] {
            if (auto host = weak.lock()) (host.get()->*method)(id);
        };
    };
    if (knocking) {
        row->addWidget(
            button(t.t(QStringLiteral("turnAway")), QStringLiteral("share-row-turn-away"), act(&ShareHost::turnAway)));
        row->addWidget(button(t.t(QStringLiteral("letIn")), QStringLiteral("share-row-let-in"), act(&ShareHost::admit),
                              &T::amber));
        return w;
    }
    if (g.typing) {
        row->addWidget(button(t.t(QStringLiteral("takeBack")), QStringLiteral("share-row-take-back"), [weak] {
            if (auto host = weak.lock()) host->takeBack();
        }));
    } else {
        if (g.asks)
            row->addWidget(
                button(t.t(QStringLiteral("notNow")), QStringLiteral("share-row-not-now"), act(&ShareHost::decline)));
        auto *grant = button(t.t(QStringLiteral("giveControl")), QStringLiteral("share-row-grant"),
                             act(&ShareHost::grant), &T::amber);
        grant->setEnabled(g.online);
        row->addWidget(grant);
    }
    row->addWidget(button(t.t(QStringLiteral("remove")), QStringLiteral("share-row-remove"), act(&ShareHost::remove)));
    return w;
}

// --- KnockQuestion ---

KnockQuestion::KnockQuestion(std::shared_ptr<ShareHost> host, QString guestId, QString language, QWidget *parent)
    : QWidget(parent), _host(std::move(host)), _guestId(std::move(guestId))
{
    setObjectName(QStringLiteral("share-knock-content"));
    setFixedWidth(kKnockWidth);
    const ShareText t(language);
    const auto g = guestById(_host->guests(), _guestId);
    const QString name = g ? guestName(*g) : QString();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(kit::dialogMessage(t.t(QStringLiteral("knockBody")), kKnockWidth));
    // The check code shows at once: comparing it is what proves the relay did not swap keys.
    auto *code = new kit::KitLabel(
        t.checkCode(g && g->knockCode ? QString::fromStdString(*g->knockCode) : QString(), name), T::font(13, 500),
        &T::text);
    code->setObjectName(QStringLiteral("share-code"));
    code->setWordWrap(true);
    code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(code);
    auto *compare = new kit::KitLabel(t.t(QStringLiteral("compareCode")), T::font(12), &T::warning);
    compare->setObjectName(QStringLiteral("share-compare-code"));
    compare->setWordWrap(true);
    column->addWidget(compare);
    connect(_host.get(), &ShareHost::changed, this, &KnockQuestion::check);
}

void KnockQuestion::check()
{
    if (_closed) return;
    bool waiting = false;
    if (_host->live())
        for (const auto &g : _host->knocking())
            if (QString::fromStdString(g.id) == _guestId) waiting = true;
    if (waiting) return;
    _closed = true;
    QPointer<KnockQuestion> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) kit::closeDialogWith(self, QVariant());
    });
}

// --- The questions ---

QCoro::Task<void> showShareDialog(QWidget *context, std::shared_ptr<ShareHost> host)
{
    if (!context || !host) co_return;
    const QString language = shareLanguage();
    const ShareText t(language);
    auto *content = new ShareManager(host, language);
    auto *stop = button(t.t(QStringLiteral("stopSharing")), QStringLiteral("share-stop"), {}, &T::danger);
    auto *done = new kit::PrimaryButton(t.t(QStringLiteral("done")), nullptr);
    done->setObjectName(QStringLiteral("share-done"));
    done->setOnPressed([done] { kit::closeDialogWith(done, QVariant()); });
    std::weak_ptr<ShareHost> weak = host;
    QPointer<kit::FlatButton> stopButton(stop);
    stop->setOnPressed([weak, stopButton] {
        if (auto h = weak.lock()) h->stop();
        if (stopButton) stopButton->hide();
    });
    stop->setVisible(host->live());
    auto *card = new kit::DialogCard(t.t(QStringLiteral("shareTitle")), content, {stop, done});
    card->setObjectName(QStringLiteral("share-manager-dialog"));
    kit::ModalOptions options;
    options.dismissible = true;
    auto opening = kit::openDialog(context, card, options);
    co_await std::move(opening);
}

QCoro::Task<void> showShareNotice(QWidget *context, QString message)
{
    if (!context) co_return;
    const ShareText t(shareLanguage());
    auto *close = new kit::PrimaryButton(t.t(QStringLiteral("close")), nullptr);
    close->setObjectName(QStringLiteral("share-notice-close"));
    close->setOnPressed([close] { kit::closeDialogWith(close, QVariant()); });
    auto *text = kit::dialogMessage(message, 420);
    text->setObjectName(QStringLiteral("share-notice-text"));
    auto *card = new kit::DialogCard(t.t(QStringLiteral("shareSession")), text, {close});
    card->setObjectName(QStringLiteral("share-notice"));
    auto opening = kit::openDialog(context, card);
    co_await std::move(opening);
}

QCoro::Task<void> showKnock(QWidget *context, std::shared_ptr<ShareHost> host, QString guestId)
{
    if (!context || !host) co_return;
    const QString language = shareLanguage();
    const ShareText t(language);
    const auto g = guestById(host->guests(), guestId);
    auto *content = new KnockQuestion(host, guestId, language);
    std::weak_ptr<ShareHost> weak = host;
    auto *decline = button(t.t(QStringLiteral("turnAway")), QStringLiteral("share-turn-away"), {});
    decline->setOnPressed([weak, guestId, decline] {
        if (auto h = weak.lock()) h->turnAway(guestId);
        kit::closeDialogWith(decline, QVariant());
    });
    auto *letIn = new kit::PrimaryButton(t.t(QStringLiteral("letIn")), nullptr);
    letIn->setObjectName(QStringLiteral("share-let-in"));
    letIn->setOnPressed([weak, guestId, letIn] {
        if (auto h = weak.lock()) h->admit(guestId);
        kit::closeDialogWith(letIn, QVariant());
    });
    auto *card = new kit::DialogCard(t.knockTitle(g ? guestName(*g) : QString()), content, {decline, letIn});
    card->setObjectName(QStringLiteral("share-knock"));
    kit::ModalOptions options;
    options.dismissible = false;
    options.guard = false;
    auto opening = kit::openDialog(context, card, options);
    co_await std::move(opening);
}

void attachShareDialogs(ShareHost &host, std::function<QWidget *()> front)
{
    const uint64_t id = host.sessionId();
    host.onGuest = [front, id](const wire::ShareGuest &guest, bool knocking) {
        QWidget *where = front ? front() : nullptr;
        auto held = ShareHost::ofId(id);
        if (!where || !held) return;
        const QString guestId = QString::fromStdString(guest.id);
        if (knocking) {
            notifyKnock(guest);
            showKnock(where, held, guestId);
        } else {
            askControlPopup(where, held, guestId);
        }
    };
    host.onCommand = guestCommandQuestion(std::move(front));
}

QCoro::Task<void> shareSession(QWidget *context, terminal::TerminalSession *session, QString hostName, bool hasHost,
                               bool linked, std::function<QWidget *()> front)
{
    if (!context || !session) co_return;
    QPointer<QWidget> where(context);
    if (auto running = ShareHost::of(session); running && running->live()) {
        co_await showShareDialog(context, running);
        co_return;
    }
    const QString language = shareLanguage();
    if (const auto blocker = shareBlocker(language, hasHost, linked)) {
        const QString message = *blocker;
        co_await showShareNotice(context, message);
        co_return;
    }
    const bool production = session->settings().production;
    std::shared_ptr<ShareHost> host = co_await ShareHost::start(session, hostName, production);
    if (!host) co_return;
    attachShareDialogs(*host, front);
    ShareChanges::instance().bump();
    if (!where) co_return;
    if (host->live()) {
        co_await showShareDialog(where, host);
    } else {
        QString message = ShareText(language).refusal(host->error());
        // A failure without a share code is the core's own (an operation this build lacks, say):
        // its words say more than the general sentence.
        if (host->error() && shareErrorCode(*host->error()).isEmpty())
            message += QStringLiteral("\n\n") + host->error()->text;
        co_await showShareNotice(where, message);
    }
}

} // namespace sharing
