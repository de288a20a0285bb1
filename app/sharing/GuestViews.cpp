#include "app/sharing/GuestViews.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Motion.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/sharing/ShareDialogs.h"
#include "app/sharing/ShareViews.h"
#include "app/sharing/service/ShareState.h"
#include "app/sharing/service/ShareText.h"
#include "data/sharing/GuestShare.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/FittedTerminal.h"
#include "terminal/view/ShareCursorsLayer.h"
#include "terminal/view/SharePointerArea.h"
#include "terminal/view/TerminalView.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <qcoro/qcorosignal.h>

namespace sharing {
namespace {

// A filled circle in the amber wash, the backdrop of a glyph.
class WashCircle final : public QWidget {
public:
    explicit WashCircle(int size) { setFixedSize(size, size); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kit::T::amberWash());
        p.drawEllipse(rect());
    }
};

using kit::T;

constexpr char32_t kGuestLock = 0xe897;
constexpr char32_t kRaisedHand = 0xe925;
constexpr char32_t kEyeOff = 0xe8f5;
constexpr int kJoinWidth = 460;
constexpr int kNameLimit = 40;
constexpr int kPulseMs = 1400;

kit::FlatButton *guestButton(const QString &label, const QString &key, std::function<void()> action,
                             kit::ColourRole foreground = {}, std::optional<char32_t> icon = std::nullopt)
{
    kit::FlatButton::Options options;
    options.height = 28;
    if (foreground) options.foreground = std::move(foreground);
    if (icon) options.icon = kit::AnyIcon::Source(*icon);
    auto *b = new kit::FlatButton(label, std::move(action), options);
    b->setObjectName(key);
    return b;
}

QWidget *strip(kit::ColourRole colour)
{
    class Strip final : public QWidget {
    public:
        explicit Strip(kit::ColourRole c) : _c(std::move(c)) { }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            p.fillRect(rect(), _c());
            p.fillRect(QRect(0, height() - 1, width(), 1), T::line());
        }

    private:
        kit::ColourRole _c;
    };
    return new Strip(std::move(colour));
}

kit::ElidedText *part(const QString &text, kit::ColourRole colour, const QString &key = {}, int weight = 400)
{
    auto *label = new kit::ElidedText(text, T::font(12, weight), std::move(colour));
    if (!key.isEmpty()) label->setObjectName(key);
    return label;
}

} // namespace

// --- JoinDialog ---

JoinDialog::JoinDialog(QString link, std::optional<QString> accountName, QString language, EntryKind kind,
                       QWidget *parent)
    : QWidget(parent), _accountName(std::move(accountName)), _language(std::move(language)),
      _kind(kind ? std::move(kind) : EntryKind(&sharing::entryKind))
{
    setObjectName(QStringLiteral("share-join-content"));
    setFixedWidth(kJoinWidth);
    const ShareText t(_language);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(kit::dialogMessage(t.t(QStringLiteral("joinHint")), kJoinWidth));
    column->addWidget(new kit::FormLabel(t.t(QStringLiteral("pasteLink"))));
    _entry = new QLineEdit(link);
    _entry->setObjectName(QStringLiteral("share-join-link"));
    _entry->setPlaceholderText(t.t(QStringLiteral("entryPlaceholder")));
    QFont mono(QStringLiteral("Source Code Pro"));
    mono.setPixelSize(14);
    _entry->setFont(mono);
    _entry->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    connect(_entry, &QLineEdit::textEdited, this, [this] { setError(QString()); });
    connect(_entry, &QLineEdit::returnPressed, this, &JoinDialog::join);
    column->addWidget(_entry);
    if (!_accountName) {
        column->addWidget(new kit::FormLabel(t.t(QStringLiteral("yourName"))));
        _name = new QLineEdit;
        _name->setObjectName(QStringLiteral("share-join-name"));
        _name->setMaxLength(kNameLimit);
        connect(_name, &QLineEdit::returnPressed, this, &JoinDialog::join);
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

QString JoinDialog::errorText() const { return _error->isHidden() ? QString() : static_cast<QLabel *>(_error)->text(); }

void JoinDialog::setError(const QString &text)
{
    static_cast<QLabel *>(_error)->setText(text);
    _error->setVisible(!text.isEmpty());
}

void JoinDialog::join()
{
    const QString entry = _entry->text().trimmed();
    if (_kind(entry).isEmpty()) {
        setError(ShareText(_language).t(QStringLiteral("invalidEntry")));
        return;
    }
    QString name = _accountName ? *_accountName : (_name ? _name->text().trimmed() : QString());
    if (name.isEmpty()) name = QStringLiteral("Guest");
    _result = Result{entry, name};
    kit::closeDialogWith(this, QVariant(true));
}

// --- ShareGuestPage ---

ShareGuestPage::ShareGuestPage(GuestShare &share, QString language, QWidget *parent)
    : QWidget(parent), _share(&share), _language(std::move(language))
{
    setObjectName(QStringLiteral("share-guest-page"));
    setAutoFillBackground(false);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _lastStage = int(share.stage());
    QPointer<ShareGuestPage> self(this);
    if (share.session()) {
        share.session()->hooks().onBlockedInput = [self] {
            if (self) self->snack(ShareText(self->_language).t(QStringLiteral("askToType")), 2000);
        };
    }
    share.onNotice = [self](const QString &kind, const QString &name) {
        if (!self || self->_closed) return;
        const ShareText t(self->_language);
        self->snack(t.controlNotice(kind, name), 3000, QStringLiteral("share-control-") + kind);
        if (kind == QLatin1String("granted") && self->_body) {
            if (auto *view = self->_body->findChild<terminal::TerminalView *>()) view->setFocus(Qt::OtherFocusReason);
        }
    };
    connect(&share, &GuestShare::changed, this, &ShareGuestPage::rebuild);
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    rebuild();
}

ShareGuestPage::~ShareGuestPage()
{
    // A window that goes takes its page along: the join waiting for the page ends all the same.
    if (!_closed) {
        _closed = true;
        Q_EMIT pageClosed();
    }
    if (_share) {
        _share->onNotice = {};
        if (_share->session()) _share->session()->hooks().onBlockedInput = {};
    }
}

bool ShareGuestPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ShareGuestPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), T::paper());
}

void ShareGuestPage::setFit(bool fit)
{
    if (fit == _fit) return;
    _fit = fit;
    rebuild();
}

void ShareGuestPage::close()
{
    if (_closed) return;
    _closed = true;
    hide();
    Q_EMIT pageClosed();
}

void ShareGuestPage::snack(const QString &text, int ms, const QString &key)
{
    if (_closed) return;
    kit::ToastOptions options;
    options.life = std::chrono::milliseconds(ms);
    if (auto *toast = kit::showToast(this, text, options); toast && !key.isEmpty()) toast->setObjectName(key);
}

bool ShareGuestPage::tapped()
{
    if (!_share) return true;
    const auto &state = _share->state();
    if (state && state->youControl) return false;
    if (_share->session() && _share->session()->hooks().onBlockedInput) _share->session()->hooks().onBlockedInput();
    return true;
}

void ShareGuestPage::rebuild()
{
    if (!_share || _closed) return;
    const int stage = int(_share->stage());
    if (_lastStage == int(GuestStage::waiting) && stage == int(GuestStage::inside))
        snack(ShareText(_language).letInBy(_share->hostName()), 3000, QStringLiteral("share-let-in-by"));
    _lastStage = stage;
    // Keep the terminal while inside: rebuilding it would drop the view's selection and focus.
    const bool keepBody = _body && stage == int(GuestStage::inside) && _body->property("inside").toBool() &&
        _body->property("fit").toBool() == _fit;
    while (QLayoutItem *item = _column->takeAt(0)) {
        QWidget *w = item->widget();
        if (w && !(keepBody && w == _body)) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    _column->addWidget(topBar());
    _column->addWidget(statusStrip());
    if (!keepBody) {
        _pulse = nullptr;
        if (stage == int(GuestStage::inside)) _body = terminalView();
        else if (stage == int(GuestStage::ended)) _body = endedView();
        else _body = waitingView();
    } else if (auto *fitted = _body->findChild<terminal::FittedTerminal *>()) {
        fitted->setGridSize(_share->cols(), _share->rows());
        fitted->setCursors(_share->cursors());
        fitted->view().setSelectable(_share->state() && _share->state()->guestsCopy);
    } else if (auto *layer = _body->findChild<terminal::ShareCursorsLayer *>()) {
        layer->setCursors(_share->cursors());
    }
    _column->addWidget(_body, 1);
}

QWidget *ShareGuestPage::topBar()
{
    const ShareText t(_language);
    auto *bar = strip(&T::sheet);
    bar->setObjectName(QStringLiteral("share-guest-top"));
    bar->setFixedHeight(52);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(8);
    row->addSpacing(64);
    auto *title = new kit::ElidedText(t.guestTitle(_share->hostName()), T::font(14, 600), &T::text);
    title->setObjectName(QStringLiteral("share-guest-title"));
    row->addWidget(title, 1);
    row->addWidget(new kit::AnyIcon(kit::AnyIcon::Source(kGuestLock), 13, &T::good));
    row->addWidget(new kit::ElidedText(t.t(QStringLiteral("encrypted")), T::font(12, 500), &T::good));
    QPointer<ShareGuestPage> self(this);
    QPointer<GuestShare> share(_share);
    if (_share->stage() == GuestStage::inside) {
        row->addWidget(guestButton(
            t.t(QStringLiteral("fit")), QStringLiteral("share-mode-fit"),
            [self] {
                if (self) self->setFit(true);
            },
            _fit ? kit::ColourRole(&T::amber) : kit::ColourRole()));
        row->addWidget(guestButton(
            t.t(QStringLiteral("actualSize")), QStringLiteral("share-mode-actual"),
            [self] {
                if (self) self->setFit(false);
            },
            _fit ? kit::ColourRole() : kit::ColourRole(&T::amber)));
        const auto &state = _share->state();
        if (!state || !state->youControl) {
            const bool asked = state && state->asked;
            auto *ask = guestButton(
                asked ? t.asked(_share->hostName()) : t.t(QStringLiteral("askControl")), QStringLiteral("share-ask"),
                [share] {
                    try {
                        if (share) share->requestControl();
                    } catch (const std::exception &) {
                        // The request did not reach the host; the button stays to try again.
                    }
                },
                &T::amber, kRaisedHand);
            ask->setEnabled(!asked);
            row->addWidget(ask);
        } else {
            row->addWidget(guestButton(t.t(QStringLiteral("releaseControl")), QStringLiteral("share-release"), [share] {
                try {
                    if (share) share->releaseControl();
                } catch (const std::exception &) { }
            }));
        }
    }
    row->addWidget(guestButton(t.t(QStringLiteral("leave")), QStringLiteral("share-leave"), [self] {
        if (self) self->close();
    }));
    return bar;
}

QWidget *ShareGuestPage::statusStrip()
{
    const auto &state = _share->state();
    if (_share->stage() != GuestStage::inside || !state) {
        auto *none = new QWidget;
        none->setObjectName(QStringLiteral("share-guest-status"));
        none->setFixedHeight(0);
        return none;
    }
    const ShareText t(_language);
    auto *bar = strip(state->youControl ? kit::ColourRole(&T::amberWash) : kit::ColourRole(&T::raised));
    bar->setObjectName(QStringLiteral("share-guest-status"));
    bar->setFixedHeight(26);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(10);
    const QString typerId = QString::fromStdString(state->typingId);
    const QString typerName = QString::fromStdString(state->typingName);
    const QString hostName = QString::fromStdString(state->hostName);
    QString mark, markName;
    if (state->youControl) mark = QString::fromStdString(state->myId), markName = _share->name();
    else if (!typerId.isEmpty()) mark = typerId, markName = typerName;
    else markName = hostName;
    auto *badge = new ShareBadge(mark, markName, 15);
    badge->setObjectName(QStringLiteral("share-guest-badge"));
    row->addWidget(badge);
    QString typing;
    if (state->youControl) typing = t.t(QStringLiteral("youHaveControl"));
    else {
        QString who = !typerName.isEmpty() ? typerName : hostName;
        if (who.isEmpty()) who = t.t(QStringLiteral("hostHere"));
        typing = t.typingName(who);
    }
    row->addWidget(part(typing, state->youControl ? kit::ColourRole(&T::amber) : kit::ColourRole(&T::text),
                        QStringLiteral("share-guest-typing"), 600));
    QStringList watchers;
    for (const auto &w : state->watching) watchers << QString::fromStdString(w);
    row->addWidget(part(t.watching(watchers.join(QStringLiteral(", "))), &T::textMuted), 1);
    if (_share->pending()) row->addWidget(part(t.pending(hostName), &T::warning, QStringLiteral("share-pending")));
    else if (_share->rejected())
        row->addWidget(part(t.rejected(*_share->rejected()), &T::danger, QStringLiteral("share-rejected")));
    if (!_share->hostOnline()) row->addWidget(part(t.t(QStringLiteral("hostAway")), &T::warning));
    if (state->production) row->addWidget(part(t.t(QStringLiteral("production")), &T::production));
    if (state->recorded) {
        auto *dot = new ShareDot(&T::danger);
        dot->setObjectName(QStringLiteral("share-guest-recorded-dot"));
        row->addWidget(dot, 0, Qt::AlignVCenter);
        row->addWidget(part(t.t(QStringLiteral("recordedByHost")), &T::textMuted));
    }
    if (state->hidden) {
        row->addWidget(new kit::AnyIcon(kit::AnyIcon::Source(kEyeOff), 13, &T::textMuted));
        row->addWidget(part(t.t(QStringLiteral("guestHidden")), &T::textMuted, QStringLiteral("share-guest-hidden")));
    }
    if (!state->guestsCopy)
        row->addWidget(part(t.t(QStringLiteral("guestNoCopy")), &T::textMuted, QStringLiteral("share-guest-no-copy")));
    return bar;
}

QWidget *ShareGuestPage::waitingView()
{
    const ShareText t(_language);
    auto *outer = new QWidget;
    outer->setObjectName(QStringLiteral("share-guest-waiting-view"));
    auto *centre = new QVBoxLayout(outer);
    centre->addStretch(1);
    auto *box = new QWidget;
    box->setFixedWidth(380);
    auto *column = new QVBoxLayout(box);
    column->setSpacing(12);
    // The share glyph on an amber circle of 56, which pulses while the host has not let the guest in.
    auto *circle = new WashCircle(56);
    circle->setObjectName(QStringLiteral("share-guest-pulse"));
    auto *inCircle = new QVBoxLayout(circle);
    inCircle->setContentsMargins(0, 0, 0, 0);
    inCircle->addWidget(new kit::AnyIcon(kit::QvGlyph::share, 24, &T::amber), 0, Qt::AlignCenter);
    column->addWidget(circle, 0, Qt::AlignHCenter);
    if (!kit::Motion::reduced()) {
        _pulse = new QVariantAnimation(circle);
        _pulse->setStartValue(0.35);
        _pulse->setEndValue(1.0);
        _pulse->setDuration(kPulseMs);
        _pulse->setEasingCurve(QEasingCurve::InOutQuad);
        connect(_pulse, &QVariantAnimation::finished, _pulse, [pulse = _pulse] {
            pulse->setDirection(pulse->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                  : QAbstractAnimation::Forward);
            pulse->start();
        });
        auto *fade = new QGraphicsOpacityEffect(circle);
        circle->setGraphicsEffect(fade);
        connect(_pulse, &QVariantAnimation::valueChanged, fade,
                [fade](const QVariant &v) { fade->setOpacity(v.toDouble()); });
        _pulse->start();
    }
    const QString heading = _share->stage() == GuestStage::joining ? t.t(QStringLiteral("connecting"))
                                                                   : t.waitingFor(_share->hostName());
    auto *title = new kit::KitLabel(heading, T::font(16, 600), &T::text);
    title->setObjectName(QStringLiteral("share-guest-waiting"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    QPointer<ShareGuestPage> self(this);
    column->addWidget(guestButton(t.t(QStringLiteral("cancel")), QStringLiteral("share-guest-cancel"),
                                  [self] {
                                      if (self) self->close();
                                  }),
                      0, Qt::AlignHCenter);
    if (_share->code()) {
        // The check code shows at once: a join by code has nothing else to prove the relay kept
        // the keys.
        auto *code = new kit::KitLabel(t.guestCheckCode(*_share->code()), T::font(13, 500), &T::text);
        code->setObjectName(QStringLiteral("share-code"));
        code->setAlignment(Qt::AlignCenter);
        code->setWordWrap(true);
        code->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(code);
        if (_share->byCode()) {
            auto *compare = new kit::KitLabel(t.t(QStringLiteral("guestCompareCode")), T::font(12), &T::warning);
            compare->setObjectName(QStringLiteral("share-compare-code"));
            compare->setAlignment(Qt::AlignCenter);
            compare->setWordWrap(true);
            column->addWidget(compare);
        }
    }
    centre->addWidget(box, 0, Qt::AlignHCenter);
    centre->addStretch(1);
    return outer;
}

QWidget *ShareGuestPage::endedView()
{
    const ShareText t(_language);
    auto *outer = new QWidget;
    auto *centre = new QVBoxLayout(outer);
    centre->addStretch(1);
    auto *text = new kit::KitLabel(t.ended(_share->endReason().value_or(QStringLiteral("other"))), T::font(15),
                                   &T::text);
    text->setObjectName(QStringLiteral("share-guest-ended"));
    if (_share->error() && shareErrorCode(*_share->error()).isEmpty())
        text->setText(text->text() + QStringLiteral("\n\n") + _share->error()->text);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    centre->addWidget(text, 0, Qt::AlignHCenter);
    QPointer<ShareGuestPage> self(this);
    auto *close = new kit::PrimaryButton(t.t(QStringLiteral("close")), [self] {
        if (self) self->close();
    });
    close->setObjectName(QStringLiteral("share-guest-close"));
    centre->addWidget(close, 0, Qt::AlignHCenter);
    centre->addStretch(1);
    return outer;
}

QWidget *ShareGuestPage::terminalView()
{
    terminal::TerminalSession *session = _share->session();
    auto *holder = new QWidget;
    holder->setObjectName(_fit ? QStringLiteral("share-guest-fit") : QStringLiteral("share-guest-actual"));
    holder->setProperty("inside", true);
    holder->setProperty("fit", _fit);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    const bool copy = _share->state() && _share->state()->guestsCopy;
    QPointer<ShareGuestPage> self(this);
    QPointer<GuestShare> share(_share);
    const auto onPoint = [share](std::optional<int> row, std::optional<int> col) {
        if (share) share->pointAt(row, col);
    };
    const auto onTap = [self] { return self ? self->tapped() : true; };
    if (_fit) {
        auto *fitted = new terminal::FittedTerminal(session, _share->cols(), _share->rows());
        fitted->setInsets({8, 8, 8, 8});
        fitted->setCursors(_share->cursors());
        fitted->setOnPoint(onPoint);
        fitted->view().setSelectable(copy);
        fitted->view().callbacks().onTap = onTap;
        column->addWidget(fitted);
        return holder;
    }
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *box = new QWidget;
    const double cell = session ? session->renderer().metrics(devicePixelRatioF()).width : 8;
    box->setFixedWidth(int(std::ceil(_share->cols() * cell + 20)));
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(0, 0, 0, 0);
    auto *view = new terminal::TerminalView(session, box);
    view->setInsets({8, 8, 8, 8});
    view->setSelectable(copy);
    view->callbacks().onTap = onTap;
    boxColumn->addWidget(view);
    new terminal::SharePointerArea(view, onPoint);
    auto *layer = new terminal::ShareCursorsLayer(session, view);
    layer->setInsets(view->insets());
    layer->setBadgeSize(15);
    layer->setCursors(_share->cursors());
    view->installEventFilter(layer);
    scroll->setWidget(box);
    scroll->setWidgetResizable(false);
    box->setMinimumHeight(400);
    column->addWidget(scroll);
    return holder;
}

// --- Flows ---

QCoro::Task<void> showJoinDialog(QWidget *context, std::optional<QString> link, std::optional<QString> accountName,
                                 QString server, const terminal::TerminalTheme &theme,
                                 const terminal::TerminalFont &font)
{
    if (!context) co_return;
    QPointer<QWidget> where(context);
    const terminal::TerminalTheme keptTheme = theme;
    const terminal::TerminalFont keptFont = font;
    const bool given = link.has_value();
    const QString start = given ? *link : shareEntryFromClipboard();
    const QString language = shareLanguage();
    const ShareText t(language);
    auto *content = new JoinDialog(start, accountName, language);
    QPointer<JoinDialog> dialog(content);
    auto *cancel = guestButton(t.t(QStringLiteral("cancel")), QStringLiteral("share-join-cancel"), {});
    cancel->setOnPressed([cancel] { kit::closeDialogWith(cancel, QVariant()); });
    auto *go = new kit::PrimaryButton(t.t(QStringLiteral("join")), [dialog] {
        if (dialog) dialog->join();
    });
    go->setObjectName(QStringLiteral("share-join-go"));
    auto *card = new kit::DialogCard(t.t(QStringLiteral("joinShared")), content, {cancel, go});
    card->setObjectName(QStringLiteral("share-join"));
    kit::ModalOptions options;
    // A link handed over by the system opens whatever shows; the menu's dialog is guarded.
    options.guard = !given;
    auto opening = kit::openDialog(context, card, options);
    const std::optional<QVariant> closed = co_await std::move(opening);
    if (!closed || !dialog || !where) co_return;
    const auto result = dialog->result();
    if (!result) co_return;
    const QString entry = result->entry;
    const QString name = result->name;
    co_await openGuest(where, entry, name, server, keptTheme, keptFont);
}

QCoro::Task<void> openGuest(QWidget *context, QString entry, QString name, QString server,
                            terminal::TerminalTheme theme, terminal::TerminalFont font)
{
    if (!context) co_return;
    const QString language = shareLanguage();
    auto *session = new terminal::TerminalSession(ShareText(language).t(QStringLiteral("sharedSession")), font, theme);
    auto *share = new GuestShare(entry, name, session, server);
    share->join();
    QPointer<QWidget> window(context->window());
    if (!window) {
        co_await share->leaveAndDispose();
        share->deleteLater();
        co_return;
    }
    auto *page = new ShareGuestPage(*share, language, window);
    page->show();
    page->raise();
    QPointer<ShareGuestPage> shown(page);
    if (!page->closed()) co_await qCoro(page, &ShareGuestPage::pageClosed);
    if (shown) shown->deleteLater();
    co_await share->leaveAndDispose();
    share->deleteLater();
}

} // namespace sharing
