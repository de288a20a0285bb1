#include "app/enrolment/FirstOpenTexts.h"

#include "core_api/ShownText.h"
#include "data/account/GoogleSignIn.h"
#include "data/enrolment/CodeWait.h"
#include "data/enrolment/EnrolErrors.h"

namespace enrolment {

namespace {

FirstOpenTexts english()
{
    FirstOpenTexts t;
    t.welcomeTitle = QStringLiteral("Welcome to Quorvane");
    t.welcomeText = QStringLiteral("Your servers, keys and snippets in an encrypted vault, on all your devices.");
    t.createAccount = QStringLiteral("Create account");
    t.signIn = QStringLiteral("Sign in");
    t.localVault = QStringLiteral("Create a vault on this device");
    t.localVaultNote = QStringLiteral("A vault on this device needs no account; you can add one later.");
    t.emailTitle = QStringLiteral("Create your account");
    t.emailText = QStringLiteral("Your vault syncs through your account. We send a code to this address.");
    t.emailHint = QStringLiteral("Email");
    t.serverLabel = QStringLiteral("Sync server");
    t.serverHint = QStringLiteral("https://sync.example.org");
    t.pServer = QStringLiteral("Enter the address of your sync server, such as https://sync.example.org.");
    t.next = QStringLiteral("Continue");
    t.back = QStringLiteral("Back");
    t.codeTitle = QStringLiteral("Check your email");
    t.codeText = QStringLiteral("Type the code we sent to %1.");
    t.codeHint = QStringLiteral("Code");
    t.otherEmail = QStringLiteral("Use another email");
    t.codeExists = QStringLiteral("Already have an account with this email? Check your inbox.");
    t.passwordTitle = QStringLiteral("Choose a vault password");
    t.passwordText = QStringLiteral("It locks your vault on this device. We cannot recover it for you.");
    t.passwordHint = QStringLiteral("Vault password");
    t.createVault = QStringLiteral("Create vault");
    t.repeatHint = QStringLiteral("Repeat password");
    t.weak = QStringLiteral("Weak");
    t.good = QStringLiteral("Good");
    t.strong = QStringLiteral("Strong");
    t.signInTitle = QStringLiteral("Sign in");
    t.signInText = QStringLiteral(
        "Your encrypted vault is downloaded and opened on this device with your vault password.");
    t.totpHint = QStringLiteral("2FA code");
    t.keepAccount = QStringLiteral("Keep account");
    t.withDevice = QStringLiteral("Sign in with another device");
    t.createLink = QStringLiteral("New here? Create your vault");
    t.keyTitle = QStringLiteral("This device needs your Secret Key");
    t.keyRetype = QStringLiteral("Type the Secret Key again");
    t.keyText = QStringLiteral("It is on your recovery kit and starts with Q1-.");
    t.keyContinue = QStringLiteral("Continue");
    t.keyApprove = QStringLiteral("Approve from a signed-in device");
    t.deviceTitle = QStringLiteral("Sign in with another device");
    t.deviceScan = QStringLiteral("On a device that's already signed in, open %1 and scan this code.");
    t.deviceNoCamera = QStringLiteral("No camera there? Type this code instead.");
    t.deviceWaiting = QStringLiteral("Waiting for approval");
    t.deviceConfirm = QStringLiteral("Confirm on the other device.");
    t.deviceAccount = QStringLiteral("Sign in as %1?");
    t.deviceAccountText = QStringLiteral("Continue only if this is your account.");
    t.deviceContinue = QStringLiteral("Continue");
    t.deviceNotMine = QStringLiteral("Not my account");
    t.deviceExpired = QStringLiteral("This code expired.");
    t.deviceDenied = QStringLiteral("Not approved on the other device.");
    t.deviceRejected = QStringLiteral("Nothing was saved on this device.");
    t.deviceNewCode = QStringLiteral("Show a new code");
    t.pEmail = QStringLiteral("Enter an email address.");
    t.pCode = QStringLiteral("This code is wrong or has expired. Use the code in the latest email, or send a new one.");
    t.pShort = QStringLiteral("Use at least 8 characters.");
    t.pWeak = QStringLiteral("Too easy to guess. Try three or four unrelated words.");
    t.pDiffer = QStringLiteral("The passwords do not match.");
    t.pTotpAccount = QStringLiteral(
        "This account uses an authenticator app. Turn it off on the web site and try again.");
    t.pTotpWrong = QStringLiteral("That authenticator code is wrong.");
    t.pTotp = QStringLiteral(
        "This account uses two-factor authentication. Enter the code from your authenticator app.");
    t.pKeyTypo = QStringLiteral("This Secret Key has a typo. Check it against your recovery kit.");
    t.pDeletion = QStringLiteral("This account is set to be deleted. Keep it and sign in?");
    t.pNotRecognized = QStringLiteral("Email or password not recognized.");
    t.existingTitle = QStringLiteral("Vault password");
    t.existingText = QStringLiteral("The password you already use to unlock Quorvane on this device.");
    t.createLinkInApp = QStringLiteral("New here? Create account");
    t.pWrongVault = QStringLiteral("This is not the vault password of this device.");
    t.signInErrorGeneric = QStringLiteral("The device could not be added. Try again.");
    return t;
}

FirstOpenTexts spanish()
{
    FirstOpenTexts t = english();
    t.welcomeTitle = QStringLiteral("Te damos la bienvenida a Quorvane");
    t.welcomeText = QStringLiteral(
        "Tus servidores, claves y fragmentos en una bóveda cifrada, en todos tus dispositivos.");
    t.createAccount = QStringLiteral("Crear cuenta");
    t.signIn = QStringLiteral("Iniciar sesión");
    t.localVault = QStringLiteral("Crear una bóveda en este dispositivo");
    t.localVaultNote = QStringLiteral("Una bóveda en este dispositivo no necesita cuenta; puedes añadir una después.");
    t.emailTitle = QStringLiteral("Crea tu cuenta");
    t.emailText = QStringLiteral("Tu bóveda se sincroniza con tu cuenta. Enviamos un código a esta dirección.");
    t.emailHint = QStringLiteral("Correo electrónico");
    t.serverLabel = QStringLiteral("Servidor de sincronización");
    t.serverHint = QStringLiteral("https://sync.example.org");
    t.pServer = QStringLiteral("Escribe la dirección de tu servidor de sincronización, como https://sync.example.org.");
    t.next = QStringLiteral("Continuar");
    t.back = QStringLiteral("Atrás");
    t.codeTitle = QStringLiteral("Revisa tu correo");
    t.codeText = QStringLiteral("Escribe el código que enviamos a %1.");
    t.codeHint = QStringLiteral("Código");
    t.otherEmail = QStringLiteral("Usar otro correo");
    t.codeExists = QStringLiteral("¿Ya tienes una cuenta con este correo? Revisa tu bandeja de entrada.");
    t.passwordTitle = QStringLiteral("Elige una contraseña de la bóveda");
    t.passwordText = QStringLiteral("Bloquea tu bóveda en este dispositivo. No podemos recuperarla por ti.");
    t.passwordHint = QStringLiteral("Contraseña de la bóveda");
    t.createVault = QStringLiteral("Crear bóveda");
    t.repeatHint = QStringLiteral("Repite la contraseña");
    t.weak = QStringLiteral("Débil");
    t.good = QStringLiteral("Buena");
    t.strong = QStringLiteral("Fuerte");
    t.signInTitle = QStringLiteral("Iniciar sesión");
    t.signInText = QStringLiteral(
        "Tu bóveda cifrada se descarga y se abre en este dispositivo con tu contraseña de la bóveda.");
    t.totpHint = QStringLiteral("Código 2FA");
    t.keepAccount = QStringLiteral("Conservar la cuenta");
    t.withDevice = QStringLiteral("Iniciar sesión con otro dispositivo");
    t.createLink = QStringLiteral("¿Eres nuevo? Crea tu bóveda");
    t.keyTitle = QStringLiteral("Este dispositivo necesita tu clave secreta");
    t.keyRetype = QStringLiteral("Escribir de nuevo la clave secreta");
    t.keyText = QStringLiteral("Está en tu kit de recuperación y empieza por Q1-.");
    t.keyContinue = QStringLiteral("Continuar");
    t.keyApprove = QStringLiteral("Aprobar desde un dispositivo con sesión");
    t.deviceTitle = QStringLiteral("Iniciar sesión con otro dispositivo");
    t.deviceScan = QStringLiteral("En un dispositivo con la sesión iniciada, abre %1 y escanea este código.");
    t.deviceNoCamera = QStringLiteral("¿No hay cámara? Escribe este código.");
    t.deviceWaiting = QStringLiteral("Esperando la aprobación");
    t.deviceConfirm = QStringLiteral("Confirma en el otro dispositivo.");
    t.deviceAccount = QStringLiteral("¿Iniciar sesión como %1?");
    t.deviceAccountText = QStringLiteral("Continúa solo si es tu cuenta.");
    t.deviceContinue = QStringLiteral("Continuar");
    t.deviceNotMine = QStringLiteral("No es mi cuenta");
    t.deviceExpired = QStringLiteral("Este código ha caducado.");
    t.deviceDenied = QStringLiteral("No se aprobó en el otro dispositivo.");
    t.deviceRejected = QStringLiteral("No se guardó nada en este dispositivo.");
    t.deviceNewCode = QStringLiteral("Mostrar un código nuevo");
    t.pEmail = QStringLiteral("Escribe una dirección de correo.");
    t.pCode = QStringLiteral(
        "Este código es incorrecto o ha caducado. Usa el código del último correo o pide uno nuevo.");
    t.pShort = QStringLiteral("Usa al menos 8 caracteres.");
    t.pWeak = QStringLiteral("Demasiado fácil de adivinar. Prueba con tres o cuatro palabras sin relación.");
    t.pDiffer = QStringLiteral("Las contraseñas no coinciden.");
    t.pTotpAccount = QStringLiteral(
        "Esta cuenta usa una app de autenticación. Desactívala en el sitio web y vuelve a intentarlo.");
    t.pTotpWrong = QStringLiteral("Ese código de autenticación es incorrecto.");
    t.pTotp = QStringLiteral(
        "Esta cuenta usa la verificación en dos pasos. Escribe el código de tu app de autenticación.");
    t.pKeyTypo = QStringLiteral("Esta clave secreta tiene una errata. Compárala con tu kit de recuperación.");
    t.pDeletion = QStringLiteral("Esta cuenta se va a eliminar. ¿Conservarla e iniciar sesión?");
    t.pNotRecognized = QStringLiteral("Correo o contraseña no reconocidos.");
    t.existingTitle = QStringLiteral("Contraseña de la bóveda");
    t.existingText = QStringLiteral("La contraseña que ya usas para desbloquear Quorvane en este dispositivo.");
    t.createLinkInApp = QStringLiteral("¿Eres nuevo? Crea una cuenta");
    t.pWrongVault = QStringLiteral("Esta no es la contraseña de la bóveda de este dispositivo.");
    t.signInErrorGeneric = QStringLiteral("No se pudo añadir el dispositivo. Vuelve a intentarlo.");
    return t;
}

FirstOpenTexts french()
{
    FirstOpenTexts t = english();
    t.welcomeTitle = QStringLiteral("Bienvenue dans Quorvane");
    t.welcomeText = QStringLiteral("Vos serveurs, clés et extraits dans un coffre chiffré, sur tous vos appareils.");
    t.createAccount = QStringLiteral("Créer un compte");
    t.signIn = QStringLiteral("Se connecter");
    t.localVault = QStringLiteral("Créer un coffre sur cet appareil");
    t.localVaultNote = QStringLiteral(
        "Un coffre sur cet appareil n'a pas besoin de compte ; vous pourrez en ajouter un plus tard.");
    t.emailTitle = QStringLiteral("Créez votre compte");
    t.emailText = QStringLiteral(
        "Votre coffre se synchronise par votre compte. Nous envoyons un code à cette adresse.");
    t.emailHint = QStringLiteral("E-mail");
    t.serverLabel = QStringLiteral("Serveur de synchronisation");
    t.serverHint = QStringLiteral("https://sync.example.org");
    t.pServer = QStringLiteral(
        "Saisissez l’adresse de votre serveur de synchronisation, par exemple https://sync.example.org.");
    t.next = QStringLiteral("Continuer");
    t.back = QStringLiteral("Retour");
    t.codeTitle = QStringLiteral("Consultez vos e-mails");
    t.codeText = QStringLiteral("Saisissez le code envoyé à %1.");
    t.codeHint = QStringLiteral("Code");
    t.otherEmail = QStringLiteral("Utiliser une autre adresse");
    t.codeExists = QStringLiteral("Vous avez déjà un compte avec cette adresse ? Consultez votre boîte de réception.");
    t.passwordTitle = QStringLiteral("Choisissez un mot de passe du coffre");
    t.passwordText = QStringLiteral(
        "Il verrouille votre coffre sur cet appareil. Nous ne pouvons pas le récupérer pour vous.");
    t.passwordHint = QStringLiteral("Mot de passe du coffre");
    t.createVault = QStringLiteral("Créer le coffre");
    t.repeatHint = QStringLiteral("Répétez le mot de passe");
    t.weak = QStringLiteral("Faible");
    t.good = QStringLiteral("Bon");
    t.strong = QStringLiteral("Fort");
    t.signInTitle = QStringLiteral("Se connecter");
    t.signInText = QStringLiteral(
        "Votre coffre chiffré est téléchargé et ouvert sur cet appareil avec votre mot de passe du coffre.");
    t.totpHint = QStringLiteral("Code 2FA");
    t.keepAccount = QStringLiteral("Garder le compte");
    t.withDevice = QStringLiteral("Se connecter avec un autre appareil");
    t.createLink = QStringLiteral("Nouveau ici ? Créez votre coffre");
    t.keyTitle = QStringLiteral("Cet appareil a besoin de votre clé secrète");
    t.keyRetype = QStringLiteral("Saisir à nouveau la clé secrète");
    t.keyText = QStringLiteral("Elle figure sur votre kit de récupération et commence par Q1-.");
    t.keyContinue = QStringLiteral("Continuer");
    t.keyApprove = QStringLiteral("Approuver depuis un appareil connecté");
    t.deviceTitle = QStringLiteral("Se connecter avec un autre appareil");
    t.deviceScan = QStringLiteral("Sur un appareil déjà connecté, ouvrez %1 et scannez ce code.");
    t.deviceNoCamera = QStringLiteral("Pas de caméra ? Saisissez plutôt ce code.");
    t.deviceWaiting = QStringLiteral("En attente d'approbation");
    t.deviceConfirm = QStringLiteral("Confirmez sur l'autre appareil.");
    t.deviceAccount = QStringLiteral("Se connecter en tant que %1 ?");
    t.deviceAccountText = QStringLiteral("Continuez seulement s'il s'agit de votre compte.");
    t.deviceContinue = QStringLiteral("Continuer");
    t.deviceNotMine = QStringLiteral("Ce n'est pas mon compte");
    t.deviceExpired = QStringLiteral("Ce code a expiré.");
    t.deviceDenied = QStringLiteral("Refusé sur l'autre appareil.");
    t.deviceRejected = QStringLiteral("Rien n'a été enregistré sur cet appareil.");
    t.deviceNewCode = QStringLiteral("Afficher un nouveau code");
    t.pEmail = QStringLiteral("Saisissez une adresse e-mail.");
    t.pCode = QStringLiteral(
        "Ce code est erroné ou a expiré. Utilisez le code du dernier e-mail ou demandez-en un nouveau.");
    t.pShort = QStringLiteral("Utilisez au moins 8 caractères.");
    t.pWeak = QStringLiteral("Trop facile à deviner. Essayez trois ou quatre mots sans rapport.");
    t.pDiffer = QStringLiteral("Les mots de passe ne correspondent pas.");
    t.pTotpAccount = QStringLiteral(
        "Ce compte utilise une app d'authentification. Désactivez-la sur le site web et réessayez.");
    t.pTotpWrong = QStringLiteral("Ce code d'authentification est erroné.");
    t.pTotp = QStringLiteral(
        "Ce compte utilise la double authentification. Saisissez le code de votre app d'authentification.");
    t.pKeyTypo = QStringLiteral(
        "Cette clé secrète contient une faute de frappe. Vérifiez-la avec votre kit de récupération.");
    t.pDeletion = QStringLiteral("Ce compte va être supprimé. Le garder et se connecter ?");
    t.pNotRecognized = QStringLiteral("E-mail ou mot de passe non reconnu.");
    t.existingTitle = QStringLiteral("Mot de passe du coffre");
    t.existingText = QStringLiteral(
        "Le mot de passe que vous utilisez déjà pour déverrouiller Quorvane sur cet appareil.");
    t.createLinkInApp = QStringLiteral("Nouveau ici ? Créez un compte");
    t.pWrongVault = QStringLiteral("Ce n’est pas le mot de passe du coffre de cet appareil.");
    t.signInErrorGeneric = QStringLiteral("L'appareil n'a pas pu être ajouté. Réessayez.");
    return t;
}

FirstOpenTexts italian()
{
    FirstOpenTexts t = english();
    t.welcomeTitle = QStringLiteral("Benvenuto in Quorvane");
    t.welcomeText = QStringLiteral(
        "I tuoi server, chiavi e snippet in una cassaforte cifrata, su tutti i tuoi dispositivi.");
    t.createAccount = QStringLiteral("Crea account");
    t.signIn = QStringLiteral("Accedi");
    t.localVault = QStringLiteral("Crea una cassaforte su questo dispositivo");
    t.localVaultNote = QStringLiteral(
        "Una cassaforte su questo dispositivo non richiede un account; puoi aggiungerlo dopo.");
    t.emailTitle = QStringLiteral("Crea il tuo account");
    t.emailText = QStringLiteral(
        "La cassaforte si sincronizza tramite il tuo account. Inviamo un codice a questo indirizzo.");
    t.emailHint = QStringLiteral("Email");
    t.serverLabel = QStringLiteral("Server di sincronizzazione");
    t.serverHint = QStringLiteral("https://sync.example.org");
    t.pServer = QStringLiteral(
        "Inserisci l’indirizzo del tuo server di sincronizzazione, ad esempio https://sync.example.org.");
    t.next = QStringLiteral("Continua");
    t.back = QStringLiteral("Indietro");
    t.codeTitle = QStringLiteral("Controlla la tua email");
    t.codeText = QStringLiteral("Scrivi il codice che abbiamo inviato a %1.");
    t.codeHint = QStringLiteral("Codice");
    t.otherEmail = QStringLiteral("Usa un'altra email");
    t.codeExists = QStringLiteral("Hai già un account con questa email? Controlla la posta in arrivo.");
    t.passwordTitle = QStringLiteral("Scegli una password della cassaforte");
    t.passwordText = QStringLiteral("Blocca la cassaforte su questo dispositivo. Non possiamo recuperarla per te.");
    t.passwordHint = QStringLiteral("Password della cassaforte");
    t.createVault = QStringLiteral("Crea cassaforte");
    t.repeatHint = QStringLiteral("Ripeti la password");
    t.weak = QStringLiteral("Debole");
    t.good = QStringLiteral("Buona");
    t.strong = QStringLiteral("Forte");
    t.signInTitle = QStringLiteral("Accedi");
    t.signInText = QStringLiteral(
        "La cassaforte cifrata viene scaricata e aperta su questo dispositivo con la password della cassaforte.");
    t.totpHint = QStringLiteral("Codice 2FA");
    t.keepAccount = QStringLiteral("Mantieni l'account");
    t.withDevice = QStringLiteral("Accedi con un altro dispositivo");
    t.createLink = QStringLiteral("Sei nuovo? Crea la tua cassaforte");
    t.keyTitle = QStringLiteral("Questo dispositivo ha bisogno della chiave segreta");
    t.keyRetype = QStringLiteral("Digita di nuovo la chiave segreta");
    t.keyText = QStringLiteral("È nel kit di recupero e inizia con Q1-.");
    t.keyContinue = QStringLiteral("Continua");
    t.keyApprove = QStringLiteral("Approva da un dispositivo con accesso");
    t.deviceTitle = QStringLiteral("Accedi con un altro dispositivo");
    t.deviceScan = QStringLiteral(
        "Su un dispositivo che ha già eseguito l'accesso, apri %1 e scansiona questo codice.");
    t.deviceNoCamera = QStringLiteral("Nessuna fotocamera? Scrivi invece questo codice.");
    t.deviceWaiting = QStringLiteral("In attesa di approvazione");
    t.deviceConfirm = QStringLiteral("Conferma sull'altro dispositivo.");
    t.deviceAccount = QStringLiteral("Accedere come %1?");
    t.deviceAccountText = QStringLiteral("Continua solo se è il tuo account.");
    t.deviceContinue = QStringLiteral("Continua");
    t.deviceNotMine = QStringLiteral("Non è il mio account");
    t.deviceExpired = QStringLiteral("Questo codice è scaduto.");
    t.deviceDenied = QStringLiteral("Non approvato sull'altro dispositivo.");
    t.deviceRejected = QStringLiteral("Non è stato salvato nulla su questo dispositivo.");
    t.deviceNewCode = QStringLiteral("Mostra un nuovo codice");
    t.pEmail = QStringLiteral("Inserisci un indirizzo email.");
    t.pCode = QStringLiteral("Questo codice è errato o scaduto. Usa il codice dell'ultima email o chiedine uno nuovo.");
    t.pShort = QStringLiteral("Usa almeno 8 caratteri.");
    t.pWeak = QStringLiteral("Troppo facile da indovinare. Prova tre o quattro parole senza legame.");
    t.pDiffer = QStringLiteral("Le password non coincidono.");
    t.pTotpAccount = QStringLiteral("Questo account usa un'app di autenticazione. Disattivala sul sito web e riprova.");
    t.pTotpWrong = QStringLiteral("Quel codice di autenticazione è errato.");
    t.pTotp = QStringLiteral(
        "Questo account usa l'autenticazione a due fattori. Inserisci il codice della tua app di autenticazione.");
    t.pKeyTypo = QStringLiteral("Questa chiave segreta contiene un errore. Confrontala con il kit di recupero.");
    t.pDeletion = QStringLiteral("Questo account verrà eliminato. Mantenerlo e accedere?");
    t.pNotRecognized = QStringLiteral("Email o password non riconosciute.");
    t.existingTitle = QStringLiteral("Password della cassaforte");
    t.existingText = QStringLiteral("La password che usi già per sbloccare Quorvane su questo dispositivo.");
    t.createLinkInApp = QStringLiteral("Sei nuovo? Crea un account");
    t.pWrongVault = QStringLiteral("Questa non è la password della cassaforte di questo dispositivo.");
    t.signInErrorGeneric = QStringLiteral("Impossibile aggiungere il dispositivo. Riprova.");
    return t;
}

// The words of a refusal without its code, cleaned as server text.
QString detailOf(const core::Failure &failure) { return core::shownFromServer(failure.detailOrText()).trimmed(); }

} // namespace

const FirstOpenTexts &FirstOpenTexts::of(const QString &language)
{
    static const FirstOpenTexts en = english(), es = spanish(), fr = french(), it = italian();
    if (language == QLatin1String("es")) return es;
    if (language == QLatin1String("fr")) return fr;
    if (language == QLatin1String("it")) return it;
    return en;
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
        return account::ssoProblemText(language, account::SsoProvider::google, c.ssoFailure());
    case FirstOpenProblem::server:
        if (const auto note = codeWaitNote(language, c.wait())) return note;
        return detailOf(c.error());
    case FirstOpenProblem::serverAddress:
        return t.pServer;
    }
    return std::nullopt;
}

QString signInErrorText(const QString &language, const QString &code)
{
    const bool es = language == QLatin1String("es"), fr = language == QLatin1String("fr"),
               it = language == QLatin1String("it");
    const auto pick = [&](const char *en, const char *esText, const char *frText, const char *itText) {
        return QString::fromUtf8(es ? esText : fr ? frText : it ? itText : en);
    };
    if (code == QLatin1String("device_sign_in_off"))
        return pick("Sign-in with another device is turned off for this account.",
                    "El inicio de sesión con otro dispositivo está desactivado para esta cuenta.",
                    "La connexion avec un autre appareil est désactivée pour ce compte.",
                    "L'accesso con un altro dispositivo è disattivato per questo account.");
    if (code == QLatin1String("secret_key_required"))
        return pick(
            "To approve, this device needs your Secret Key. Type it from your recovery kit: it stays saved here.",
            "Para aprobar, este dispositivo necesita tu clave secreta. Escríbela desde tu kit de recuperación: "
            "queda guardada aquí.",
            "Pour approuver, cet appareil a besoin de votre clé secrète. Saisissez-la depuis votre kit de "
            "récupération : elle reste enregistrée ici.",
            "Per approvare, questo dispositivo ha bisogno della chiave segreta. Scrivila dal kit di recupero: "
            "resta salvata qui.");
    if (code == QLatin1String("wrong_login"))
        return pick("Unlock Quorvane with your vault password once on this device, then approve.",
                    "Desbloquea Quorvane una vez con tu contraseña de la bóveda en este dispositivo y luego aprueba.",
                    "Déverrouillez Quorvane une fois avec votre mot de passe du coffre sur cet appareil, puis "
                    "approuvez.",
                    "Sblocca Quorvane una volta con la password della cassaforte su questo dispositivo, poi approva.");
    if (code == QLatin1String("owner_unavailable"))
        return pick("Set a passcode on this device first: it is asked before approving.",
                    "Configura primero un código en este dispositivo: se pide antes de aprobar.",
                    "Définissez d'abord un code sur cet appareil : il est demandé avant d'approuver.",
                    "Imposta prima un codice su questo dispositivo: viene chiesto prima di approvare.");
    if (code == QLatin1String("wrong_password"))
        return pick("Wrong password, or the vault cannot be opened.",
                    "Contraseña incorrecta, o no se puede abrir la bóveda.",
                    "Mot de passe erroné, ou le coffre ne peut pas être ouvert.",
                    "Password errata, o la cassaforte non si può aprire.");
    if (code == QLatin1String("enrolment_gone"))
        return pick("This code expired or was already used. Use the one the new device shows now.",
                    "Este código ha caducado o ya se usó. Usa el que muestra ahora el nuevo dispositivo.",
                    "Ce code a expiré ou a déjà servi. Utilisez celui qu'affiche maintenant le nouvel appareil.",
                    "Questo codice è scaduto o è già stato usato. Usa quello che mostra ora il nuovo dispositivo.");
    if (code == QLatin1String("sign_in_code_invalid"))
        return pick("This is not a Quorvane sign-in code. Check it on the new device.",
                    "No es un código de inicio de sesión de Quorvane. Compruébalo en el nuevo dispositivo.",
                    "Ce n'est pas un code de connexion Quorvane. Vérifiez-le sur le nouvel appareil.",
                    "Non è un codice di accesso di Quorvane. Controllalo sul nuovo dispositivo.");
    if (code == QLatin1String("sign_in_mismatch") || code == QLatin1String("downgrade_refused"))
        return pick("This request does not match its code. Nothing was sent.",
                    "Esta solicitud no coincide con su código. No se envió nada.",
                    "Cette demande ne correspond pas à son code. Rien n'a été envoyé.",
                    "Questa richiesta non corrisponde al suo codice. Non è stato inviato nulla.");
    if (code == QLatin1String("network"))
        return pick("The server cannot be reached.", "No se puede contactar con el servidor.",
                    "Le serveur est injoignable.", "Il server non è raggiungibile.");
    return FirstOpenTexts::of(language).signInErrorGeneric;
}

} // namespace enrolment
