#include "data/account/AccountActivity.h"

#include "core_api/modules/Vault.h"
#include "data/account/UntrustedName.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>

#include <map>

namespace account {

namespace {

struct ActWords {
    const char *en, *es, *fr, *it;
    QString in(const QString &language) const
    {
        if (language == QLatin1String("es")) return QString::fromUtf8(es);
        if (language == QLatin1String("fr")) return QString::fromUtf8(fr);
        if (language == QLatin1String("it")) return QString::fromUtf8(it);
        return QString::fromUtf8(en);
    }
};

struct ActKindRow {
    ActWords title;
    ActivityIcon icon;
};

const std::map<std::string, ActKindRow> &actKinds()
{
    using I = ActivityIcon;
    static const std::map<std::string, ActKindRow> table = {
        {"provider.linked",
         {{"Sign-in with {provider} linked", "Inicio de sesión con {provider} vinculado",
           "Connexion avec {provider} associée", "Accesso con {provider} collegato"},
          I::account}},
        {"provider.unlinked",
         {{"Sign-in with {provider} unlinked", "Inicio de sesión con {provider} desvinculado",
           "Connexion avec {provider} dissociée", "Accesso con {provider} scollegato"},
          I::account}},
        {"signin.app",
         {{"Signed in on the app", "Sesión iniciada en la app", "Connexion dans l'app", "Accesso dall'app"},
          I::device}},
        {"signin.portal",
         {{"Signed in on the website", "Sesión iniciada en el sitio web", "Connexion sur le site web",
           "Accesso dal sito web"},
          I::account}},
        {"signin.failed",
         {{"Failed sign-in attempt", "Intento de inicio de sesión fallido", "Tentative de connexion échouée",
           "Tentativo di accesso non riuscito"},
          I::warning}},
        {"totp.failed",
         {{"Wrong authenticator code", "Código de autenticación incorrecto", "Code d'authentification erroné",
           "Codice di autenticazione errato"},
          I::warning}},
        {"code.cap_reached",
         {{"Email codes locked for 24 hours after too many wrong codes",
           "Códigos por correo bloqueados 24 horas tras demasiados códigos incorrectos",
           "Codes par e-mail bloqués 24 heures après trop de codes erronés",
           "Codici via email bloccati per 24 ore dopo troppi codici errati"},
          I::warning}},
        {"totp.enabled",
         {{"Two-factor authentication turned on", "Verificación en dos pasos activada",
           "Authentification à deux facteurs activée", "Autenticazione a due fattori attivata"},
          I::shieldOn}},
        {"totp.disabled",
         {{"Two-factor authentication turned off", "Verificación en dos pasos desactivada",
           "Authentification à deux facteurs désactivée", "Autenticazione a due fattori disattivata"},
          I::shieldOff}},
        {"device.approved",
         {{"New device approved", "Nuevo dispositivo aprobado", "Nouvel appareil approuvé",
           "Nuovo dispositivo approvato"},
          I::device}},
        {"device.added_by_device",
         {{"Device added with another device", "Dispositivo añadido con otro dispositivo",
           "Appareil ajouté avec un autre appareil", "Dispositivo aggiunto con un altro dispositivo"},
          I::device}},
        {"device.sign_in_setting",
         {{"Sign-in with another device changed", "Inicio de sesión con otro dispositivo cambiado",
           "Connexion avec un autre appareil modifiée", "Accesso con un altro dispositivo modificato"},
          I::shieldOn}},
        {"device.removed",
         {{"Device signed out", "Dispositivo desconectado", "Appareil déconnecté", "Dispositivo disconnesso"},
          I::signOut}},
        {"password.changed",
         {{"Vault password changed", "Contraseña de la bóveda cambiada", "Mot de passe du coffre modifié",
           "Password della cassaforte modificata"},
          I::lock}},
        {"email.changed",
         {{"Email address changed", "Dirección de correo cambiada", "Adresse e-mail modifiée",
           "Indirizzo email modificato"},
          I::mail}},
        {"recovery_kit.regenerated",
         {{"New recovery kit created", "Nuevo kit de recuperación creado", "Nouveau kit de récupération créé",
           "Nuovo kit di recupero creato"},
          I::key}},
        {"secret_key.added",
         {{"Secret Key added to the account", "Clave secreta añadida a la cuenta", "Clé secrète ajoutée au compte",
           "Chiave segreta aggiunta all'account"},
          I::key}},
        {"vault.started_over",
         {{"Started over with a new vault", "Empezó de nuevo con una bóveda nueva",
           "Nouveau départ avec un nouveau coffre", "Ricominciato con una nuova cassaforte"},
          I::account}},
        {"vault.start_over_restored",
         {{"Previous vault restored", "Bóveda anterior restaurada", "Coffre précédent restauré",
           "Cassaforte precedente ripristinata"},
          I::account}},
        {"vault.start_over_purged",
         {{"Previous vault deleted for good", "Bóveda anterior borrada para siempre",
           "Coffre précédent supprimé pour de bon", "Cassaforte precedente eliminata per sempre"},
          I::account}},
        {"admin.unlock_codes",
         {{"Email codes unlocked by Quorvane support", "Códigos por correo desbloqueados por el soporte de Quorvane",
           "Codes par e-mail débloqués par l'assistance Quorvane",
           "Codici via email sbloccati dall'assistenza Quorvane"},
          I::account}},
    };
    return table;
}

const std::map<std::string, ActWords> &actMethods()
{
    static const std::map<std::string, ActWords> table = {
        {"email_code",
         {"with an email code", "con un código por correo", "avec un code par e-mail", "con un codice via email"}},
        {"google", {"with Google", "con Google", "avec Google", "con Google"}},
        {"external_provider", {"with Google", "con Google", "avec Google", "con Google"}},
        {"apple", {"with Apple", "con Apple", "avec Apple", "con Apple"}},
        {"vault_password",
         {"with the vault password", "con la contraseña de la bóveda", "avec le mot de passe du coffre",
          "con la password della cassaforte"}},
        {"recovery_kit",
         {"with the recovery kit", "con el kit de recuperación", "avec le kit de récupération",
          "con il kit di recupero"}},
        {"qr", {"with the QR code", "con el código QR", "avec le code QR", "con il codice QR"}},
        {"code",
         {"with the 6-digit code", "con el código de 6 dígitos", "avec le code à 6 chiffres",
          "con il codice a 6 cifre"}},
        {"website", {"from the website", "desde el sitio web", "depuis le site web", "dal sito web"}},
        {"website_all",
         {"all devices, from the website", "todos los dispositivos, desde el sitio web",
          "tous les appareils, depuis le site web", "tutti i dispositivi, dal sito web"}},
        {"app", {"from the app", "desde la app", "depuis l'app", "dall'app"}},
        {"app_sign_out",
         {"from the device itself", "desde el propio dispositivo", "depuis l'appareil lui-même",
          "dal dispositivo stesso"}},
        {"staff",
         {"by Quorvane support", "por el soporte de Quorvane", "par l'assistance Quorvane",
          "dall'assistenza Quorvane"}},
        {"account_reset",
         {"by resetting the account", "al restablecer la cuenta", "en réinitialisant le compte",
          "reimpostando l'account"}},
    };
    return table;
}

const std::map<std::string, ActWords> &actSignals()
{
    static const std::map<std::string, ActWords> table = {
        {"new_country",
         {"first time from this country", "primera vez desde este país", "première fois depuis ce pays",
          "prima volta da questo paese"}},
        {"many_failures",
         {"many failed attempts in a short time", "muchos intentos fallidos en poco tiempo",
          "beaucoup d'échecs en peu de temps", "molti tentativi falliti in poco tempo"}},
        {"impossible_travel",
         {"too far from the sign-in before it", "demasiado lejos del inicio de sesión anterior",
          "trop loin de la connexion précédente", "troppo lontano dall'accesso precedente"}},
        {"device_after_change",
         {"new device right after a password or email change",
          "dispositivo nuevo justo después de un cambio de contraseña o correo",
          "nouvel appareil juste après un changement de mot de passe ou d'e-mail",
          "nuovo dispositivo subito dopo un cambio di password o email"}},
        {"2fa_disabled",
         {"two-factor authentication was turned off", "se desactivó la verificación en dos pasos",
          "l'authentification à deux facteurs a été désactivée", "l'autenticazione a due fattori è stata disattivata"}},
        {"device_after_recovery_kit",
         {"new device and a new recovery kit", "dispositivo nuevo y un kit de recuperación nuevo",
          "nouvel appareil et nouveau kit de récupération", "nuovo dispositivo e nuovo kit di recupero"}},
    };
    return table;
}

// The send events' titles, with the servers they concerned.
std::optional<QString> actSendTitle(const QString &language, const wire::ActivityEntry &entry)
{
    static const std::map<std::string, ActWords> table = {
        {"send.created",
         {"Copy sent to a person", "Copia enviada a una persona", "Copie envoyée à une personne",
          "Copia inviata a una persona"}},
        {"send.accepted", {"Copy accepted", "Copia aceptada", "Copie acceptée", "Copia accettata"}},
        {"send.declined", {"Copy declined", "Copia rechazada", "Copie refusée", "Copia rifiutata"}},
        {"send.withdrawn", {"Copy withdrawn", "Copia retirada", "Copie retirée", "Copia ritirata"}},
        {"send.expired", {"Copy expired", "Copia caducada", "Copie expirée", "Copia scaduta"}},
        {"send.blocked", {"Sender blocked", "Remitente bloqueado", "Expéditeur bloqué", "Mittente bloccato"}},
    };
    const auto found = table.find(entry.event);
    if (found == table.end()) return std::nullopt;
    QString title = found->second.in(language);
    if (entry.count && entry.event != "send.blocked") {
        const bool one = *entry.count == 1;
        const ActWords servers = one ? ActWords{"1 server", "1 servidor", "1 serveur", "1 server"}
                                     : ActWords{"{n} servers", "{n} servidores", "{n} serveurs", "{n} server"};
        title += QStringLiteral(" (") +
            servers.in(language).replace(QStringLiteral("{n}"), QString::number(*entry.count)) + QLatin1Char(')');
    }
    return title;
}

QString actQuoted(const QString &language, const QString &text)
{
    if (language == QLatin1String("fr")) return QStringLiteral("« ") + text + QStringLiteral(" »");
    if (language == QLatin1String("es")) return QStringLiteral("«") + text + QStringLiteral("»");
    return QLatin1Char('"') + text + QLatin1Char('"');
}

std::optional<QString> actText(const std::optional<std::string> &value)
{
    if (!value) return std::nullopt;
    return QString::fromStdString(*value);
}

} // namespace

QString ActivityTexts::time(const QString &language, int64_t msSinceEpoch)
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(msSinceEpoch).toLocalTime();
    const QLocale locale(language);
    const QString date = locale.toString(when.date(),
                                         language == QLatin1String("en") || language.isEmpty()
                                             ? QStringLiteral("MMM d, yyyy")
                                             : QStringLiteral("d MMM yyyy"));
    return date + QLatin1Char(' ') + locale.toString(when.time(), QStringLiteral("HH:mm"));
}

QString ActivityTexts::place(const QString &language, const wire::ActivityEntry &entry)
{
    QStringList parts;
    for (const auto &part : {entry.city, entry.country}) {
        if (!part) continue;
        const QString raw = QString::fromStdString(*part);
        if (withoutHidden(raw).isEmpty()) continue;
        const QString safe = untrustedName(raw, 40);
        parts << safe.mid(1, safe.size() - 2);
    }
    if (parts.isEmpty())
        return ActWords{"Unknown place", "Lugar desconocido", "Lieu inconnu", "Luogo sconosciuto"}.in(language);
    return parts.join(QStringLiteral(", "));
}

QString ActivityTexts::line(const QString &language, const wire::ActivityEntry &entry)
{
    QStringList parts;
    const QString label = untrustedText(QString::fromStdString(entry.device), 60);
    if (!label.isEmpty()) parts << label;
    parts << place(language, entry) << time(language, entry.at);
    return parts.join(QStringLiteral(", "));
}

QString ActivityTexts::providerName(const std::optional<std::string> &provider)
{
    if (!provider || provider->empty()) return QStringLiteral("Apple / Google");
    if (*provider == "apple") return QStringLiteral("Apple");
    if (*provider == "google") return QStringLiteral("Google");
    QString name = QString::fromStdString(*provider);
    name[0] = name[0].toUpper();
    return untrustedText(name, 24);
}

QString ActivityTexts::kind(const QString &language, const QString &kind, const std::optional<std::string> &provider)
{
    const auto found = actKinds().find(kind.toStdString());
    if (found == actKinds().end())
        return ActWords{"Account activity", "Actividad de la cuenta", "Activité du compte", "Attività dell'account"}.in(
            language);
    return found->second.title.in(language).replace(QStringLiteral("{provider}"), providerName(provider));
}

std::optional<QString> ActivityTexts::method(const QString &language, const std::optional<std::string> &method)
{
    if (!method) return std::nullopt;
    const auto found = actMethods().find(*method);
    if (found == actMethods().end()) return std::nullopt;
    return found->second.in(language);
}

QString ActivityTexts::title(const QString &language, const wire::ActivityEntry &entry)
{
    if (const auto send = actSendTitle(language, entry)) return *send;
    QStringList parts;
    if (const auto how = method(language, entry.method)) parts << *how;
    if (const auto subject = actText(entry.detail); subject && !subject->trimmed().isEmpty()) {
        const QString safe = untrustedText(*subject, 60);
        if (!safe.isEmpty()) parts << actQuoted(language, safe);
    }
    if (entry.event == "device.removed" && entry.count)
        parts << QString::number(*entry.count) +
                ActWords{" devices", " dispositivos", " appareils", " dispositivi"}.in(language);
    const QString head = kind(language, QString::fromStdString(entry.event), entry.provider);
    return parts.isEmpty() ? head : head + QStringLiteral(", ") + parts.join(QStringLiteral(", "));
}

ActivityIcon ActivityTexts::icon(const QString &kind)
{
    const auto found = actKinds().find(kind.toStdString());
    return found == actKinds().end() ? ActivityIcon::account : found->second.icon;
}

std::optional<QString> ActivityTexts::signal(const QString &language, const QString &code)
{
    const auto found = actSignals().find(code.toStdString());
    if (found == actSignals().end()) return std::nullopt;
    return found->second.in(language);
}

QStringList ActivityTexts::reasons(const QString &language, const wire::ActivityEntry &entry)
{
    QStringList out;
    for (const std::string &code : entry.signals_)
        if (const auto words = signal(language, QString::fromStdString(code))) out << *words;
    return out;
}

bool ActivityTexts::unusual(const wire::ActivityEntry &entry) { return entry.risk == "medium" || entry.risk == "high"; }

bool ActivityTexts::bad(const wire::ActivityEntry &entry)
{
    return unusual(entry) || entry.event == "signin.failed" || entry.event == "totp.failed" ||
        entry.event == "code.cap_reached";
}

RecentActivity::Ops RecentActivity::coreOps()
{
    Ops ops;
    ops.load = [] { return core::vault::accountActivity(); };
    ops.devices = [] { return core::vault::accountDevices(); };
    ops.remove = [](QString id) -> QCoro::Task<void> {
        const std::string text = id.toStdString();
        co_await core::vault::accountRemoveDevice(text);
    };
    ops.signOutOthers = [](QString vaultPassword) -> QCoro::Task<uint32_t> {
        const std::string password = vaultPassword.toStdString();
        const uint32_t count = co_await core::vault::accountSignOutOthers(password);
        co_return count;
    };
    return ops;
}

RecentActivity::RecentActivity(Ops ops, QObject *parent) : QObject(parent), _ops(std::move(ops)) { }

void RecentActivity::tell()
{
    if (!_disposed) Q_EMIT changed();
}

void RecentActivity::toggle()
{
    _showAll = !_showAll;
    tell();
}

QCoro::Task<void> RecentActivity::refresh()
{
    QPointer<RecentActivity> self(this);
    _loading = true;
    _error.reset();
    tell();
    auto load = _ops.load;
    std::optional<std::vector<wire::ActivityEntry>> loaded;
    QString failure;
    try {
        auto task = load();
        wire::AccountActivity log = co_await task;
        loaded = std::move(log.entries);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self) co_return;
    if (loaded) _entries = std::move(loaded);
    else _error = failure;
    _loading = false;
    tell();
}

QCoro::Task<std::vector<wire::AccountDevice>> RecentActivity::otherDevices()
{
    auto devices = _ops.devices;
    auto task = devices();
    const std::vector<wire::AccountDevice> all = co_await task;
    std::vector<wire::AccountDevice> others;
    for (const auto &device : all)
        if (!device.current) others.push_back(device);
    co_return others;
}

QCoro::Task<void> RecentActivity::remove(QString id)
{
    QPointer<RecentActivity> self(this);
    auto removeOp = _ops.remove;
    auto task = removeOp(std::move(id));
    co_await task;
    if (!self) co_return;
    auto again = refresh();
    co_await again;
}

QCoro::Task<uint32_t> RecentActivity::signOutOthers(QString vaultPassword)
{
    QPointer<RecentActivity> self(this);
    auto signOut = _ops.signOutOthers;
    auto task = signOut(std::move(vaultPassword));
    const uint32_t count = co_await task;
    if (self) {
        auto again = refresh();
        co_await again;
    }
    co_return count;
}

} // namespace account
