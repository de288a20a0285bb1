#include "app/enrolment/service/FirstOpenTexts.h"

#include "core_api/ShownText.h"
#include "data/account/AccountErrors.h"
#include "data/account/GoogleSignIn.h"
#include "data/enrolment/CodeWait.h"
#include "data/enrolment/EnrolErrors.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

#include <array>

namespace enrolment {

namespace {

// clang-format off
constexpr l10n::TextRow firstOpenRows[] = {
    l10n::rowOf("welcomeTitle", l10n::shared::welcomeTitle),
    {"welcomeText", "Your servers, keys and snippets in an encrypted vault, on all your devices.", "Tus servidores, claves y fragmentos en una bóveda cifrada, en todos tus dispositivos.", "Vos serveurs, clés et extraits dans un coffre chiffré, sur tous vos appareils.", "I tuoi server, chiavi e snippet in una cassaforte cifrata, su tutti i tuoi dispositivi."},
    l10n::rowOf("createAccount", l10n::shared::createAccount),
    {"signIn", "Sign in", "Iniciar sesión", "Se connecter", "Accedi"},
    l10n::rowOf("localVault", l10n::shared::localVault),
    {"localVaultNote", "A vault on this device needs no account; you can add one later.", "Una bóveda en este dispositivo no necesita cuenta; puedes añadir una después.", "Un coffre sur cet appareil n'a pas besoin de compte ; vous pourrez en ajouter un plus tard.", "Una cassaforte su questo dispositivo non richiede un account; puoi aggiungerlo dopo."},
    {"emailTitle", "Create your account", "Crea tu cuenta", "Créez votre compte", "Crea il tuo account"},
    {"emailText", "Your vault syncs through your account. We send a code to this address.", "Tu bóveda se sincroniza con tu cuenta. Enviamos un código a esta dirección.", "Votre coffre se synchronise par votre compte. Nous envoyons un code à cette adresse.", "La cassaforte si sincronizza tramite il tuo account. Inviamo un codice a questo indirizzo."},
    {"emailHint", "Email", "Correo electrónico", "E-mail", "Email"},
    {"serverLabel", "Sync server", "Servidor de sincronización", "Serveur de synchronisation", "Server di sincronizzazione"},
    {"serverHint", "https://sync.example.org", "https://sync.example.org", "https://sync.example.org", "https://sync.example.org"},
    {"pServer", "Enter the address of your sync server, such as https://sync.example.org.", "Escribe la dirección de tu servidor de sincronización, como https://sync.example.org.", "Saisissez l’adresse de votre serveur de synchronisation, par exemple https://sync.example.org.", "Inserisci l’indirizzo del tuo server di sincronizzazione, ad esempio https://sync.example.org."},
    {"next", "Continue", "Continuar", "Continuer", "Continua"},
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    l10n::rowOf("codeTitle", l10n::shared::codeTitle),
    {"codeText", "Type the code we sent to %1.", "Escribe el código que enviamos a %1.", "Saisissez le code envoyé à %1.", "Scrivi il codice che abbiamo inviato a %1."},
    {"codeHint", "Code", "Código", "Code", "Codice"},
    {"otherEmail", "Use another email", "Usar otro correo", "Utiliser une autre adresse", "Usa un'altra email"},
    {"codeExists", "Already have an account with this email? Check your inbox.", "¿Ya tienes una cuenta con este correo? Revisa tu bandeja de entrada.", "Vous avez déjà un compte avec cette adresse ? Consultez votre boîte de réception.", "Hai già un account con questa email? Controlla la posta in arrivo."},
    {"passwordTitle", "Choose a vault password", "Elige una contraseña de la bóveda", "Choisissez un mot de passe du coffre", "Scegli una password della cassaforte"},
    {"passwordText", "It locks your vault on this device. We cannot recover it for you.", "Bloquea tu bóveda en este dispositivo. No podemos recuperarla por ti.", "Il verrouille votre coffre sur cet appareil. Nous ne pouvons pas le récupérer pour vous.", "Blocca la cassaforte su questo dispositivo. Non possiamo recuperarla per te."},
    l10n::rowOf("passwordHint", l10n::shared::vaultPassword),
    l10n::rowOf("createVault", l10n::shared::createVault),
    l10n::rowOf("repeatHint", l10n::shared::repeatPassword),
    {"weak", "Weak", "Débil", "Faible", "Debole"},
    {"good", "Good", "Buena", "Bon", "Buona"},
    {"strong", "Strong", "Fuerte", "Fort", "Forte"},
    {"signInTitle", "Sign in", "Iniciar sesión", "Se connecter", "Accedi"},
    {"signInText", "Your encrypted vault is downloaded and opened on this device with your vault password.", "Tu bóveda cifrada se descarga y se abre en este dispositivo con tu contraseña de la bóveda.", "Votre coffre chiffré est téléchargé et ouvert sur cet appareil avec votre mot de passe du coffre.", "La cassaforte cifrata viene scaricata e aperta su questo dispositivo con la password della cassaforte."},
    {"totpHint", "2FA code", "Código 2FA", "Code 2FA", "Codice 2FA"},
    {"keepAccount", "Keep account", "Conservar la cuenta", "Garder le compte", "Mantieni l'account"},
    l10n::rowOf("withDevice", l10n::shared::withDevice),
    {"createLink", "New here or signed up on %1? Create your vault", "¿Eres nuevo o te registraste en %1? Crea tu bóveda", "Nouveau ici ou inscrit sur %1 ? Créez votre coffre", "Sei nuovo o ti sei registrato su %1? Crea la tua cassaforte"},
    {"keyCreateVault", "Signed up on %1 and never chose a vault password?", "¿Te registraste en %1 y nunca elegiste una contraseña de la bóveda?", "Inscrit sur %1 sans jamais choisir de mot de passe du coffre ?", "Ti sei registrato su %1 e non hai mai scelto una password della cassaforte?"},
    {"keyChooseNow", "Choose it now", "Elígela ahora", "Choisissez-le maintenant", "Sceglila ora"},
    l10n::rowOf("keyTitle", l10n::shared::keyNeeded),
    {"keyRetype", "Type the Secret Key again", "Escribir de nuevo la clave secreta", "Saisir à nouveau la clé secrète", "Digita di nuovo la chiave segreta"},
    l10n::rowOf("keyText", l10n::shared::keyText),
    {"keyContinue", "Continue", "Continuar", "Continuer", "Continua"},
    l10n::rowOf("keyApprove", l10n::shared::approveFromSignedIn),
    l10n::rowOf("typeKey", l10n::shared::typeKey),
    l10n::rowOf("deviceTitle", l10n::shared::withDevice),
    {"deviceScan", "On a device that's already signed in, open %1 and scan this code.", "En un dispositivo con la sesión iniciada, abre %1 y escanea este código.", "Sur un appareil déjà connecté, ouvrez %1 et scannez ce code.", "Su un dispositivo che ha già eseguito l'accesso, apri %1 e scansiona questo codice."},
    {"deviceNoCamera", "No camera there? Type this code instead.", "¿No hay cámara? Escribe este código.", "Pas de caméra ? Saisissez plutôt ce code.", "Nessuna fotocamera? Scrivi invece questo codice."},
    l10n::rowOf("deviceWaiting", l10n::shared::deviceWaiting),
    {"deviceConfirm", "Confirm on the other device.", "Confirma en el otro dispositivo.", "Confirmez sur l'autre appareil.", "Conferma sull'altro dispositivo."},
    {"deviceAccount", "Sign in as %1?", "¿Iniciar sesión como %1?", "Se connecter en tant que %1 ?", "Accedere come %1?"},
    {"deviceAccountText", "Continue only if this is your account.", "Continúa solo si es tu cuenta.", "Continuez seulement s'il s'agit de votre compte.", "Continua solo se è il tuo account."},
    {"deviceContinue", "Continue", "Continuar", "Continuer", "Continua"},
    {"deviceNotMine", "Not my account", "No es mi cuenta", "Ce n'est pas mon compte", "Non è il mio account"},
    {"deviceExpired", "This code expired.", "Este código ha caducado.", "Ce code a expiré.", "Questo codice è scaduto."},
    {"deviceDenied", "Not approved on the other device.", "No se aprobó en el otro dispositivo.", "Refusé sur l'autre appareil.", "Non approvato sull'altro dispositivo."},
    {"deviceRejected", "Nothing was saved on this device.", "No se guardó nada en este dispositivo.", "Rien n'a été enregistré sur cet appareil.", "Non è stato salvato nulla su questo dispositivo."},
    {"deviceNewCode", "Show a new code", "Mostrar un código nuevo", "Afficher un nouveau code", "Mostra un nuovo codice"},
    l10n::rowOf("pEmail", l10n::shared::enterEmail),
    l10n::rowOf("pCode", l10n::shared::pCode),
    {"pShort", "Use at least 8 characters.", "Usa al menos 8 caracteres.", "Utilisez au moins 8 caractères.", "Usa almeno 8 caratteri."},
    l10n::rowOf("pWeak", l10n::shared::pWeak),
    l10n::rowOf("pDiffer", l10n::shared::passwordsDiffer),
    {"pTotpAccount", "This account uses an authenticator app. Turn it off on the web site and try again.", "Esta cuenta usa una app de autenticación. Desactívala en el sitio web y vuelve a intentarlo.", "Ce compte utilise une app d'authentification. Désactivez-la sur le site web et réessayez.", "Questo account usa un'app di autenticazione. Disattivala sul sito web e riprova."},
    l10n::rowOf("pTotpWrong", l10n::shared::pTotpWrong),
    {"pTotp", "This account uses two-factor authentication. Enter the code from your authenticator app.", "Esta cuenta usa la verificación en dos pasos. Escribe el código de tu app de autenticación.", "Ce compte utilise la double authentification. Saisissez le code de votre app d'authentification.", "Questo account usa l'autenticazione a due fattori. Inserisci il codice della tua app di autenticazione."},
    l10n::rowOf("pKeyTypo", l10n::shared::typo),
    {"pDeletion", "This account is set to be deleted. Keep it and sign in?", "Esta cuenta se va a eliminar. ¿Conservarla e iniciar sesión?", "Ce compte va être supprimé. Le garder et se connecter ?", "Questo account verrà eliminato. Mantenerlo e accedere?"},
    l10n::rowOf("pNotRecognized", l10n::shared::pNotRecognized),
    l10n::rowOf("existingTitle", l10n::shared::vaultPassword),
    l10n::rowOf("existingText", l10n::shared::existingText),
    {"createLinkInApp", "New here? Create account", "¿Eres nuevo? Crea una cuenta", "Nouveau ici ? Créez un compte", "Sei nuovo? Crea un account"},
    l10n::rowOf("pWrongVault", l10n::shared::pWrongVault),
    {"ssoConfirmedText", "%1 confirmed %2. Enter your vault password to open the vault on this device.", "%1 confirmó %2. Escribe tu contraseña de la bóveda para abrirla en este dispositivo.", "%1 a confirmé %2. Saisissez votre mot de passe du coffre pour l'ouvrir sur cet appareil.", "%1 ha confermato %2. Inserisci la password della cassaforte per aprirla su questo dispositivo."},
    {"ssoCancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"pSsoTimeout", "No answer in time. Try again.", "No hubo respuesta a tiempo. Vuelve a intentarlo.", "Pas de réponse à temps. Réessayez.", "Nessuna risposta in tempo. Riprova."},
    {"signInErrorGeneric", "The device could not be added. Try again.", "No se pudo añadir el dispositivo. Vuelve a intentarlo.", "L'appareil n'a pas pu être ajouté. Réessayez.", "Impossibile aggiungere il dispositivo. Riprova."},
};
// clang-format on

const l10n::TextTable &table()
{
    static const l10n::TextTable texts(firstOpenRows);
    return texts;
}

FirstOpenTexts filled(const QString &language)
{
    const auto text = [&](const char *key) { return table().text(language, QString::fromLatin1(key)); };
    FirstOpenTexts t;
    t.welcomeTitle = text("welcomeTitle");
    t.welcomeText = text("welcomeText");
    t.createAccount = text("createAccount");
    t.signIn = text("signIn");
    t.localVault = text("localVault");
    t.localVaultNote = text("localVaultNote");
    t.emailTitle = text("emailTitle");
    t.emailText = text("emailText");
    t.emailHint = text("emailHint");
    t.serverLabel = text("serverLabel");
    t.serverHint = text("serverHint");
    t.pServer = text("pServer");
    t.next = text("next");
    t.back = text("back");
    t.codeTitle = text("codeTitle");
    t.codeText = text("codeText");
    t.codeHint = text("codeHint");
    t.otherEmail = text("otherEmail");
    t.codeExists = text("codeExists");
    t.passwordTitle = text("passwordTitle");
    t.passwordText = text("passwordText");
    t.passwordHint = text("passwordHint");
    t.createVault = text("createVault");
    t.repeatHint = text("repeatHint");
    t.weak = text("weak");
    t.good = text("good");
    t.strong = text("strong");
    t.signInTitle = text("signInTitle");
    t.signInText = text("signInText");
    t.totpHint = text("totpHint");
    t.keepAccount = text("keepAccount");
    t.withDevice = text("withDevice");
    t.createLink = text("createLink");
    t.keyCreateVault = text("keyCreateVault");
    t.keyChooseNow = text("keyChooseNow");
    t.keyTitle = text("keyTitle");
    t.keyRetype = text("keyRetype");
    t.keyText = text("keyText");
    t.keyContinue = text("keyContinue");
    t.keyApprove = text("keyApprove");
    t.typeKey = text("typeKey");
    t.deviceTitle = text("deviceTitle");
    t.deviceScan = text("deviceScan");
    t.deviceNoCamera = text("deviceNoCamera");
    t.deviceWaiting = text("deviceWaiting");
    t.deviceConfirm = text("deviceConfirm");
    t.deviceAccount = text("deviceAccount");
    t.deviceAccountText = text("deviceAccountText");
    t.deviceContinue = text("deviceContinue");
    t.deviceNotMine = text("deviceNotMine");
    t.deviceExpired = text("deviceExpired");
    t.deviceDenied = text("deviceDenied");
    t.deviceRejected = text("deviceRejected");
    t.deviceNewCode = text("deviceNewCode");
    t.pEmail = text("pEmail");
    t.pCode = text("pCode");
    t.pShort = text("pShort");
    t.pWeak = text("pWeak");
    t.pDiffer = text("pDiffer");
    t.pTotpAccount = text("pTotpAccount");
    t.pTotpWrong = text("pTotpWrong");
    t.pTotp = text("pTotp");
    t.pKeyTypo = text("pKeyTypo");
    t.pDeletion = text("pDeletion");
    t.pNotRecognized = text("pNotRecognized");
    t.existingTitle = text("existingTitle");
    t.existingText = text("existingText");
    t.createLinkInApp = text("createLinkInApp");
    t.pWrongVault = text("pWrongVault");
    t.signInErrorGeneric = text("signInErrorGeneric");
    t.ssoConfirmedText = text("ssoConfirmedText");
    t.ssoCancel = text("ssoCancel");
    t.pSsoTimeout = text("pSsoTimeout");
    return t;
}

// The words for a failure of sign-in with another device, by its refusal code.
// clang-format off
constexpr l10n::TextRow signInErrorRows[] = {
    {"device_sign_in_off", "Sign-in with another device is turned off for this account.", "El inicio de sesión con otro dispositivo está desactivado para esta cuenta.", "La connexion avec un autre appareil est désactivée pour ce compte.", "L'accesso con un altro dispositivo è disattivato per questo account."},
    l10n::rowOf("secret_key_required", l10n::shared::needsKey),
    {"wrong_login", "Unlock Quorvane with your vault password once on this device, then approve.", "Desbloquea Quorvane una vez con tu contraseña de la bóveda en este dispositivo y luego aprueba.", "Déverrouillez Quorvane une fois avec votre mot de passe du coffre sur cet appareil, puis approuvez.", "Sblocca Quorvane una volta con la password della cassaforte su questo dispositivo, poi approva."},
    l10n::rowOf("owner_unavailable", l10n::shared::ownerUnavailable),
    l10n::rowOf("wrong_password", l10n::shared::wrongPassword),
    {"enrolment_gone", "This code expired or was already used. Use the one the new device shows now.", "Este código ha caducado o ya se usó. Usa el que muestra ahora el nuevo dispositivo.", "Ce code a expiré ou a déjà servi. Utilisez celui qu'affiche maintenant le nouvel appareil.", "Questo codice è scaduto o è già stato usato. Usa quello che mostra ora il nuovo dispositivo."},
    {"sign_in_code_invalid", "This is not a Quorvane sign-in code. Check it on the new device.", "No es un código de inicio de sesión de Quorvane. Compruébalo en el nuevo dispositivo.", "Ce n'est pas un code de connexion Quorvane. Vérifiez-le sur le nouvel appareil.", "Non è un codice di accesso di Quorvane. Controllalo sul nuovo dispositivo."},
    {"sign_in_mismatch", "This request does not match its code. Nothing was sent.", "Esta solicitud no coincide con su código. No se envió nada.", "Cette demande ne correspond pas à son code. Rien n'a été envoyé.", "Questa richiesta non corrisponde al suo codice. Non è stato inviato nulla."},
    l10n::rowOf("network", l10n::shared::unreachable),
};
// clang-format on

} // namespace

const FirstOpenTexts &FirstOpenTexts::of(const QString &language)
{
    static const std::array<FirstOpenTexts, 4> all = {filled(QStringLiteral("en")), filled(QStringLiteral("es")),
                                                      filled(QStringLiteral("fr")), filled(QStringLiteral("it"))};
    return all[l10n::TextTable::languageIndex(l10n::TextTable::language(language))];
}

std::optional<QString> firstOpenProblemText(const QString &language, const FirstOpenController &c)
{
    const FirstOpenTexts &t = FirstOpenTexts::of(language);
    const QString code = refusalCode(c.error()).value_or(QString());
    switch (c.problem()) {
    case FirstOpenProblem::none:
        return std::nullopt;
    case FirstOpenProblem::email:
        return t.pEmail;
    case FirstOpenProblem::code:
        return t.pCode;
    case FirstOpenProblem::tooShort:
        return t.pShort;
    case FirstOpenProblem::weak:
        return t.pWeak;
    case FirstOpenProblem::differ:
        return t.pDiffer;
    case FirstOpenProblem::totp:
        if (c.path() == FirstOpenPath::createAccount && code == QLatin1String("totp_required")) return t.pTotpAccount;
        if (code == QLatin1String("otp_invalid") || code == QLatin1String("invalid_totp")) return t.pTotpWrong;
        return t.pTotp;
    case FirstOpenProblem::secretKeyTypo:
        return t.pKeyTypo;
    case FirstOpenProblem::secretKeyWrong:
        return secretKeyErrorText(language, c.error()).value_or(t.pNotRecognized);
    case FirstOpenProblem::deletionScheduled:
        return t.pDeletion;
    case FirstOpenProblem::notRecognized:
        return t.pNotRecognized;
    case FirstOpenProblem::wrongVaultPassword:
        return t.pWrongVault;
    case FirstOpenProblem::sso:
        if (c.ssoFailure() == QLatin1String("timeout")) return t.pSsoTimeout;
        return account::ssoProblemText(language, account::SsoProvider::google, c.ssoFailure());
    case FirstOpenProblem::server:
        if (const auto note = codeWaitNote(language, c.wait())) return note;
        // Only the refusal's code picks the words; the server's own detail is never shown.
        if (c.error().text.isEmpty() && !c.error().refusal) return QString();
        return account::errorText(language, c.error());
    case FirstOpenProblem::serverAddress:
        return t.pServer;
    }
    return std::nullopt;
}

QString signInErrorText(const QString &language, const QString &code)
{
    static const l10n::TextTable table(signInErrorRows);
    // A refused downgrade is told as a request that does not match its code.
    const QString key = code == QLatin1String("downgrade_refused") ? QStringLiteral("sign_in_mismatch") : code;
    if (table.has(key)) return table.text(l10n::TextTable::language(language), key);
    return FirstOpenTexts::of(language).signInErrorGeneric;
}

} // namespace enrolment
