#include "app/keys/views/KeyWaitGate.h"

#include "app/keys/views/FingerprintAsk.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Toast.h"
#include "core_api/ShownText.h"
#include "data/keys/KeyTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"

#include <QVBoxLayout>

#include <exception>

namespace keys {

namespace {

QCoro::Task<bool> verifyInCore(QWidget *context, QString memberId, QString email, QString language)
{
    const KeyTexts t(language);
    QPointer<QWidget> at(context);
    QString print;
    try {
        auto asking = KeyWaits::coreFingerprint(memberId);
        print = co_await std::move(asking);
    } catch (const std::exception &error) {
        if (at) kit::showToast(at, t.t("waitVerifyFailed", {{QStringLiteral("error"), core::shownError(error)}}));
        co_return false;
    }
    if (!at) co_return false;
    auto *content = new QWidget;
    content->setFixedWidth(440);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *confirm = new kit::PrimaryButton(t.t("waitVerifyButton"), nullptr);
    confirm->setObjectName(QStringLiteral("key-wait-confirm"));
    confirm->setEnabled(false);
    QPointer<kit::PrimaryButton> confirmAt(confirm);
    column->addWidget(new FingerprintAsk(print, email, language, [confirmAt](bool match) {
        if (confirmAt) confirmAt->setEnabled(match);
    }));
    confirm->setOnPressed([confirm] { kit::closeDialogWith(confirm, true); });
    auto *cancel = new kit::FlatButton(t.t("cancel"), nullptr);
    cancel->setOnPressed([cancel] { kit::closeDialogWith(cancel, false); });
    auto *card = new kit::DialogCard(t.t("waitVerifyButton"), content, {cancel, confirm});
    card->setObjectName(QStringLiteral("key-wait-dialog"));
    kit::ModalOptions options;
    options.dismissible = false;
    auto dialog = kit::openDialog(at, card, options);
    const std::optional<QVariant> answer = co_await std::move(dialog);
    if (!answer || !answer->toBool()) co_return false;
    try {
        auto marking = KeyWaits::markVerified(memberId, print);
        co_await std::move(marking);
    } catch (const std::exception &error) {
        if (at) kit::showToast(at, t.t("waitVerifyFailed", {{QStringLiteral("error"), core::shownError(error)}}));
        co_return false;
    }
    co_return true;
}

} // namespace

std::function<QCoro::Task<std::vector<KeyWaitMember>>()> &KeyWaitGate::members()
{
    static std::function<QCoro::Task<std::vector<KeyWaitMember>>()> seam = KeyWaits::coreMembers;
    return seam;
}

KeyWaits::FingerprintOf &KeyWaitGate::fingerprintOf()
{
    static KeyWaits::FingerprintOf seam = KeyWaits::coreFingerprint;
    return seam;
}

std::function<QCoro::Task<bool>(QWidget *, QString, QString, QString)> &KeyWaitGate::verifier()
{
    static std::function<QCoro::Task<bool>(QWidget *, QString, QString, QString)> seam = verifyInCore;
    return seam;
}

KeyWaitGate::KeyWaitGate(vault::SyncService &sync, const vault::AppData &data, std::function<QString()> language,
                         MakeBar makeBar, QWidget *content, QWidget *parent)
    : QWidget(parent), _sync(sync), _data(data), _language(std::move(language)), _makeBar(std::move(makeBar))
{
    setObjectName(QStringLiteral("key-wait-gate"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _column->addWidget(content, 1);
}

KeyWaitGate::~KeyWaitGate() { *_alive = false; }

void KeyWaitGate::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!_listening) {
        _listening = connect(&_sync, &vault::SyncService::changed, this, [this] { run(); });
        run();
    }
}

void KeyWaitGate::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    disconnect(_listening);
    _listening = {};
}

void KeyWaitGate::run()
{
    const std::vector<wire::UnverifiedVaultKey> list = _sync.unverifiedKeys();
    const QString signature = KeyWaits::signature(list);
    if (signature == _signature) return;
    _signature = signature;
    [](QPointer<KeyWaitGate> self, std::shared_ptr<bool> alive, std::vector<wire::UnverifiedVaultKey> list,
       QString signature) -> QCoro::Task<void> {
        std::vector<KeyWaitMember> team;
        if (!list.empty()) {
            auto asking = KeyWaitGate::members()();
            team = co_await std::move(asking);
            if (!*alive || !self) co_return;
        }
        const vault::AppData *data = &self->_data;
        const QString language = self->_language();
        auto building = KeyWaits::build(
            list, data->unverified, std::move(team),
            [data, language, alive](const QString &id) {
                return *alive ? KeyWaits::vaultName(*data, language, id) : id;
            },
            fingerprintOf());
        std::vector<KeyWait> waits = co_await std::move(building);
        // Only the computation of the latest list is shown. A gate hidden meanwhile takes it all
        // the same: showing it again finds the same list and computes nothing, so a dropped
        // result would leave the bar stale.
        if (!*alive || !self || self->_signature != signature) co_return;
        self->showWaits(std::move(waits));
    }(this, _alive, list, signature);
}

void KeyWaitGate::showWaits(std::vector<KeyWait> waits)
{
    _waits = std::move(waits);
    if (_bar) {
        _column->removeWidget(_bar);
        _bar->deleteLater();
        _bar = nullptr;
    }
    if (!_waits.empty()) {
        _bar = _makeBar(*this, _waits);
        _column->insertWidget(0, _bar);
    }
    Q_EMIT waitsChanged();
}

QCoro::Task<void> KeyWaitGate::verify(KeyWait wait)
{
    if (!wait.memberId) co_return;
    QPointer<KeyWaitGate> self(this);
    auto asking = verifier()(this, *wait.memberId, wait.memberEmail.value_or(QString()), _language());
    const bool verified = co_await std::move(asking);
    if (!self || !verified) co_return;
    auto syncing = _sync.syncNow();
    co_await std::move(syncing);
}

} // namespace keys
