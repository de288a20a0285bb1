#include "app/lock/service/AppLockBackend.h"

#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"
#include "app/lock/service/AppLock.h"
#include "core_api/modules/AppLock.h"
#include "core_api/modules/Vault.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <stdexcept>

namespace app {

namespace {

const QString kChannel = QStringLiteral("quorvane/applock");

QPointer<channels::BinaryMessenger> &messenger()
{
    static QPointer<channels::BinaryMessenger> held;
    return held;
}

std::function<void()> &systemLockAction()
{
    static std::function<void()> action;
    return action;
}

bool &handlerInstalled()
{
    static bool installed = false;
    return installed;
}

void installEventHandler()
{
    if (handlerInstalled() || !messenger()) return;
    handlerInstalled() = true;
    channels::MethodChannel(messenger(), kChannel)
        .setMethodCallHandler([](const channels::MethodCall &call, channels::MethodResult result) {
            if (call.method == QLatin1String("systemLocked")) {
                if (systemLockAction()) systemLockAction()();
                return result.success();
            }
            if (call.method == QLatin1String("background")) {
                if (AppLock::current()) AppLock::current()->wentAway();
                return result.success();
            }
            if (call.method == QLatin1String("active"))
                return result.success(AppLock::current() ? AppLock::current()->answerActive() : true);
            result.success();
        });
}

QCoro::Task<QVariant> invoke(const QString &method, const QVariant &arguments = {})
{
    if (!messenger()) throw channels::MissingPluginException((kChannel + QLatin1Char('/') + method).toStdString());
    installEventHandler();
    const channels::MethodChannel channel(messenger(), kChannel);
    co_return co_await channel.invokeMethod(method, arguments);
}

std::vector<uint8_t> bytesOf(const QVariant &answer)
{
    std::vector<uint8_t> out;
    if (answer.typeId() == QMetaType::QByteArray) {
        QByteArray bytes = answer.toByteArray();
        out.assign(bytes.begin(), bytes.end());
        std::fill(bytes.begin(), bytes.end(), '\0');
    } else if (answer.typeId() == QMetaType::QVariantList) {
        for (const QVariant &v : answer.toList()) out.push_back(uint8_t(v.toUInt()));
    }
    return out;
}

bool isBytes(const QVariant &answer)
{
    return answer.typeId() == QMetaType::QByteArray || answer.typeId() == QMetaType::QVariantList;
}

} // namespace

void wipeKey(std::vector<uint8_t> &key)
{
    volatile uint8_t *bytes = key.data();
    for (size_t i = 0; i < key.size(); ++i) bytes[i] = 0;
}

void SystemBiometricKeychain::setMessenger(channels::BinaryMessenger *value)
{
    messenger() = value;
    handlerInstalled() = false;
    installEventHandler();
}

void SystemBiometricKeychain::onSystemLocked(std::function<void()> action)
{
    systemLockAction() = std::move(action);
    installEventHandler();
}

QCoro::Task<Biometry> SystemBiometricKeychain::kind()
{
    QString answer;
    try {
        const QString method = QStringLiteral("biometry");
        const QVariant reply = co_await invoke(method);
        answer = reply.toString();
    } catch (const channels::MissingPluginException &) {
        co_return Biometry::none;
    }
    if (answer == QLatin1String("faceId")) co_return Biometry::faceId;
    if (answer == QLatin1String("touchId")) co_return Biometry::touchId;
    if (answer == QLatin1String("opticId")) co_return Biometry::opticId;
    co_return Biometry::none;
}

QCoro::Task<std::vector<uint8_t>> SystemBiometricKeychain::create()
{
    const QString method = QStringLiteral("create");
    const QVariant answer = co_await invoke(method);
    std::vector<uint8_t> key = bytesOf(answer);
    if (key.size() != 32) {
        wipeKey(key);
        throw std::logic_error("The keychain did not keep the key.");
    }
    co_return key;
}

QCoro::Task<BiometricRead> SystemBiometricKeychain::read(QString reason, QString cancel)
{
    const QVariantMap arguments{{QStringLiteral("reason"), reason}, {QStringLiteral("cancel"), cancel}};
    std::function<QCoro::Task<QVariant>()> ask = [arguments]() -> QCoro::Task<QVariant> {
        const QString method = QStringLiteral("read");
        const QVariant reply = co_await invoke(method, arguments);
        co_return reply;
    };
    auto asking = AppLock::whileSystemAsks(std::move(ask));
    const QVariant answer = co_await asking;
    if (isBytes(answer)) co_return BiometricRead{bytesOf(answer), BiometricResult::opened};
    const QString text = answer.toString();
    if (text == QLatin1String("cancelled")) co_return BiometricRead{std::nullopt, BiometricResult::cancelled};
    if (text == QLatin1String("invalidated")) co_return BiometricRead{std::nullopt, BiometricResult::invalidated};
    if (text == QLatin1String("lockout")) co_return BiometricRead{std::nullopt, BiometricResult::lockout};
    co_return BiometricRead{std::nullopt, BiometricResult::failed};
}

QCoro::Task<void> SystemBiometricKeychain::remove()
{
    const QString method = QStringLiteral("delete");
    co_await invoke(method);
}

QCoro::Task<void> SystemBiometricKeychain::setPrivacy(bool on)
{
    const QString method = QStringLiteral("privacy");
    const QVariant value(on);
    co_await invoke(method, value);
}

QCoro::Task<void> SystemBiometricKeychain::uncover()
{
    const QString method = QStringLiteral("uncover");
    co_await invoke(method);
}

ZelvAppLockBackend::ZelvAppLockBackend(QString databasePath, LocalKeyRef localKeyRef)
    : _path(std::move(databasePath)), _localKeyRef(std::move(localKeyRef))
{ }

QCoro::Task<std::optional<wire::AppLockInfo>> ZelvAppLockBackend::status()
{
    if (!QFileInfo::exists(_path)) co_return std::nullopt;
    const std::vector<uint8_t> key = co_await _localKeyRef();
    const std::string path = _path.toStdString();
    co_return co_await core::applock::appLockStatus(path, key);
}

QCoro::Task<void> ZelvAppLockBackend::unlockPassword(QString password)
{
    const std::vector<uint8_t> key = co_await _localKeyRef();
    const std::optional<std::string> secretKey = co_await core::vault::keychainSecretKeyRead();
    const std::string path = _path.toStdString();
    std::string secret = password.toStdString();
    try {
        co_await core::vault::vaultUnlock(path, key, secret, secretKey);
    } catch (...) {
        std::fill(secret.begin(), secret.end(), '\0');
        throw;
    }
    std::fill(secret.begin(), secret.end(), '\0');
}

QCoro::Task<wire::PinAnswer> ZelvAppLockBackend::unlockPin(QString pin)
{
    const std::vector<uint8_t> key = co_await _localKeyRef();
    const std::optional<std::string> secretKey = co_await core::vault::keychainSecretKeyRead();
    const std::string path = _path.toStdString();
    std::string digits = pin.toStdString();
    wire::PinAnswer answer;
    try {
        answer = co_await core::applock::appLockUnlockPin(path, key, digits, secretKey);
    } catch (...) {
        std::fill(digits.begin(), digits.end(), '\0');
        throw;
    }
    std::fill(digits.begin(), digits.end(), '\0');
    co_return answer;
}

QCoro::Task<void> ZelvAppLockBackend::unlockBiometric(std::vector<uint8_t> biometricKey)
{
    try {
        const std::vector<uint8_t> key = co_await _localKeyRef();
        const std::optional<std::string> secretKey = co_await core::vault::keychainSecretKeyRead();
        const std::string path = _path.toStdString();
        co_await core::applock::appLockUnlockBiometric(path, key, biometricKey, secretKey);
    } catch (...) {
        wipeKey(biometricKey);
        throw;
    }
    wipeKey(biometricKey);
}

QCoro::Task<void> ZelvAppLockBackend::forgetBiometric()
{
    const std::vector<uint8_t> key = co_await _localKeyRef();
    const std::string path = _path.toStdString();
    co_await core::applock::appLockForgetBiometric(path, key);
}

} // namespace app
