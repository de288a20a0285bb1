#include "data/keys/KeyInspections.h"

#include "core_api/CoreErrors.h"
#include "core_api/modules/Tools.h"

#include <QCryptographicHash>
#include <QFuture>
#include <QHash>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <array>
#include <string>
#include <string_view>

namespace keys {

namespace {

constexpr qsizetype kCacheLimit = 512;
int calls = 0;

QByteArray cacheKey(const QString &privateKey, const std::optional<QString> &passphrase)
{
    static const QByteArray salt = [] {
        std::array<quint32, 8> words{};
        QRandomGenerator::system()->fillRange(words.data(), words.size());
        return QByteArray(reinterpret_cast<const char *>(words.data()), sizeof words);
    }();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(salt);
    hash.addData(privateKey.toUtf8());
    hash.addData(QByteArrayView("\0", 1));
    if (passphrase) {
        hash.addData(QByteArrayView("\1", 1));
        hash.addData(passphrase->toUtf8());
    }
    return hash.result();
}

} // namespace

namespace {

QHash<QByteArray, KeyInspection> &cache()
{
    static QHash<QByteArray, KeyInspection> kept;
    return kept;
}

void keep(const QByteArray &key, const KeyInspection &inspection)
{
    if (cache().size() >= kCacheLimit) cache().clear();
    cache().insert(key, inspection);
}

// The core's answer; thread-safe (the texts are the caller's copies, wiped here).
KeyInspection askCore(std::string text, std::optional<std::string> pass)
{
    KeyInspection out;
    try {
        const wire::KeyDetails details = core::tools::keyInspect(text, pass);
        out.readable = true;
        out.needsPassphrase = details.needsPassphrase;
        if (details.publicKey) out.publicKey = QString::fromStdString(*details.publicKey);
    } catch (const core::CoreMessage &error) {
        // Not a private key the core reads, or one asking for too many derivation rounds.
        out.tooManyRounds = std::string_view(error.what()).find("rounds") != std::string_view::npos;
    }
    std::fill(text.begin(), text.end(), '\0');
    if (pass) std::fill(pass->begin(), pass->end(), '\0');
    return out;
}

std::optional<std::string> plainPassphrase(const std::optional<QString> &passphrase)
{
    if (!passphrase) return std::nullopt;
    return passphrase->toStdString();
}

} // namespace

std::optional<KeyInspection> cachedInspection(const QString &privateKey, const std::optional<QString> &passphrase)
{
    const QByteArray key = cacheKey(privateKey, passphrase);
    if (const auto found = cache().constFind(key); found != cache().cend()) return *found;
    return std::nullopt;
}

KeyInspection inspectKey(const QString &privateKey, const std::optional<QString> &passphrase)
{
    const QByteArray key = cacheKey(privateKey, passphrase);
    if (const auto found = cache().constFind(key); found != cache().cend()) return *found;
    ++calls;
    const KeyInspection out = askCore(privateKey.toStdString(), plainPassphrase(passphrase));
    keep(key, out);
    return out;
}

QCoro::Task<KeyInspection> inspectKeyAway(QString privateKey, std::optional<QString> passphrase)
{
    const QByteArray key = cacheKey(privateKey, passphrase);
    if (const auto found = cache().constFind(key); found != cache().cend()) co_return *found;
    ++calls;
    // A named future: GCC 12 destroys a lambda made inside the co_await expression twice.
    QFuture<KeyInspection> work = QtConcurrent::run(askCore, privateKey.toStdString(), plainPassphrase(passphrase));
    const KeyInspection out = co_await work;
    keep(key, out);
    co_return out;
}

bool keyNeedsPassphrase(const QString &privateKey)
{
    if (privateKey.contains(QLatin1String("ENCRYPTED"))) return true;
    const KeyInspection inspection = inspectKey(privateKey, std::nullopt);
    return inspection.readable && inspection.needsPassphrase;
}

int keyInspectionCalls() { return calls; }

} // namespace keys
