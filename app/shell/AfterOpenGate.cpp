#include "app/shell/AfterOpenGate.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/T.h"
#include "app/shell/RootGates.h"
#include "app/shell/RootTexts.h"
#include "app/shell/RootTypes.h"
#include "app/shell/UpdatePages.h"
#include "data/diagnostics/Product.h"
#include "data/vault/SyncService.h"

#include <QGuiApplication>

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
    if (_required) {
        // Over everything: nothing behind it can be reached.
        _barrier->hide();
        _required->raise();
        return;
    }
    const bool deleted = _sync && _sync->accountDeleted();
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
}

} // namespace shell
