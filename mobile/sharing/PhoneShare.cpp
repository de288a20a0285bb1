#include "mobile/sharing/PhoneShare.h"

#include "app/enrolment/service/SecretClipboard.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/KitText.h"
#include "app/kit/Motion.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/sharing/service/ShareState.h"
#include "app/sharing/service/ShareText.h"
#include "app/sharing/views/GuestRows.h"
#include "app/sharing/views/ShareBadge.h"
#include "app/sharing/views/ShareQuestions.h"
#include "data/sharing/GuestShare.h"
#include "data/sharing/ShareHost.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/SheetBar.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/FittedTerminal.h"
#include "terminal/view/ShareCursorsLayer.h"
#include "terminal/view/SharePointerArea.h"
#include "terminal/view/TerminalView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace mobile::sharing {
namespace {

using kit::T;
using ::sharing::GuestShare;
using ::sharing::GuestStage;
using ::sharing::ShareHost;
using ::sharing::ShareText;

constexpr char32_t kPhoneLock = 0xe897;
constexpr char32_t kPhoneCopy = 0xe14d;
constexpr char32_t kPhoneSend = 0xe80d;
constexpr char32_t kPhoneRefresh = 0xe5d5;
constexpr char32_t kPhonePerson = 0xe7fd;
constexpr char32_t kPhoneEyeOff = 0xe8f5;

QString phoneName(const std::string &name) { return QString::fromStdString(name); }

void phoneToast(QWidget *context, const QString &text, int ms = 2000)
{
    if (!context) return;
    ToastRequest request;
    request.text = text;
    request.life = std::chrono::milliseconds(ms);
    PhoneToast::show(context, request);
}

kit::FlatButton *actionRow(const QString &label, const QString &key, std::function<void()> action,
                           std::optional<char32_t> icon = std::nullopt, kit::ColourRole colour = {})
{
    kit::FlatButton::Options options;
    options.height = 44;
    if (icon) options.icon = kit::AnyIcon::Source(*icon);
    if (colour) options.foreground = std::move(colour);
    auto *b = new kit::FlatButton(label, std::move(action), options);
    b->setObjectName(key);
    return b;
}

kit::ElidedText *sectionHead(const QString &text)
{
    return new kit::ElidedText(text.toUpper(), T::font(12, 500), &T::textMuted);
}

QWidget *inRow(QLayout *layout)
{
    auto *w = new QWidget;
    layout->setContentsMargins(0, 0, 0, 0);
    w->setLayout(layout);
    return w;
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

QCoro::Task<void> copyTold(QPointer<QWidget> where, QString text, QString told)
{
    co_await enrolment::SecretClipboard::copySecret(text);
    phoneToast(where, told);
}

QCoro::Task<void> guestActions(QPointer<QWidget> where, std::shared_ptr<ShareHost> host, wire::ShareGuest guest,
                               QString language)
{
    const ShareText t(language);
    std::vector<SheetAction> actions;
    const auto add = [&actions](const QString &label, const char *value, bool danger) {
        SheetAction a;
        a.label = label;
        a.value = QString::fromLatin1(value);
        a.danger = danger;
        a.key = QStringLiteral("share-action-") + QLatin1String(value);
        actions.push_back(a);
    };
    if (!guest.admitted) {
        add(t.t(QStringLiteral("letIn")), "admit", false);
        add(t.t(QStringLiteral("turnAway")), "turnAway", true);
    } else {
        if (!guest.typing) add(t.t(QStringLiteral("giveControl")), "grant", false);
        if (guest.asks && !guest.typing) add(t.t(QStringLiteral("notNow")), "decline", false);
        if (guest.typing) add(t.t(QStringLiteral("takeBack")), "takeBack", false);
        add(t.t(QStringLiteral("remove")), "remove", true);
    }
    const QString title = phoneName(guest.name);
    const QVariant chosen = co_await PhoneDialogs::chooseAction(where, actions, title);
    const QString value = chosen.toString();
    const QString id = QString::fromStdString(guest.id);
    if (value == QLatin1String("admit")) host->admit(id);
    else if (value == QLatin1String("turnAway")) host->turnAway(id);
    else if (value == QLatin1String("grant")) host->grant(id);
    else if (value == QLatin1String("decline")) host->decline(id);
    else if (value == QLatin1String("takeBack")) host->takeBack();
    else if (value == QLatin1String("remove")) host->remove(id);
}

} // namespace

// --- MobileShareManager ---

MobileShareManager::MobileShareManager(std::shared_ptr<ShareHost> host, QString language, std::function<void()> done,
                                       QWidget *parent)
    : QWidget(parent), _host(std::move(host)), _language(std::move(language)), _done(std::move(done))
{
    setObjectName(QStringLiteral("share-manager"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const ShareText t(_language);
    SheetBar::Options options;
    options.doneLabel = t.t(QStringLiteral("done"));
    options.doneKey = QStringLiteral("share-done");
    options.onDone = [this] {
        if (_done) _done();
    };
    column->addWidget(new SheetBar(t.t(QStringLiteral("shareTitle")), options));
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *body = new QWidget;
    _list = new QVBoxLayout(body);
    _list->setContentsMargins(16, 12, 16, 32);
    _list->setSpacing(6);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    // Each guest keeps its row as guests knock, join, ask and leave: the "…" under the finger
    // stays. The rest of the sheet is made again only when what it shows changes.
    _guests = new ::sharing::GuestRows([this](const wire::ShareGuest &guest) { return guestRow(guest); }, 6, this);
    _guestRows = _guests->column();
    connect(_host.get(), &ShareHost::changed, this, &MobileShareManager::refresh);
    refresh();
}

void MobileShareManager::refresh()
{
    if (_guests->follow(*_host)) rebuildFrame();
}

QWidget *MobileShareManager::guestRow(const wire::ShareGuest &g)
{
    const ShareText t(_language);
    QPointer<MobileShareManager> self(this);
    std::weak_ptr<ShareHost> weak = _host;
    auto *row = new QHBoxLayout;
    row->addWidget(new kit::AnyIcon(kit::AnyIcon::Source(kPhonePerson), 20,
                                    g.online ? kit::ColourRole(&T::amber) : kit::ColourRole(&T::textFaint)));
    auto *texts = new QVBoxLayout;
    texts->addWidget(new kit::ElidedText(phoneName(g.name), T::font(15), &T::text));
    QString sub;
    if (!g.admitted) sub = t.t(QStringLiteral("waitingToJoin"));
    else if (g.typing) sub = t.typingName(phoneName(g.name));
    else if (g.asks) sub = t.asksControl(phoneName(g.name));
    else if (!g.online) sub = t.t(QStringLiteral("offline"));
    if (!sub.isEmpty()) texts->addWidget(new kit::ElidedText(sub, T::font(12), &T::textMuted));
    row->addLayout(texts, 1);
    const wire::ShareGuest guest = g;
    const QString language = _language;
    auto *more = actionRow(
        QStringLiteral("…"), QStringLiteral("share-row-more"),
        [self, weak, guest, language] {
            if (auto held = weak.lock(); held && self) guestActions(self.data(), held, guest, language);
        },
        std::nullopt, &T::amber);
    row->addWidget(more);
    auto *w = inRow(row);
    w->setObjectName(QStringLiteral("share-guest-") + QString::fromStdString(g.id));
    return w;
}

void MobileShareManager::rebuildFrame()
{
    // The guests' rows stay, shown (a row under the finger stays put): out of the old frame
    // before it goes.
    _list->removeWidget(_guestRows);
    clearLayout(_list);
    const ShareText t(_language);
    ShareHost &h = *_host;
    if (!h.live()) {
        _guestRows->hide();
        auto *ended = new kit::KitLabel(t.ended(h.stopReason().value_or(QStringLiteral("stopped"))), T::font(15),
                                        &T::text);
        ended->setObjectName(QStringLiteral("share-ended"));
        ended->setWordWrap(true);
        _list->addWidget(ended);
        _list->addStretch(1);
        return;
    }
    QPointer<MobileShareManager> self(this);
    std::weak_ptr<ShareHost> weak = _host;
    if (!h.code().isEmpty()) {
        _list->addWidget(sectionHead(t.t(QStringLiteral("code"))));
        QFont mono(QStringLiteral("Source Code Pro"));
        mono.setPixelSize(22);
        mono.setWeight(QFont::DemiBold);
        mono.setLetterSpacing(QFont::AbsoluteSpacing, 3);
        auto *code = new kit::KitLabel(h.code(), mono, &T::amber);
        code->setObjectName(QStringLiteral("share-code-value"));
        code->setTextInteractionFlags(Qt::TextSelectableByMouse);
        _list->addWidget(code);
        const QString value = h.code();
        const QString told = t.t(QStringLiteral("codeCopied"));
        _list->addWidget(actionRow(
            t.t(QStringLiteral("copyCode")), QStringLiteral("share-copy-code"),
            [self, value, told] { copyTold(self.data(), value, told); }, kPhoneCopy));
    }
    _list->addWidget(sectionHead(t.t(QStringLiteral("inviteLink"))));
    QFont linkFont(QStringLiteral("Source Code Pro"));
    linkFont.setPixelSize(13);
    auto *link = new kit::KitLabel(h.link().value_or(QString()), linkFont, &T::text);
    link->setObjectName(QStringLiteral("share-link"));
    link->setWordWrap(true);
    link->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _list->addWidget(link);
    const QString linkText = h.link().value_or(QString());
    // Linux has no share sheet: "Send link" copies the link concealed and says so.
    const QString sent = t.t(QStringLiteral("linkCopiedHidden"));
    _list->addWidget(actionRow(
        t.t(QStringLiteral("shareLink")), QStringLiteral("share-send"),
        [self, linkText, sent] { copyTold(self.data(), linkText, sent); }, kPhoneSend));
    const QString copied = t.t(QStringLiteral("linkCopied"));
    _list->addWidget(actionRow(
        t.t(QStringLiteral("copyLink")), QStringLiteral("share-copy"),
        [self, linkText, copied] { copyTold(self.data(), linkText, copied); }, kPhoneCopy));
    _list->addWidget(actionRow(
        t.t(QStringLiteral("newLink")), QStringLiteral("share-new-link"),
        [weak] {
            if (auto held = weak.lock()) {
                [](std::shared_ptr<ShareHost> share) -> QCoro::Task<void> {
                    try {
                        co_await share->newLink();
                    } catch (const std::exception &) {
                        // Link and code stay as they were.
                    }
                }(held);
            }
        },
        kPhoneRefresh));
    auto *intro = new kit::KitLabel(t.t(QStringLiteral("shareIntro")), T::font(12), &T::textMuted);
    intro->setWordWrap(true);
    _list->addWidget(intro);

    _list->addWidget(sectionHead(t.t(QStringLiteral("guests"))));
    {
        auto *row = new QHBoxLayout;
        row->addWidget(new kit::AnyIcon(kit::AnyIcon::Source(kPhonePerson), 20, &T::amber));
        const QString hostWord = t.t(QStringLiteral("hostHere"));
        const QString name = h.name().isEmpty() ? hostWord
                                                : h.name() + QStringLiteral(" (") + hostWord + QStringLiteral(")");
        row->addWidget(new kit::ElidedText(name, T::font(15), &T::text), 1);
        if (!h.typing()) {
            row->addWidget(new kit::ElidedText(t.t(QStringLiteral("typingYou")), T::font(13), &T::amber));
        } else {
            row->addWidget(actionRow(t.t(QStringLiteral("takeBack")), QStringLiteral("share-take-back"), [weak] {
                if (auto held = weak.lock()) held->takeBack();
            }));
        }
        _list->addWidget(inRow(row));
    }
    if (h.guests().empty())
        _list->addWidget(new kit::ElidedText(t.t(QStringLiteral("nobodyYet")), T::font(14), &T::textMuted));
    _list->addWidget(_guestRows);
    _guestRows->setVisible(!h.guests().empty());
    const auto switchRow = [&](const QString &key, bool value, std::function<void(bool)> set, const QString &title,
                               const QString &hint) {
        auto *row = new QHBoxLayout;
        row->addWidget(new kit::ElidedText(title, T::font(15), &T::text), 1);
        auto *sw = new kit::Switch(value, [set](bool on) {
            Haptic::select();
            set(on);
        });
        sw->setObjectName(key);
        row->addWidget(sw);
        _list->addWidget(inRow(row));
        auto *foot = new kit::KitLabel(hint, T::font(12), &T::textMuted);
        foot->setWordWrap(true);
        _list->addWidget(foot);
    };
    switchRow(
        QStringLiteral("share-confirm"), h.confirmCommands(),
        [weak](bool on) {
            if (auto held = weak.lock()) held->setConfirmCommands(on);
        },
        t.t(QStringLiteral("confirmGuest")), t.t(QStringLiteral("confirmGuestHint")));
    switchRow(
        QStringLiteral("share-hidden"), h.hidden(),
        [weak](bool on) {
            if (auto held = weak.lock()) held->setHidden(on);
        },
        t.t(QStringLiteral("shareHidden")), t.t(QStringLiteral("shareHiddenHint")));
    switchRow(
        QStringLiteral("share-guests-copy"), h.guestsCopy(),
        [weak](bool on) {
            if (auto held = weak.lock()) held->setGuestsCopy(on);
        },
        t.t(QStringLiteral("shareCopy")), t.t(QStringLiteral("shareCopyHint")));
    _list->addWidget(actionRow(
        t.t(QStringLiteral("stopSharing")), QStringLiteral("share-stop"),
        [weak] {
            if (auto held = weak.lock()) held->stop();
        },
        std::nullopt, &T::danger));
    _list->addStretch(1);
}

// --- MobileShareBar ---

MobileShareBar::MobileShareBar(terminal::TerminalSession *session, QColor text, QColor accent, QString language,
                               QWidget *parent)
    : QWidget(parent), _session(session), _text(std::move(text)), _accent(std::move(accent)),
      _language(std::move(language))
{
    setObjectName(QStringLiteral("share-indicator"));
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(12, 4, 8, 4);
    _row->setSpacing(8);
    connect(&::sharing::ShareChanges::instance(), &::sharing::ShareChanges::changed, this, &MobileShareBar::rebuild);
    rebuild();
}

QString MobileShareBar::line() const
{
    if (!_host) return QString();
    const ShareText t(_language);
    const auto typer = _host->typing();
    QStringList names;
    for (const auto &g : _host->inside())
        if (g.online) names << phoneName(g.name);
    return (typer ? t.typingName(phoneName(typer->name)) : t.t(QStringLiteral("typingYou"))) + QStringLiteral("  ·  ") +
        (names.isEmpty() ? t.t(QStringLiteral("nobodyYet")) : t.watching(names.join(QStringLiteral(", "))));
}

void MobileShareBar::rebuild()
{
    auto host = ShareHost::of(_session);
    if (host && !host->live()) host.reset();
    if (host != _host) {
        disconnect(_hostWatch);
        _host = host;
        if (_host) _hostWatch = connect(_host.get(), &ShareHost::changed, this, &MobileShareBar::rebuild);
    }
    clearLayout(_row);
    setVisible(_host != nullptr);
    if (!_host) return;
    const ShareText t(_language);
    const QColor accent = _accent;
    const QColor text = _text;
    _row->addWidget(new kit::AnyIcon(kit::AnyIcon::Source(kPhoneLock), 13, [accent] { return accent; }));
    const auto typer = _host->typing();
    auto *badge = new ::sharing::ShareBadge(typer ? QString::fromStdString(typer->id) : QString(),
                                            typer ? phoneName(typer->name) : _host->name(), 16);
    badge->setObjectName(QStringLiteral("share-bar-badge"));
    _row->addWidget(badge);
    auto *typing = new kit::ElidedText(line(), T::font(13), [text] { return text; });
    typing->setObjectName(QStringLiteral("share-typing"));
    _row->addWidget(typing, 1);
    std::weak_ptr<ShareHost> weak = _host;
    kit::FlatButton::Options options;
    options.height = 28;
    options.foreground = [accent] { return accent; };
    if (typer) {
        auto *b = new kit::FlatButton(
            t.t(QStringLiteral("takeBack")),
            [weak] {
                if (auto held = weak.lock()) held->takeBack();
            },
            options);
        b->setObjectName(QStringLiteral("share-bar-take-back"));
        b->setMinimumWidth(44);
        _row->addWidget(b);
    } else if (const auto asking = _host->asking(); !asking.empty()) {
        const QString id = QString::fromStdString(asking.front().id);
        auto *b = new kit::FlatButton(
            t.t(QStringLiteral("giveControl")),
            [weak, id] {
                if (auto held = weak.lock()) held->grant(id);
            },
            options);
        b->setObjectName(QStringLiteral("share-bar-grant"));
        b->setMinimumWidth(44);
        _row->addWidget(b);
    }
}

void MobileShareBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor wash = _accent;
    wash.setAlphaF(0.14);
    p.fillRect(rect(), wash);
}

void MobileShareBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (_host && rect().contains(event->position().toPoint())) showMobileShareSheet(this, _host);
}

// --- The flows ---

QCoro::Task<void> showMobileShareSheet(QWidget *context, std::shared_ptr<ShareHost> host)
{
    if (!context || !host) co_return;
    auto sheetRef = std::make_shared<QPointer<FittedSheet>>();
    auto *page = new MobileShareManager(host, ::sharing::shareLanguage(), [sheetRef] {
        if (*sheetRef) (*sheetRef)->close();
    });
    FittedSheet *sheet = FittedSheet::open(context, page);
    *sheetRef = sheet;
    if (sheet) co_await qCoro(sheet, &FittedSheet::finished);
}

QCoro::Task<void> showMobileKnock(QWidget *context, std::shared_ptr<ShareHost> host, QString guestId)
{
    if (!context || !host) co_return;
    const ShareText t(::sharing::shareLanguage());
    std::optional<wire::ShareGuest> guest;
    for (const auto &g : host->guests())
        if (QString::fromStdString(g.id) == guestId) guest = g;
    const QString name = guest ? phoneName(guest->name) : QString();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *body = new kit::KitLabel(t.t(QStringLiteral("knockBody")), T::font(13), &T::text);
    body->setWordWrap(true);
    column->addWidget(body);
    // The check code shows at once on the phone too.
    auto *code = new kit::KitLabel(
        t.checkCode(guest && guest->knockCode ? QString::fromStdString(*guest->knockCode) : QString(), name),
        T::font(13, 500), &T::text);
    code->setObjectName(QStringLiteral("share-code"));
    code->setWordWrap(true);
    code->setAlignment(Qt::AlignCenter);
    column->addWidget(code);
    auto *compare = new kit::KitLabel(t.t(QStringLiteral("compareCode")), T::font(12), &T::warning);
    compare->setWordWrap(true);
    column->addWidget(compare);
    std::weak_ptr<ShareHost> weak = host;
    std::vector<AlertAction> actions;
    actions.push_back({t.t(QStringLiteral("turnAway")),
                       [weak, guestId](AlertBox &box) {
                           if (auto held = weak.lock()) held->turnAway(guestId);
                           box.close(QVariant(false));
                       },
                       QStringLiteral("share-turn-away")});
    actions.push_back({t.t(QStringLiteral("letIn")),
                       [weak, guestId](AlertBox &box) {
                           if (auto held = weak.lock()) held->admit(guestId);
                           box.close(QVariant(true));
                       },
                       QStringLiteral("share-let-in"), true});
    auto *alert = new AlertBox(t.knockTitle(name), content, std::move(actions));
    alert->setObjectName(QStringLiteral("share-knock"));
    QPointer<AlertBox> shown(alert);
    // It closes itself once its guest was answered elsewhere, gave up, or the share ended.
    QObject::connect(host.get(), &ShareHost::changed, alert, [weak, guestId, shown] {
        auto held = weak.lock();
        bool waiting = false;
        if (held && held->live())
            for (const auto &g : held->knocking())
                if (QString::fromStdString(g.id) == guestId) waiting = true;
        if (waiting || !shown) return;
        QTimer::singleShot(0, shown, [shown] {
            if (shown) shown->close();
        });
    });
    co_await PhoneDialogs::openAlert(context, alert, false, false);
}

void attachMobileShareDialogs(ShareHost &host, std::function<QWidget *()> front)
{
    const uint64_t id = host.sessionId();
    host.onGuest = [front, id](const wire::ShareGuest &guest, bool knocking) {
        QWidget *where = front ? front() : nullptr;
        auto held = ShareHost::ofId(id);
        if (!where || !held) return;
        const QString guestId = QString::fromStdString(guest.id);
        if (knocking) {
            ::sharing::notifyKnock(guest);
            showMobileKnock(where, held, guestId);
        } else {
            ::sharing::askControlPopup(where, held, guestId);
        }
    };
    host.onCommand = ::sharing::guestCommandQuestion(std::move(front), &PhoneDialogs::askBeforeInput);
}

QCoro::Task<void> mobileShareSession(QWidget *context, terminal::TerminalSession *session, QString hostName,
                                     bool hasHost, bool linked, std::function<QWidget *()> front)
{
    if (!context || !session) co_return;
    QPointer<QWidget> where(context);
    if (auto running = ShareHost::of(session); running && running->live()) {
        co_await showMobileShareSheet(context, running);
        co_return;
    }
    const QString language = ::sharing::shareLanguage();
    const ShareText t(language);
    const QString title = t.t(QStringLiteral("shareSession"));
    if (const auto blocker = ::sharing::shareBlocker(language, hasHost, linked)) {
        const QString text = *blocker;
        co_await PhoneDialogs::showMessage(context, title, text);
        co_return;
    }
    const bool production = session->settings().production;
    std::shared_ptr<ShareHost> host = co_await ShareHost::start(session, hostName, production);
    if (!host) co_return;
    attachMobileShareDialogs(*host, front);
    ::sharing::ShareChanges::instance().bump();
    if (!where) co_return;
    if (host->live()) {
        co_await showMobileShareSheet(where, host);
        co_return;
    }
    QString text = t.refusal(host->error());
    if (host->error() && ::sharing::shareErrorCode(*host->error()).isEmpty())
        text += QStringLiteral("\n\n") + host->error()->text;
    co_await PhoneDialogs::showMessage(where, title, text);
}

// --- The join alert and the guest page ---

JoinAlertContent::JoinAlertContent(QString entry, std::optional<QString> accountName, QString language, QWidget *parent)
    : QWidget(parent)
{
    const ShareText t(language);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *hint = new kit::KitLabel(t.t(QStringLiteral("joinHint")), T::font(13), &T::textMuted);
    hint->setWordWrap(true);
    column->addWidget(hint);
    _entry = new QLineEdit(entry);
    _entry->setObjectName(QStringLiteral("share-join-link"));
    _entry->setPlaceholderText(t.t(QStringLiteral("pasteLink")) + QStringLiteral(": ") +
                               t.t(QStringLiteral("entryPlaceholder")));
    QFont mono(QStringLiteral("Source Code Pro"));
    mono.setPixelSize(17);
    _entry->setFont(mono);
    _entry->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
    connect(_entry, &QLineEdit::textEdited, this, [this] { setError(QString()); });
    column->addWidget(_entry);
    if (!accountName) {
        _name = new QLineEdit;
        _name->setObjectName(QStringLiteral("share-join-name"));
        _name->setPlaceholderText(t.t(QStringLiteral("yourName")));
        _name->setMaxLength(40);
        column->addWidget(_name);
        column->addWidget(new kit::KitLabel(t.t(QStringLiteral("yourNameHint")), T::font(12), &T::textMuted));
    }
    _error = new kit::KitLabel(QString(), T::font(12), &T::danger);
    _error->setObjectName(QStringLiteral("share-join-error"));
    _error->hide();
    column->addWidget(_error);
    QTimer::singleShot(0, _entry, [entry = QPointer<QLineEdit>(_entry)] {
        if (entry) entry->setFocus(Qt::OtherFocusReason);
    });
}

void JoinAlertContent::setError(const QString &text)
{
    static_cast<QLabel *>(_error)->setText(text);
    _error->setVisible(!text.isEmpty());
}

QString JoinAlertContent::errorText() const
{
    return _error->isHidden() ? QString() : static_cast<QLabel *>(_error)->text();
}

MobileShareGuestPage::MobileShareGuestPage(GuestShare &share, QString language, QWidget *parent)
    : QWidget(parent), _share(&share), _language(std::move(language))
{
    setObjectName(QStringLiteral("share-guest-page"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _lastStage = int(share.stage());
    QPointer<MobileShareGuestPage> self(this);
    if (share.session())
        share.session()->hooks().onBlockedInput = [self] {
            if (self) self->toast(ShareText(self->_language).t(QStringLiteral("askToType")));
        };
    share.onNotice = [self](const QString &kind, const QString &name) {
        if (!self || self->_closed) return;
        if (kind == QLatin1String("granted")) Haptic::success();
        self->toast(ShareText(self->_language).controlNotice(kind, name));
    };
    connect(&share, &GuestShare::changed, this, &MobileShareGuestPage::rebuild);
    rebuild();
}

MobileShareGuestPage::~MobileShareGuestPage()
{
    if (_share) {
        _share->onNotice = {};
        if (_share->session()) _share->session()->hooks().onBlockedInput = {};
    }
    if (!_closed) {
        _closed = true;
        Q_EMIT pageClosed();
    }
}

void MobileShareGuestPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), T::paper());
}

void MobileShareGuestPage::toast(const QString &text)
{
    if (!_closed) phoneToast(this, text);
}

void MobileShareGuestPage::setFit(bool fit)
{
    if (fit == _fit) return;
    _fit = fit;
    rebuild();
}

void MobileShareGuestPage::close()
{
    if (_closed) return;
    _closed = true;
    hide();
    Q_EMIT pageClosed();
}

void MobileShareGuestPage::rebuild()
{
    if (!_share || _closed) return;
    const ShareText t(_language);
    const int stage = int(_share->stage());
    if (_lastStage == int(GuestStage::waiting) && stage == int(GuestStage::inside))
        toast(t.letInBy(_share->hostName()));
    _lastStage = stage;
    clearLayout(_column);
    QPointer<MobileShareGuestPage> self(this);
    QPointer<GuestShare> share(_share);
    const bool inside = stage == int(GuestStage::inside);
    // The navigation bar: Leave, the title, the view choice.
    {
        auto *bar = new QHBoxLayout;
        bar->setContentsMargins(8, 6, 8, 6);
        bar->addWidget(actionRow(
            t.t(QStringLiteral("leave")), QStringLiteral("share-leave"),
            [self] {
                if (self) self->close();
            },
            std::nullopt, &T::amber));
        auto *title = new kit::ElidedText(t.guestTitle(_share->hostName()), T::font(17, 600), &T::text);
        title->setAlignment(Qt::AlignCenter);
        bar->addWidget(title, 1);
        if (inside) {
            auto *fit = actionRow(
                t.t(QStringLiteral("fit")), QStringLiteral("share-mode-fit"),
                [self] {
                    if (self) self->setFit(true);
                },
                std::nullopt, _fit ? kit::ColourRole(&T::amber) : kit::ColourRole());
            auto *actual = actionRow(
                t.t(QStringLiteral("actualSize")), QStringLiteral("share-mode-actual"),
                [self] {
                    if (self) self->setFit(false);
                },
                std::nullopt, _fit ? kit::ColourRole() : kit::ColourRole(&T::amber));
            auto *modes = new QHBoxLayout;
            modes->addWidget(fit);
            modes->addWidget(actual);
            auto *w = inRow(modes);
            w->setObjectName(QStringLiteral("share-view-mode"));
            bar->addWidget(w);
        }
        _column->addWidget(inRow(bar));
    }
    const auto &state = _share->state();
    if (inside && state) {
        auto *strip = new QVBoxLayout;
        strip->setContentsMargins(16, 8, 16, 8);
        auto *row = new QHBoxLayout;
        row->addWidget(new kit::AnyIcon(kit::AnyIcon::Source(kPhoneLock), 12, &T::textMuted));
        const QString typerId = QString::fromStdString(state->typingId);
        const QString typerName = QString::fromStdString(state->typingName);
        const QString hostName = QString::fromStdString(state->hostName);
        auto *badge = new ::sharing::ShareBadge(
            state->youControl ? QString::fromStdString(state->myId) : typerId,
            state->youControl ? _share->name() : (typerId.isEmpty() ? hostName : typerName), 16);
        badge->setObjectName(QStringLiteral("share-guest-badge"));
        row->addWidget(badge);
        QString who = !typerName.isEmpty() ? typerName : hostName;
        if (who.isEmpty()) who = t.t(QStringLiteral("hostHere"));
        auto *typing = new kit::ElidedText(
            state->youControl ? t.t(QStringLiteral("youHaveControl")) : t.typingName(who), T::font(13, 600),
            state->youControl ? kit::ColourRole(&T::amber) : kit::ColourRole(&T::text));
        typing->setObjectName(QStringLiteral("share-guest-typing"));
        row->addWidget(typing);
        QStringList watchers;
        for (const auto &w : state->watching) watchers << QString::fromStdString(w);
        row->addWidget(new kit::ElidedText(t.watching(watchers.join(QStringLiteral(", "))), T::font(13), &T::textMuted),
                       1);
        strip->addWidget(inRow(row));
        QStringList warn;
        if (_share->pending()) warn << t.pending(hostName);
        else if (_share->rejected()) warn << t.rejected(*_share->rejected());
        if (!_share->hostOnline()) warn << t.t(QStringLiteral("hostAway"));
        if (state->production) warn << t.t(QStringLiteral("production"));
        if (state->recorded) warn << t.t(QStringLiteral("recordedByHost"));
        if (!warn.isEmpty()) {
            auto *line = new kit::ElidedText(warn.join(QStringLiteral("  ·  ")), T::font(12), &T::warning);
            line->setObjectName(QStringLiteral("share-pending"));
            strip->addWidget(line);
        }
        QStringList privacy;
        if (state->hidden) privacy << t.t(QStringLiteral("guestHidden"));
        if (!state->guestsCopy) privacy << t.t(QStringLiteral("guestNoCopy"));
        if (!privacy.isEmpty()) {
            auto *p = new QHBoxLayout;
            p->addWidget(new kit::AnyIcon(kit::AnyIcon::Source(kPhoneEyeOff), 12, &T::textMuted));
            auto *text = new kit::KitLabel(privacy.join(QStringLiteral("  ·  ")), T::font(12), &T::textMuted);
            text->setWordWrap(true);
            p->addWidget(text, 1);
            auto *w = inRow(p);
            w->setObjectName(QStringLiteral("share-guest-privacy"));
            strip->addWidget(w);
        }
        auto *w = inRow(strip);
        w->setObjectName(QStringLiteral("share-guest-status"));
        _column->addWidget(w);
    }
    if (stage == int(GuestStage::ended)) {
        auto *box = new QVBoxLayout;
        box->setContentsMargins(28, 28, 28, 28);
        box->addStretch(1);
        auto *text = new kit::KitLabel(t.ended(_share->endReason().value_or(QStringLiteral("other"))), T::font(17),
                                       &T::text);
        text->setObjectName(QStringLiteral("share-guest-ended"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        box->addWidget(text);
        box->addSpacing(18);
        auto *close = new kit::PrimaryButton(t.t(QStringLiteral("close")), [self] {
            if (self) self->close();
        });
        close->setObjectName(QStringLiteral("share-guest-close"));
        box->addWidget(close);
        box->addStretch(1);
        _column->addWidget(inRow(box), 1);
        return;
    }
    if (!inside) {
        auto *box = new QVBoxLayout;
        box->setContentsMargins(28, 28, 28, 28);
        box->addStretch(1);
        box->addWidget(new kit::AnyIcon(kit::QvGlyph::share, 28, &T::amber), 0, Qt::AlignHCenter);
        const QString heading = stage == int(GuestStage::joining) ? t.t(QStringLiteral("connecting"))
                                                                  : t.waitingFor(_share->hostName());
        auto *title = new kit::KitLabel(heading, T::font(16, 600), &T::text);
        title->setObjectName(QStringLiteral("share-guest-waiting"));
        title->setAlignment(Qt::AlignCenter);
        title->setWordWrap(true);
        box->addWidget(title);
        box->addWidget(new kit::ElidedText(t.t(QStringLiteral("encrypted")), T::font(13), &T::textMuted), 0,
                       Qt::AlignHCenter);
        auto *cancel = new kit::PrimaryButton(t.t(QStringLiteral("cancel")), [self] {
            if (self) self->close();
        });
        cancel->setObjectName(QStringLiteral("share-guest-cancel"));
        box->addWidget(cancel);
        if (_share->code()) {
            auto *code = new kit::KitLabel(t.guestCheckCode(*_share->code()), T::font(14, 500), &T::text);
            code->setObjectName(QStringLiteral("share-code"));
            code->setAlignment(Qt::AlignCenter);
            code->setWordWrap(true);
            box->addWidget(code);
            if (_share->byCode()) {
                auto *compare = new kit::KitLabel(t.t(QStringLiteral("guestCompareCode")), T::font(12), &T::warning);
                compare->setAlignment(Qt::AlignCenter);
                compare->setWordWrap(true);
                box->addWidget(compare);
            }
        }
        box->addStretch(1);
        _column->addWidget(inRow(box), 1);
        return;
    }
    terminal::TerminalSession *session = _share->session();
    const bool copy = state && state->guestsCopy;
    const auto onPoint = [share](std::optional<int> row, std::optional<int> col) {
        if (share) share->pointAt(row, col);
    };
    const auto onTap = [self, share]() -> bool {
        if (share && share->state() && share->state()->youControl) return false;
        if (self) self->toast(ShareText(self->_language).t(QStringLiteral("askToType")));
        return true;
    };
    if (_fit) {
        auto *fitted = new terminal::FittedTerminal(session, _share->cols(), _share->rows());
        fitted->setInsets({4, 4, 4, 4});
        fitted->setCursors(_share->cursors());
        fitted->setOnPoint(onPoint);
        fitted->view().setSelectable(copy);
        fitted->view().setAutofocus(false);
        fitted->view().callbacks().onTap = onTap;
        _column->addWidget(fitted, 1);
    } else {
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        auto *box = new QWidget;
        const double cell = session ? session->renderer().metrics(devicePixelRatioF()).width : 8;
        box->setFixedSize(int(std::ceil(_share->cols() * cell + 12)), 420);
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 0);
        auto *view = new terminal::TerminalView(session, box);
        view->setInsets({6, 6, 6, 6});
        view->setSelectable(copy);
        view->setAutofocus(false);
        view->callbacks().onTap = onTap;
        boxColumn->addWidget(view);
        new terminal::SharePointerArea(view, onPoint);
        auto *layer = new terminal::ShareCursorsLayer(session, view);
        layer->setInsets(view->insets());
        layer->setBadgeSize(15);
        layer->setCursors(_share->cursors());
        scroll->setWidget(box);
        _column->addWidget(scroll, 1);
    }
    const bool control = state && state->youControl;
    if (control) {
        _column->addWidget(actionRow(t.t(QStringLiteral("releaseControl")), QStringLiteral("share-release"), [share] {
            try {
                if (share) share->releaseControl();
            } catch (const std::exception &) { }
        }));
    } else {
        const bool asked = state && state->asked;
        auto *ask = new kit::PrimaryButton(asked ? t.asked(_share->hostName()) : t.t(QStringLiteral("askControl")),
                                           [share] {
                                               try {
                                                   if (share) share->requestControl();
                                               } catch (const std::exception &) {
                                                   // The request did not go; the button stays.
                                               }
                                           });
        ask->setObjectName(QStringLiteral("share-ask"));
        ask->setEnabled(!asked);
        _column->addWidget(ask);
    }
}

QCoro::Task<void> showMobileJoin(QWidget *context, std::optional<QString> accountName, QString server,
                                 terminal::TerminalTheme theme, terminal::TerminalFont font)
{
    if (!context) co_return;
    QPointer<QWidget> where(context);
    const QString entry = ::sharing::shareEntryFromClipboard();
    const QString language = ::sharing::shareLanguage();
    const ShareText t(language);
    auto *content = new JoinAlertContent(entry, accountName, language);
    QPointer<JoinAlertContent> fields(content);
    std::vector<AlertAction> actions;
    actions.push_back(
        AlertAction::closingWith(t.t(QStringLiteral("cancel")), QVariant(), QStringLiteral("share-join-cancel")));
    actions.push_back(
        {t.t(QStringLiteral("join")),
         [fields, accountName](AlertBox &box) {
             if (!fields) return;
             const QString text = fields->entryField()->text().trimmed();
             if (::sharing::entryKind(text).isEmpty()) {
                 fields->setError(ShareText(::sharing::shareLanguage()).t(QStringLiteral("invalidEntry")));
                 return;
             }
             QString name = accountName ? *accountName
                                        : (fields->nameField() ? fields->nameField()->text().trimmed() : QString());
             if (name.isEmpty()) name = QStringLiteral("Guest");
             box.close(QVariant(QStringList{text, name}));
         },
         QStringLiteral("share-join-go"), true});
    auto *alert = new AlertBox(t.t(QStringLiteral("joinShared")), content, std::move(actions));
    alert->setObjectName(QStringLiteral("share-join"));
    const QVariant answer = co_await PhoneDialogs::openAlert(context, alert, true, true);
    const QStringList chosen = answer.toStringList();
    if (chosen.size() != 2 || !where) co_return;
    auto *session = new terminal::TerminalSession(t.t(QStringLiteral("sharedSession")), font, theme);
    auto *share = new GuestShare(chosen.at(0), chosen.at(1), session, server);
    share->join();
    PhoneNavigator *navigator = where ? PhoneNavigator::of(where) : nullptr;
    if (!navigator) {
        co_await share->leaveAndDispose();
        share->deleteLater();
        co_return;
    }
    auto *page = new MobileShareGuestPage(*share, language);
    QPointer<MobileShareGuestPage> shown(page);
    QPointer<PhoneNavigator> nav(navigator);
    QObject::connect(page, &MobileShareGuestPage::pageClosed, navigator, [nav, shown] {
        if (nav && shown && nav->top() == shown) nav->pop();
    });
    navigator->push(page);
    co_await qCoro(page, &MobileShareGuestPage::pageClosed);
    co_await share->leaveAndDispose();
    share->deleteLater();
}

} // namespace mobile::sharing
