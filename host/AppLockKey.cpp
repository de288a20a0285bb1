// libsecret before Qt: glib's headers use the word Qt defines as a keyword.
#include <libsecret/secret.h>

#include "host/AppLockKey.h"

#include <sodium.h>

#include <memory>
#include <mutex>
#include <thread>

namespace host {

namespace {

const SecretSchema *schema()
{
    static const SecretSchema s = {"com.quorvane.app-lock",
                                   SECRET_SCHEMA_NONE,
                                   {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

constexpr const char *kAccount = "biometric";
constexpr const char *kProbe = "session-probe";

struct ErrorFree {
    void operator()(GError *e) const { g_error_free(e); }
};
struct ValueUnref {
    void operator()(SecretValue *v) const { secret_value_unref(v); }
};

QByteArray serviceOf(const QString &scope) { return "com.quorvane.app-lock" + scope.toUtf8(); }

} // namespace

AppLockKey::Status AppLockKey::store(const QByteArray &key, QString *error) const
{
    const QByteArray service = serviceOf(_scope);
    std::unique_ptr<SecretValue, ValueUnref> value(
        secret_value_new(key.constData(), key.size(), "application/octet-stream"));
    GError *raw = nullptr;
    const gboolean ok = secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, "Quorvane app lock",
                                                          value.get(), nullptr, &raw, "service", service.constData(),
                                                          "account", kAccount, nullptr);
    std::unique_ptr<GError, ErrorFree> failure(raw);
    if (ok && !failure) return Status::Ok;
    if (error) *error = QString::fromUtf8(failure && failure->message ? failure->message : "unknown failure");
    return Status::NoKeyring;
}

AppLockKey::Status AppLockKey::read(QByteArray &key) const
{
    const QByteArray service = serviceOf(_scope);
    GError *raw = nullptr;
    std::unique_ptr<SecretValue, ValueUnref> value(secret_password_lookup_binary_sync(
        schema(), nullptr, &raw, "service", service.constData(), "account", kAccount, nullptr));
    std::unique_ptr<GError, ErrorFree> failure(raw);
    if (failure) return Status::NoKeyring;
    if (!value) return Status::NotFound;
    gsize length = 0;
    const gchar *bytes = secret_value_get(value.get(), &length);
    key = QByteArray(bytes, qsizetype(length));
    return Status::Ok;
}

void AppLockKey::remove() const
{
    const QByteArray service = serviceOf(_scope);
    GError *raw = nullptr;
    secret_password_clear_sync(schema(), nullptr, &raw, "service", service.constData(), "account", kAccount, nullptr);
    std::unique_ptr<GError, ErrorFree> failure(raw);
}

void openSecretServiceAhead()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Detached: a start that ends at once (a second instance) does not wait for the keyring.
        std::thread([] {
            // No key is ever stored for this account, so the lookup finds nothing and prompts for
            // nothing; what it leaves is the open session.
            GError *raw = nullptr;
            std::unique_ptr<SecretValue, ValueUnref> value(secret_password_lookup_binary_sync(
                schema(), nullptr, &raw, "service", kProbe, "account", kProbe, nullptr));
            std::unique_ptr<GError, ErrorFree> failure(raw);
        }).detach();
    });
}

} // namespace host
