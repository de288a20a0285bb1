#include "data/account/LeakCheck.h"

#include "core_api/modules/Secrets.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/SecretRefs.h"
#include "l10n/TextTable.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringTokenizer>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <memory>

namespace account {

namespace {

// clang-format off
constexpr l10n::TextRow leakRows[] = {
    {"theServiceAnswered", "The service answered ", "El servicio respondió ", "Le service a répondu ", "Il servizio ha risposto "},
    {"theServiceCannotBe", "The service cannot be reached.", "No se puede contactar con el servicio.", "Le service est injoignable.", "Il servizio non è raggiungibile."},
    {"theServiceCouldNot", "The service could not be reached within 10 seconds.", "No se pudo contactar con el servicio en 10 segundos.", "Le service n'a pas pu être joint en 10 secondes.", "Non è stato possibile raggiungere il servizio entro 10 secondi."},
    {"theServiceDidNot", "The service did not answer within 15 seconds.", "El servicio no respondió en 15 segundos.", "Le service n'a pas répondu en 15 secondes.", "Il servizio non ha risposto entro 15 secondi."},
    {"theServicesCertificateCould", "The service's certificate could not be verified.", "No se pudo verificar el certificado del servicio.", "Le certificat du service n'a pas pu être vérifié.", "Non è stato possibile verificare il certificato del servizio."},
    {"theServicesAnswerIs", "The service's answer is larger than 1 MiB.", "La respuesta del servicio supera 1 MiB.", "La réponse du service dépasse 1 Mio.", "La risposta del servizio supera 1 MiB."},
    {"theServicesAnswerIs2", "The service's answer is not UTF-8 text.", "La respuesta del servicio no es texto UTF-8.", "La réponse du service n'est pas du texte UTF-8.", "La risposta del servizio non è testo UTF-8."},
    {"theAddressOfThe", "The address of the service is not a secure web address.", "La dirección del servicio no es una dirección web segura.", "L'adresse du service n'est pas une adresse web sécurisée.", "L'indirizzo del servizio non è un indirizzo web sicuro."},
};
// clang-format on

QString leakText(const QString &language, const char *key)
{
    static const l10n::TextTable table(leakRows);
    return table.text(l10n::TextTable::language(language), QString::fromLatin1(key));
}

bool isFivePrefix(const QString &text)
{
    static const QRegularExpression five(QStringLiteral("^[0-9A-F]{5}$"));
    return five.match(text).hasMatch();
}

QString sha1Upper(const QString &password)
{
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1).toHex()).toUpper();
}

// Only https leaves the device; plain http is for a stand-in on this machine's loopback.
std::optional<QUrl> rangeUrl(const QString &base, const QString &prefix)
{
    QString root = base.trimmed();
    if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
    const QUrl url(root + QStringLiteral("range/") + prefix);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return url;
    const QString host = url.host().toLower();
    if (scheme == QLatin1String("http") &&
        (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1")))
        return url;
    return std::nullopt;
}

} // namespace

namespace {

QString leakFailureText(const QString &language, LeakFailure failure, int status)
{
    switch (failure) {
    case LeakFailure::status:
        return leakText(language, "theServiceAnswered") + QString::number(status);
    case LeakFailure::unreachable:
        return leakText(language, "theServiceCannotBe");
    case LeakFailure::connectTimeout:
        return leakText(language, "theServiceCouldNot");
    case LeakFailure::answerTimeout:
        return leakText(language, "theServiceDidNot");
    case LeakFailure::untrusted:
        return leakText(language, "theServicesCertificateCould");
    case LeakFailure::tooLarge:
        return leakText(language, "theServicesAnswerIs");
    case LeakFailure::notText:
        return leakText(language, "theServicesAnswerIs2");
    case LeakFailure::badAddress:
        break;
    }
    return leakText(language, "theAddressOfThe");
}

} // namespace

LeakCheckError::LeakCheckError(LeakFailure failure, int status)
    : std::runtime_error(leakFailureText(QStringLiteral("en"), failure, status).toStdString()), _failure(failure),
      _status(status)
{ }

QString LeakCheckError::text(const QString &language) const { return leakFailureText(language, _failure, _status); }

QString LeakCheck::defaultBase()
{
    const QString named = qEnvironmentVariable("QUORVANE_LEAK_RANGE").trimmed();
    return named.isEmpty() ? QStringLiteral("https://api.pwnedpasswords.com/") : named;
}

std::vector<CheckablePassword> LeakCheck::vaultPasswords(const vault::AppData &data, const QString &language)
{
    std::vector<CheckablePassword> out;
    const auto add = [&out](const QString &where, const std::optional<QString> &password) {
        if (!password || password->isEmpty()) return;
        if (vault::SecretRefs::isSecretRef(*password)) {
            // One opening of the entry gives both the prefix and what the count compares.
            auto probe = breachProbe(*password);
            if (probe) out.push_back({where, *password, std::move(probe->first), std::move(probe->second)});
            return;
        }
        auto prefix = breachPrefix(*password);
        if (!prefix) return;
        out.push_back({where, *password, std::move(prefix), std::nullopt});
    };
    for (const auto &identity : data.identities)
        add(identity->label.isEmpty() ? identity->username : identity->label, identity->password);
    for (const auto &host : data.hosts) {
        const QString name = host->title(language);
        add(name + QStringLiteral(" (root)"), host->rootPassword);
        if (host->ssh.proxy) add(name + QStringLiteral(" (proxy)"), host->ssh.proxy->password);
    }
    return out;
}

int LeakCheck::countOf(const vault::AppData &data) { return int(vaultPasswords(data, QStringLiteral("en")).size()); }

QHash<QString, qint64> LeakCheck::parseRange(const QString &body)
{
    QHash<QString, qint64> counts;
    for (const QString &raw : body.split(QLatin1Char('\n'))) {
        const QStringList parts = raw.trimmed().split(QLatin1Char(':'));
        if (parts.size() != 2) continue;
        bool ok = false;
        const qint64 count = parts[1].trimmed().toLongLong(&ok);
        if (!ok || count <= 0) continue;
        counts.insert(parts[0].trimmed().toUpper(), count);
    }
    return counts;
}

std::optional<QString> LeakCheck::breachPrefix(const QString &password)
{
    if (vault::SecretRefs::isSecretRef(password)) {
        try {
            const auto prefix = core::secrets::secretBreachPrefix(password.toStdString());
            if (!prefix) return std::nullopt;
            const QString text = QString::fromStdString(*prefix);
            // Whatever the core answers, nothing but five hex digits is ever sent.
            if (!isFivePrefix(text)) return std::nullopt;
            return text;
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }
    if (password.toUcs4().size() < 4) return std::nullopt;
    return sha1Upper(password).left(5);
}

std::optional<std::pair<QString, std::vector<uint8_t>>> LeakCheck::breachProbe(const QString &reference)
{
    try {
        auto probe = core::secrets::secretBreachProbe(reference.toStdString());
        if (!probe) return std::nullopt;
        QString prefix = QString::fromStdString(probe->prefix);
        if (!isFivePrefix(prefix)) return std::nullopt;
        return std::pair{std::move(prefix), std::move(probe->sealed)};
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

qint64 LeakCheck::breachCount(const QString &password, const QString &body)
{
    if (vault::SecretRefs::isSecretRef(password)) {
        try {
            return core::secrets::secretBreachCount(password.toStdString(), body.toStdString());
        } catch (const std::exception &) {
            return 0;
        }
    }
    // One row is wanted: the answer is scanned for it, not parsed into a table.
    const QString suffix = sha1Upper(password).mid(5);
    const QChar first = suffix.front();
    for (const QStringView raw : QStringTokenizer(body, u'\n')) {
        // Most lines differ at their first digit; only those that may not are read whole.
        qsizetype at = 0;
        while (at < raw.size() && raw[at].isSpace()) ++at;
        if (at == raw.size() || raw[at].toUpper() != first) continue;
        const QStringView line = raw.trimmed();
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0 || line.left(colon).trimmed().compare(suffix, Qt::CaseInsensitive) != 0) continue;
        const QStringView rest = line.mid(colon + 1);
        if (rest.contains(u':')) continue;
        bool ok = false;
        const qint64 count = rest.trimmed().toLongLong(&ok);
        if (ok && count > 0) return count;
    }
    return 0;
}

QCoro::Task<QString> LeakCheck::fetchRange(QString prefix) { return fetchRange(std::move(prefix), LeakRangeOptions()); }

QCoro::Task<QString> LeakCheck::fetchRange(QString prefix, LeakRangeOptions options)
{
    if (!isFivePrefix(prefix)) throw LeakCheckError(LeakFailure::badAddress);
    const auto url = rangeUrl(options.base.isEmpty() ? defaultBase() : options.base, prefix);
    if (!url) throw LeakCheckError(LeakFailure::badAddress);

    QNetworkAccessManager network;
    QNetworkRequest request(*url);
    request.setRawHeader("Add-Padding", "true");
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Quorvane"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // A body that stalls half way ends too.
    request.setTransferTimeout(options.answerMs);
    std::unique_ptr<QNetworkReply> reply(network.get(request));

    std::optional<LeakFailure> failure;
    QByteArray body;
    QTimer deadline;
    deadline.setSingleShot(true);
    QNetworkReply *const raw = reply.get();
    const auto fail = [&failure, raw](LeakFailure why) {
        if (!failure) failure = why;
        raw->abort();
    };
    bool sent = false;
    QObject::connect(&deadline, &QTimer::timeout, raw,
                     [&fail, &sent] { fail(sent ? LeakFailure::answerTimeout : LeakFailure::connectTimeout); });
    // The connection has its time; from the request's sending, the answer's head has its own.
    QObject::connect(raw, &QNetworkReply::requestSent, &deadline, [&deadline, &sent, &options] {
        sent = true;
        deadline.start(options.answerMs);
    });
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &deadline, [raw, &deadline, &fail] {
        deadline.stop();
        const qint64 announced = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > kMaxAnswerBytes) fail(LeakFailure::tooLarge);
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, &body, &fail] {
        body += raw->read(kMaxAnswerBytes + 1 - body.size());
        if (body.size() > kMaxAnswerBytes) fail(LeakFailure::tooLarge);
    });
    QObject::connect(raw, &QNetworkReply::sslErrors, raw, [&failure](const QList<QSslError> &) {
        if (!failure) failure = LeakFailure::untrusted;
    });
    deadline.start(options.connectMs);
    if (!raw->isFinished()) co_await qCoro(raw, &QNetworkReply::finished);
    deadline.stop();
    QObject::disconnect(raw, nullptr, nullptr, nullptr);

    if (failure) throw LeakCheckError(*failure);
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0) {
        const auto error = raw->error();
        if (error == QNetworkReply::SslHandshakeFailedError) throw LeakCheckError(LeakFailure::untrusted);
        if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError)
            throw LeakCheckError(LeakFailure::answerTimeout);
        throw LeakCheckError(LeakFailure::unreachable);
    }
    if (status != 200) throw LeakCheckError(LeakFailure::status, status);
    body += raw->read(kMaxAnswerBytes + 1 - body.size());
    if (body.size() > kMaxAnswerBytes) throw LeakCheckError(LeakFailure::tooLarge);
    if (raw->error() != QNetworkReply::NoError) throw LeakCheckError(LeakFailure::unreachable);
    QStringDecoder decoder(QStringConverter::Utf8);
    QString text = decoder(body);
    if (decoder.hasError()) throw LeakCheckError(LeakFailure::notText);
    co_return text;
}

QCoro::Task<std::vector<LeakedPassword>> LeakCheck::run(const vault::AppData &data, const QString &language,
                                                        Fetch fetch)
{
    // The list is taken before the first wait, so the model may change or go meanwhile.
    return runOn(vaultPasswords(data, language), std::move(fetch));
}

QCoro::Task<std::vector<LeakedPassword>> LeakCheck::runOn(std::vector<CheckablePassword> passwords, Fetch fetch)
{
    if (!fetch) fetch = [](QString prefix) { return fetchRange(std::move(prefix)); };
    std::vector<QString> prefixes;
    QHash<QString, std::vector<const CheckablePassword *>> groups;
    for (const CheckablePassword &password : passwords) {
        const auto prefix = password.prefix ? password.prefix : breachPrefix(password.password);
        if (!prefix) continue;
        auto &group = groups[*prefix];
        if (group.empty()) prefixes.push_back(*prefix);
        group.push_back(&password);
    }
    std::vector<LeakedPassword> found;
    for (const QString &prefix : prefixes) {
        auto request = fetch(prefix);
        const QString body = co_await request;
        std::optional<std::string> bodyBytes;
        for (const CheckablePassword *password : groups.value(prefix)) {
            qint64 count = 0;
            if (password->sealedRest) {
                if (!bodyBytes) bodyBytes = body.toStdString();
                try {
                    count = core::secrets::secretBreachProbeCount(*password->sealedRest, *bodyBytes);
                } catch (const std::exception &) { }
            } else {
                count = breachCount(password->password, body);
            }
            if (count > 0) found.push_back({password->where, count});
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const LeakedPassword &a, const LeakedPassword &b) { return a.count > b.count; });
    co_return found;
}

} // namespace account
