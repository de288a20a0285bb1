#include "data/account/GoogleSignIn.h"

#include "core_api/Refusal.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <qcoro/qcorosignal.h>

#include <map>
#include <memory>
#include <optional>
#include <variant>

namespace account {

namespace {

QString base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray secureRandom(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // QRandomGenerator::system() draws from the operating system's secure source.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(bytes.data()),
                                         reinterpret_cast<quint32 *>(bytes.data() + size));
    return bytes;
}

// Every running wait's stop action, by wait.
std::map<int, std::function<void()>> &browserWaits()
{
    static std::map<int, std::function<void()>> waits;
    return waits;
}
int g_nextWait = 0;
int g_loopbackCallbacks = 0;

constexpr const char *kDonePage = "<!DOCTYPE html><meta charset=\"utf-8\"><title>Quorvane</title>"
                                  "<body style=\"font-family:system-ui;text-align:center;padding-top:80px\">"
                                  "<p>You can close this page and go back to Quorvane.</p></body>";

// One wait for the browser's callback: ends once, with a code or a failure.
class BrowserWait : public QObject {
    Q_OBJECT
public:
    bool pending() const { return !_outcome; }
    void finish(std::variant<QString, SsoFailed> outcome)
    {
        if (_outcome) return;
        _outcome = std::move(outcome);
        emit done();
    }
    const std::variant<QString, SsoFailed> &outcome() const { return *_outcome; }

signals:
    void done();

private:
    std::optional<std::variant<QString, SsoFailed>> _outcome;
};

// Reads one request head from the socket, answers it, and tells the wait.
void serve(QTcpSocket *socket, const QString &appState, QPointer<BrowserWait> wait)
{
    auto head = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, head, appState, wait] {
        head->append(socket->readAll());
        if (head->size() > 16 * 1024) {
            socket->abort();
            return;
        }
        if (!head->contains("\r\n\r\n")) return;
        socket->disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        const QList<QByteArray> requestLine = head->left(head->indexOf("\r\n")).split(' ');
        const QUrl target(requestLine.size() >= 2 ? QString::fromLatin1(requestLine[1]) : QString());
        const QUrlQuery query(target);
        const bool matches = target.path() == QLatin1String("/callback") &&
            query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) == appState;
        const QByteArray body = matches ? QByteArray(kDonePage) : QByteArray();
        socket->write((matches ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                      QByteArray("Content-Type: text/html; charset=utf-8\r\nContent-Length: ") +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        const auto complete = [socket, matches, query, wait] {
            socket->deleteLater();
            if (!matches || !wait || !wait->pending()) return;
            ++g_loopbackCallbacks;
            const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
            const QString error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
            if (query.hasQueryItem(QStringLiteral("code")) && !code.isEmpty()) wait->finish(code);
            else wait->finish(SsoFailed(error.isEmpty() ? QStringLiteral("cancelled") : error));
        };
        // The reply is closed before the wait ends.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, complete);
        socket->disconnectFromHost();
    });
}

} // namespace

SsoFailed::SsoFailed(const QString &code) : std::runtime_error(("SsoFailed(" + code + ")").toStdString()), _code(code)
{ }

Pkce Pkce::random()
{
    Pkce pkce;
    pkce.verifier = base64Url(secureRandom(32));
    pkce.challenge = challengeOf(pkce.verifier);
    return pkce;
}

QString Pkce::challengeOf(const QString &verifier)
{
    return base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
}

QString newAppState() { return base64Url(secureRandom(24)); }

QUrl startUrl(const QString &site, const Pkce &pkce, const QString &redirect, const QString &appState)
{
    QString base = site;
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    const auto part = [](const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    return QUrl(base + QStringLiteral("/portal/v1/auth/google/start?client=app&challenge=") + part(pkce.challenge) +
                    QStringLiteral("&redirect=") + part(redirect) + QStringLiteral("&app_state=") + part(appState),
                QUrl::StrictMode);
}

int GoogleSignIn::loopbackCallbacks() { return g_loopbackCallbacks; }

void GoogleSignIn::cancelPendingSignIn()
{
    // Each wait removes itself as it ends.
    const auto copy = browserWaits();
    for (const auto &[id, stop] : copy) stop();
}

QCoro::Task<QString> GoogleSignIn::loopbackCode(Pkce pkce, Hooks hooks)
{
    const QString appState = newAppState();
    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(QHostAddress(QHostAddress::LocalHost), 0))
        throw std::runtime_error("The sign-in listener could not start: " + server->errorString().toStdString());
    auto wait = std::make_unique<BrowserWait>();
    QPointer<BrowserWait> waitRef(wait.get());
    QObject::connect(server.get(), &QTcpServer::newConnection, server.get(), [s = server.get(), appState, waitRef] {
        while (QTcpSocket *socket = s->nextPendingConnection()) serve(socket, appState, waitRef);
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, wait.get(), [waitRef] {
        if (waitRef) waitRef->finish(SsoFailed(QStringLiteral("timeout")));
    });
    timer.start(hooks.timeoutMs);
    const int id = ++g_nextWait;
    browserWaits()[id] = [waitRef] {
        if (waitRef) waitRef->finish(SsoFailed(QStringLiteral("cancelled")));
    };
    const QString redirect = QStringLiteral("http://127.0.0.1:%1/callback").arg(server->serverPort());
    std::optional<std::runtime_error> openFailed;
    try {
        hooks.openBrowser(startUrl(hooks.site, pkce, redirect, appState));
    } catch (const std::exception &e) {
        openFailed.emplace(e.what());
    }
    if (!openFailed && wait->pending()) co_await qCoro(wait.get(), &BrowserWait::done);
    timer.stop();
    browserWaits().erase(id);
    // Closed forcibly: open connections are dropped with it.
    server->close();
    server.reset();
    if (openFailed) throw *openFailed;
    const auto outcome = wait->outcome();
    if (const auto *failed = std::get_if<SsoFailed>(&outcome)) throw *failed;
    co_return std::get<QString>(outcome);
}

QCoro::Task<wire::SsoAnswer> GoogleSignIn::signInWithGoogle(Hooks hooks)
{
    const Pkce pkce = Pkce::random();
    const QString code = co_await loopbackCode(pkce, hooks);
    co_return co_await hooks.exchange(hooks.server.toStdString(), code.toStdString(), pkce.verifier.toStdString());
}

QCoro::Task<bool> GoogleSignIn::providerAvailable(QString server)
{
    QNetworkAccessManager network;
    network.setTransferTimeout(5000);
    QString base = server;
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    QNetworkRequest request(QUrl(base + QStringLiteral("/portal/v1/auth/providers")));
    request.setTransferTimeout(5000);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    if (!reply->isFinished()) co_await qCoro(reply.get(), &QNetworkReply::finished);
    if (reply->error() != QNetworkReply::NoError ||
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return false;
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = strict.decode(reply->readAll());
    if (strict.hasError()) co_return false;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject() || !doc.object().value(QStringLiteral("providers")).isArray()) co_return false;
    for (const QJsonValue &element : doc.object().value(QStringLiteral("providers")).toArray()) {
        if (!element.isObject()) co_return false;
        if (element.toObject().value(QStringLiteral("id")) == QStringLiteral("google")) co_return true;
    }
    co_return false;
}

QString ssoFailureCode(const std::exception *error)
{
    if (!error) return {};
    if (const auto *failed = dynamic_cast<const SsoFailed *>(error)) return failed->code();
    return core::refusalCode(*error).value_or(QString());
}

QString ssoProblemText(const QString &language, SsoProvider provider, const QString &code)
{
    const QString name = provider == SsoProvider::apple ? QStringLiteral("Apple") : QStringLiteral("Google");
    struct Texts {
        const char *conflict; // {p}: the provider
        const char *notVerified;
        const char *tooLong;
        const char *useEmail;
        const char *deletion;
        const char *suspended;
        const char *didNotFinish;
    };
    // clang-format off
    static const std::map<QString, Texts> texts = {
        {QStringLiteral("en"), {"This email is linked to a different {p} account. Continue with email instead.",
                                "{p} has not confirmed this email. Continue with email instead.",
                                "The sign-in took too long. Try again.",
                                "Continue with email: sign in with the code, then link Google from your account on the website.",
                                "This account is set to be deleted.", "This account is suspended.",
                                "{p} sign-in did not finish. Try again."}},
        {QStringLiteral("es"), {"Este correo está vinculado a otra cuenta de {p}. Continúa con el correo.",
                                "{p} no ha confirmado este correo. Continúa con el correo.",
                                "El inicio de sesión tardó demasiado. Inténtalo de nuevo.",
                                "Continúa con el correo: inicia sesión con el código y luego vincula Google desde tu cuenta en el sitio web.",
                                "Esta cuenta se va a eliminar.", "Esta cuenta está suspendida.",
                                "El inicio de sesión con {p} no terminó. Inténtalo de nuevo."}},
        {QStringLiteral("fr"), {"Cette adresse est liée à un autre compte {p}. Continuez avec l’adresse e-mail.",
                                "{p} n’a pas confirmé cette adresse. Continuez avec l’adresse e-mail.",
                                "La connexion a pris trop de temps. Réessayez.",
                                "Continuez avec l’adresse e-mail : connectez-vous avec le code, puis liez Google depuis votre compte sur le site.",
                                "Ce compte va être supprimé.", "Ce compte est suspendu.",
                                "La connexion avec {p} n’a pas abouti. Réessayez."}},
        {QStringLiteral("it"), {"Questa email è collegata a un altro account {p}. Continua con l’email.",
                                "{p} non ha confermato questa email. Continua con l’email.",
                                "L’accesso ha richiesto troppo tempo. Riprova.",
                                "Continua con l’email: accedi con il codice, poi collega Google dal tuo account sul sito.",
                                "Questo account sta per essere eliminato.", "Questo account è sospeso.",
                                "L’accesso con {p} non è terminato. Riprova."}},
    };
    // clang-format on
    const auto it = texts.find(language);
    const Texts &t = it == texts.end() ? texts.at(QStringLiteral("en")) : it->second;
    const auto with = [&](const char *text) { return QString::fromUtf8(text).replace(QStringLiteral("{p}"), name); };
    if (code == QLatin1String("identity_conflict")) return with(t.conflict);
    if (code == QLatin1String("email_not_verified")) return with(t.notVerified);
    if (code == QLatin1String("invalid_sso_code")) return with(t.tooLong);
    if (code == QLatin1String("use_email_code")) return with(t.useEmail);
    if (code == QLatin1String("deletion_scheduled")) return with(t.deletion);
    if (code == QLatin1String("account_suspended")) return with(t.suspended);
    return with(t.didNotFinish);
}

} // namespace account

#include "GoogleSignIn.moc"
