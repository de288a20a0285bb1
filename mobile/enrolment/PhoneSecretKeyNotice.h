#pragma once

#include "data/enrolment/NewDeviceRequest.h"
#include "data/enrolment/OpenVaultKeys.h"
#include "data/vault/SyncCore.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace enrolment {

class PhoneNewDeviceView;

// The full-screen notice of an open vault whose device lacks the account's Secret Key (the account
// began to use one, or it changed on another device): the person approves this device from one
// that is signed in, or types the key from the recovery kit; when the vault then needs its
// password once more, a last stage asks for it so that the device opens the vault by itself
// again. "Later" closes it from its first and its password stage.
class PhoneSecretKeyNotice final : public QWidget {
    Q_OBJECT

public:
    enum class Stage { missing, type, approve, password };

    PhoneSecretKeyNotice(vault::SecretKeyNotice notice, std::shared_ptr<OpenVaultKeys> keys, QString deviceName,
                         QString language, NewDeviceRequest::Starter starter = &NewDeviceRequest::start,
                         QWidget *parent = nullptr);

    Stage stage() const { return _stage; }
    bool busy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }
    const OpenVaultAccount &account() const { return _account; }

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void go(Stage stage);
    void rebuild();
    QCoro::Task<void> loadAccount();
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> received(QString key);
    void typedKey();
    void remember();
    QString text(const char *key) const;
    QString errorOf(const core::Failure &line) const;

    vault::SecretKeyNotice _notice;
    std::shared_ptr<OpenVaultKeys> _keys;
    QString _deviceName;
    QString _language;
    NewDeviceRequest::Starter _starter;
    Stage _stage = Stage::missing;
    QString _typedKey, _password;
    std::optional<QString> _error;
    bool _busy = false;
    bool _closed = false;
    OpenVaultAccount _account;
    QVBoxLayout *_layout;
    QWidget *_page = nullptr;
};

// Covers the main window with the notice; completes once it has closed.
QCoro::Task<void> showPhoneSecretKeyNotice(QWidget *window, vault::SecretKeyNotice notice, QString deviceName,
                                           QString language,
                                           std::shared_ptr<OpenVaultKeys> keys = OpenVaultKeys::core());

} // namespace enrolment
