#include "data/keys/KeyNotes.h"

#include "data/keys/KeyTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"

#include "core_api/modules/Protect.h"
#include "core_api/modules/Tools.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>

#include <vector>

namespace keys {

namespace {

// The caches hold public texts only; they are bounded so that a long session that keeps typing
// keys cannot grow them without end.
constexpr qsizetype kTextCacheLimit = 20000;

template<class V> void remember(QHash<QString, V> &cache, const QString &key, const V &value)
{
    if (cache.size() >= kTextCacheLimit) cache.clear();
    cache.insert(key, value);
}

QString firstWord(const QString &trimmed)
{
    const qsizetype space = trimmed.indexOf(QLatin1Char(' '));
    return space < 0 ? trimmed : trimmed.left(space);
}

} // namespace

std::optional<int> keyBits(const QString &publicKey)
{
    const QString line = publicKey.trimmed();
    if (line.isEmpty()) return std::nullopt;
    static QHash<QString, std::optional<int>> cache;
    if (const auto found = cache.constFind(line); found != cache.cend()) return *found;
    std::optional<int> bits;
    if (const std::optional<uint32_t> told = core::tools::keyPublicBits(line.toStdString())) bits = int(*told);
    remember(cache, line, bits);
    return bits;
}

QString keyTypeLabel(const QString &publicKey)
{
    const QString line = publicKey.trimmed();
    if (line.isEmpty()) return {};
    static QHash<QString, QString> cache;
    if (const auto found = cache.constFind(line); found != cache.cend()) return *found;
    const QString word = firstWord(line);
    QString label;
    if (word.contains(QLatin1String("ed25519"))) {
        label = QStringLiteral("Ed25519");
    } else {
        QString name = word;
        if (word.contains(QLatin1String("ecdsa"))) name = QStringLiteral("ECDSA");
        else if (word.contains(QLatin1String("rsa"))) name = QStringLiteral("RSA");
        else if (word.contains(QLatin1String("dss"))) name = QStringLiteral("DSA");
        const std::optional<int> bits = keyBits(line);
        label = bits && name != word ? name + QLatin1Char(' ') + QString::number(*bits) : name;
    }
    remember(cache, line, label);
    return label;
}

QString keyKindLabel(const vault::SshKey &key, const QString &language)
{
    const KeyTexts t(language);
    if (key.device) return t.t("kindDevice");
    if (key.publicKey.startsWith(QLatin1String("sk-"))) return t.t("kindSecurity");
    if (key.certificate && !key.certificate->isEmpty()) return t.t("kindCertificate");
    return t.t("kindKey");
}

QString keyListLabel(const vault::SshKey &key, const QString &language)
{
    return key.publicKey.isEmpty() ? keyKindLabel(key, language) : keyTypeLabel(key.publicKey);
}

QString shortFingerprint(const QString &publicKey)
{
    const QString full = keyFingerprint(publicKey);
    return full.isEmpty() ? QString() : full.left(int(qstrlen("SHA256:")) + 16);
}

QString keyFingerprint(const QString &publicKey)
{
    const QString text = publicKey.trimmed();
    if (text.isEmpty()) return {};
    static QHash<QString, QString> cache;
    if (const auto found = cache.constFind(text); found != cache.cend()) return *found;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = text.split(blanks, Qt::SkipEmptyParts);
    QString out;
    if (parts.size() >= 2) {
        const auto decoded = QByteArray::fromBase64Encoding(parts[1].toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        bool ascii = true;
        for (QChar c : parts[1])
            if (c.unicode() > 0x7f) ascii = false;
        if (decoded && ascii && !decoded.decoded.isEmpty()) {
            QString digest = QString::fromLatin1(
                QCryptographicHash::hash(decoded.decoded, QCryptographicHash::Sha256).toBase64());
            digest.remove(QLatin1Char('='));
            out = QStringLiteral("SHA256:") + digest;
        }
    }
    remember(cache, text, out);
    return out;
}

QHash<QString, QString> keyNotes(const vault::AppData &data, const QString &language, bool warningsOnly)
{
    // The hosts each key signs in to, in one pass over the hosts: asking every host for every key
    // made thousands of keys and hosts take minutes.
    QHash<QString, std::vector<std::string>> hostLabels;
    for (const auto &host : data.hosts) {
        const auto login = data.effectiveIdentity(*host);
        if (login && login->keyId) hostLabels[*login->keyId].push_back(host->title(language).toStdString());
    }
    std::vector<wire::KeyInput> inputs;
    for (const auto &key : data.keys) {
        // A key in the trash is not audited: it signs in nowhere until it is restored.
        if (key->publicKey.isEmpty() || key->trashedAt) continue;
        wire::KeyInput input;
        input.id = key->id.toStdString();
        input.publicKey = key->publicKey.toStdString();
        if (const auto found = hostLabels.constFind(key->id); found != hostLabels.cend()) input.hostLabels = *found;
        inputs.push_back(std::move(input));
    }
    QHash<QString, QString> notes;
    if (inputs.empty()) return notes;
    const std::vector<wire::KeyAuditItem> findings = core::protect::auditKeys(
        inputs, QDateTime::currentDateTimeUtc().toSecsSinceEpoch());
    const KeyTexts t(language);
    for (auto it = findings.rbegin(); it != findings.rend(); ++it) {
        const QString code = QString::fromStdString(it->code);
        if (code == QLatin1String("key.age-unknown")) continue;
        if (warningsOnly && it->level == 0) continue;
        const QString n = it->count ? QString::number(*it->count) : QString();
        const QString text = t.hasIn(code) ? t.text(code, {{QStringLiteral("n"), n}})
                                           : QString::fromStdString(it->text);
        notes.insert(QString::fromStdString(it->keyId), text);
    }
    return notes;
}

} // namespace keys
