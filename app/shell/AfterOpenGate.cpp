#include "app/shell/AfterOpenGate.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/T.h"
#include "app/shell/RootGates.h"
#include "app/shell/RootTexts.h"
#include "app/shell/RootTypes.h"
#include "app/shell/UpdatePages.h"
#include "data/diagnostics/Consent.h"
#include "data/diagnostics/CrashReports.h"
#include "data/diagnostics/Product.h"
#include "data/diagnostics/UsageSignal.h"
#include "data/vault/SyncService.h"

#include <QGuiApplication>

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace shell {

namespace {

// A scrim that takes every pointer and key, with the notice card in its middle.
class Barrier final : public QWidget {
public:
    explicit Barrier(QWidget *parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), kit::T::scrim()); }
};

class Card final : public QWidget {
public:
    explicit Card(QWidget *parent) : QWidget(parent) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(kit::T::line());
        p.setBrush(kit::T::sheet());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

// The card docked at the bottom that asks once whether to share usage statistics or crash
// reports; "What is sent" shows what and goes.
QWidget *questionCard(bool usage, const QString &language, std::function<void(bool)> answer, QWidget *parent)
{
    const product::ConsentTexts t(language);
    auto *card = new Card(parent);
    card->setObjectName(usage ? QStringLiteral("usage-question") : QStringLiteral("crash-question"));
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 90));
    card->setGraphicsEffect(shadow);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(6);
    auto *title = rootText(usage ? t.usageTitle() : t.crashTitle(), 15, 600, false);
    title->setAlignment(Qt::AlignLeft);
    auto *text = rootText(usage ? t.usageText() : t.crashText(), 13, 400, true);
    text->setAlignment(Qt::AlignLeft);
    auto *sent = rootText(usage ? t.usageSent() : t.crashSent(), 12, 400, true);
    sent->setAlignment(Qt::AlignLeft);
    sent->setObjectName(QStringLiteral("usage-question-what-text"));
    sent->hide();
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addWidget(sent);
    layout->addSpacing(4);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto *what = new kit::FlatButton(t.whatIsSent(), nullptr, card);
    what->setObjectName(QStringLiteral("usage-question-what"));
    QPointer<QLabel> shown(sent);
    QPointer<kit::FlatButton> whatButton(what);
    what->setOnPressed([shown, whatButton] {
        if (shown) shown->show();
        if (whatButton) whatButton->hide();
    });
    auto *no = new kit::FlatButton(
        t.noThanks(), [answer] { answer(false); }, card);
    no->setObjectName(QStringLiteral("usage-question-no"));
    auto *yes = new kit::PrimaryButton(
        t.share(), [answer] { answer(true); }, card);
    yes->setObjectName(QStringLiteral("usage-question-share"));
    buttons->addWidget(what);
    buttons->addWidget(no);
    buttons->addWidget(yes);
    layout->addLayout(buttons);
    return card;
}

} // namespace

AfterOpenGate::AfterOpenGate(vault::SyncService *sync, QWidget *child, app::AppLock *lock, QString language,
                             QWidget *parent)
    : QWidget(parent), _sync(sync), _product(product::ProductService::current()), _lock(lock),
      _language(std::move(language)), _child(child), _barrier(new Barrier(this))
{
    setObjectName(QStringLiteral("after-open-gate"));
    _child->setParent(this);
    auto *card = new Card(_barrier);
    card->setObjectName(QStringLiteral("account-deleted"));
    card->setFixedWidth(360);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(10);
    auto *title = rootText(RootTexts::current().accountDeleted, 17, 600, false);
    title->setAlignment(Qt::AlignLeft);
    auto *text = rootText(RootTexts::current().accountDeletedText, 13, 400, true);
    text->setAlignment(Qt::AlignLeft);
    auto *ok = new kit::PrimaryButton(RootTexts::current().ok, [this] {
        // Taking the flag clears it; the notice goes with it.
        if (_sync) _sync->takeAccountDeleted();
        rebuild();
    });
    ok->setObjectName(QStringLiteral("account-deleted-ok"));
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addSpacing(6);
    layout->addWidget(ok, 0, Qt::AlignRight);
    auto *centre = new QVBoxLayout(_barrier);
    centre->addWidget(card, 0, Qt::AlignCenter);
    if (_sync)
        // A change heard while widgets are being laid out is acted on after that pass.
        connect(_sync, &vault::SyncService::changed, this,
                [this] { QTimer::singleShot(0, this, &AfterOpenGate::rebuild); });
    if (_product) {
        connect(_product, &product::ProductService::changed, this,
                [this] { QTimer::singleShot(0, this, &AfterOpenGate::rebuild); });
        // Back in front, the release is checked again when it is due.
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive && _product && StartUpState::versionKnown()) _product->autoCheck();
        });
    }
    const auto later = [this] { QTimer::singleShot(0, this, &AfterOpenGate::rebuild); };
    connect(&product::UsageSignal::shared(), &product::UsageSignal::changed, this, later);
    connect(&product::CrashReports::shared(), &product::CrashReports::changed, this, later);
    rebuild();
}

bool AfterOpenGate::showsAccountDeleted() const { return !_barrier->isHidden(); }

void AfterOpenGate::rebuild()
{
    // The server's demand names no version; the release answer names the one to install.
    std::optional<product::UpdateInfo> required;
    if (_sync && _sync->updateRequired()) {
        required = product::UpdateInfo{};
        required->url = product::downloadPage();
    } else if (_product && _product->release() && _product->release()->required) {
        required = *_product->release();
    }
    const QString requiredFor = required ? required->label() : QString();
    if (!required || requiredFor != _requiredFor) {
        delete _required;
        _requiredFor.clear();
    }
    if (required && !_required) {
        _required = new UpdateRequiredPage(*required, _sync, _lock, _language, this);
        _required->setGeometry(rect());
        _required->show();
        _requiredFor = requiredFor;
    }
    const bool deleted = _sync && _sync->accountDeleted();
    // A question comes only once its choice was read, so a slow read cannot ask twice.
    const bool mayAsk = _sync && !required && !deleted;
    const product::UsageSignal &usage = product::UsageSignal::shared();
    const product::CrashReports &crashes = product::CrashReports::shared();
    QString question;
    if (mayAsk && usage.loaded() && !usage.asked()) question = QStringLiteral("usage");
    else if (mayAsk && crashes.loaded() && !crashes.asked()) question = QStringLiteral("crash");
    if (question != _questionKind) {
        // The card's shadow reaches past its edges: all it covered is drawn again once it goes.
        if (_question) {
            const QRect covered = _question->geometry().adjusted(-24, -24, 24, 24);
            delete _question;
            update(covered);
        }
        _questionKind = question;
        if (!question.isEmpty()) {
            const bool both = question == QLatin1String("usage");
            _question = questionCard(
                both, _language,
                [both](bool share) {
                    if (both) product::UsageSignal::shared().setEnabled(share);
                    product::CrashReports::shared().setEnabled(share);
                },
                this);
            _question->installEventFilter(this);
            placeQuestion();
            _question->show();
        }
    }
    if (_question) _question->raise();
    if (_required) {
        // Over everything: nothing behind it can be reached.
        _barrier->hide();
        _required->raise();
        return;
    }
    _barrier->setVisible(deleted);
    if (deleted) {
        _barrier->raise();
        _barrier->setFocus();
    }
}

void AfterOpenGate::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _child->setGeometry(rect());
    _barrier->setGeometry(rect());
    if (_required) _required->setGeometry(rect());
    placeQuestion();
}

bool AfterOpenGate::eventFilter(QObject *watched, QEvent *event)
{
    // "What is sent" grows the card: it keeps its bottom edge.
    if (watched == _question && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, &AfterOpenGate::placeQuestion);
    return QWidget::eventFilter(watched, event);
}

void AfterOpenGate::placeQuestion()
{
    if (!_question) return;
    const int width = std::min(440, this->width() - 24);
    const int height = _question->heightForWidth(width) > 0 ? _question->heightForWidth(width)
                                                            : _question->sizeHint().height();
    _question->setGeometry((this->width() - width) / 2, this->height() - 12 - height, width, height);
}

} // namespace shell
