#include "data/keys/KeyInspections.h"

#include "core_api/CoreErrors.h"
#include "core_api/modules/Tools.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRandomGenerator>

#include <array>
#include <string>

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

KeyInspection inspectKey(const QString &privateKey, const std::optional<QString> &passphrase)
{
    static QHash<QByteArray, KeyInspection> cache;
    const QByteArray key = cacheKey(privateKey, passphrase);
    if (const auto found = cache.constFind(key); found != cache.cend()) return *found;
    ++calls;
    KeyInspection out;
    std::string text = privateKey.toStdString();
    std::optional<std::string> pass;
    if (passphrase) pass = passphrase->toStdString();
    try {
        const wire::KeyDetails details = core::tools::keyInspect(text, pass);
        out.readable = true;
        out.needsPassphrase = details.needsPassphrase;
        if (details.publicKey) out.publicKey = QString::fromStdString(*details.publicKey);
    } catch (const core::CoreMessage &) {
        // The core's one failure: not a private key it reads.
    }
    std::fill(text.begin(), text.end(), '\0');
    if (pass) std::fill(pass->begin(), pass->end(), '\0');
    if (cache.size() >= kCacheLimit) cache.clear();
    cache.insert(key, out);
    return out;
}

int keyInspectionCalls() { return calls; }

} // namespace keys
