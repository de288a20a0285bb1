#include "app/shell/RootTexts.h"

#include "data/LanguageSettings.h"
#include "l10n/Language.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

#include <QLocale>

#include <array>

namespace shell {

namespace {

// clang-format off
constexpr l10n::TextRow rootRows[] = {
    l10n::rowOf("welcomeTitle", l10n::shared::welcomeTitle),
    {"tagline", "Servers, keys and commands, encrypted and synced across your devices.", "Servidores, claves y comandos, cifrados y sincronizados en todos tus dispositivos.", "Serveurs, clés et commandes, chiffrés et synchronisés sur tous vos appareils.", "Server, chiavi e comandi, cifrati e sincronizzati su tutti i tuoi dispositivi."},
    l10n::rowOf("createLocal", l10n::shared::localVault),
    {"noAccount", "Accounts, sign-in and sync across devices are not in this version yet. Your vault stays on this device.", "Las cuentas, el inicio de sesión y la sincronización entre dispositivos aún no están en esta versión. Tu bóveda se queda en este dispositivo.", "Les comptes, la connexion et la synchronisation entre appareils ne sont pas encore dans cette version. Votre coffre reste sur cet appareil.", "Account, accesso e sincronizzazione tra dispositivi non sono ancora in questa versione. La tua cassaforte resta su questo dispositivo."},
    {"createTitle", "Create your vault", "Crea tu bóveda", "Créez votre coffre", "Crea la tua cassaforte"},
    {"createText", "The password opens your vault on this device. It cannot be reset: keep it, and keep the recovery kit shown next.", "La contraseña abre tu bóveda en este dispositivo. No se puede restablecer: guárdala, y guarda el kit de recuperación que se muestra a continuación.", "Le mot de passe ouvre votre coffre sur cet appareil. Il ne peut pas être réinitialisé : conservez-le, ainsi que le kit de récupération affiché ensuite.", "La password apre la tua cassaforte su questo dispositivo. Non può essere reimpostata: conservala, insieme al kit di recupero mostrato dopo."},
    l10n::rowOf("passwordHint", l10n::shared::vaultPassword),
    {"repeatHint", "Repeat the password", "Repite la contraseña", "Répétez le mot de passe", "Ripeti la password"},
    l10n::rowOf("createVault", l10n::shared::createVault),
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    {"choosePassword", "Choose a password for the vault.", "Elige una contraseña para la bóveda.", "Choisissez un mot de passe pour le coffre.", "Scegli una password per la cassaforte."},
    {"passwordsDiffer", "The two passwords differ.", "Las dos contraseñas no coinciden.", "Les deux mots de passe diffèrent.", "Le due password non coincidono."},
    {"tooWeak", "This password is too weak. Use a longer one or a few unrelated words.", "Esta contraseña es demasiado débil. Usa una más larga o varias palabras sin relación.", "Ce mot de passe est trop faible. Utilisez-en un plus long ou quelques mots sans rapport.", "Questa password è troppo debole. Usane una più lunga o alcune parole non correlate."},
    l10n::rowOf("unlockTitle", l10n::shared::formTitle),
    {"unlockText", "Enter the password of the vault on this device.", "Introduce la contraseña de la bóveda de este dispositivo.", "Saisissez le mot de passe du coffre de cet appareil.", "Inserisci la password della cassaforte su questo dispositivo."},
    {"unlock", "Unlock", "Desbloquear", "Déverrouiller", "Sblocca"},
    {"enterPassword", "Enter the vault password.", "Introduce la contraseña de la bóveda.", "Saisissez le mot de passe du coffre.", "Inserisci la password della cassaforte."},
    l10n::rowOf("lockedTitle", l10n::shared::locked),
    {"lockedText", "Your sessions keep running and stay hidden until you unlock.", "Tus sesiones siguen en marcha y permanecen ocultas hasta que desbloquees.", "Vos sessions continuent et restent masquées jusqu'au déverrouillage.", "Le tue sessioni continuano e restano nascoste finché non sblocchi."},
    {"accountDeleted", "Account deleted", "Cuenta eliminada", "Compte supprimé", "Account eliminato"},
    {"accountDeletedText", "Your vault stays on this device. To go on, create an account or sign in.", "Tu bóveda se queda en este dispositivo. Para continuar, crea una cuenta o inicia sesión.", "Votre coffre reste sur cet appareil. Pour continuer, créez un compte ou connectez-vous.", "La tua cassaforte resta su questo dispositivo. Per continuare, crea un account o accedi."},
    {"ok", "OK", "OK", "OK", "OK"},
    {"notWrittenTitle", "Changes not written", "Cambios no guardados", "Modifications non enregistrées", "Modifiche non scritte"},
    {"notWrittenText", "The last changes could not be written to the vault. Quit anyway and lose them?", "Los últimos cambios no se pudieron escribir en la bóveda. ¿Salir de todos modos y perderlos?", "Les dernières modifications n'ont pas pu être écrites dans le coffre. Quitter quand même et les perdre ?", "Le ultime modifiche non sono state scritte nella cassaforte. Uscire comunque e perderle?"},
    {"quitAnyway", "Quit anyway", "Salir de todos modos", "Quitter quand même", "Esci comunque"},
    {"startWaiting", "Waiting for the system keyring…", "Esperando al llavero del sistema…", "En attente du trousseau du système…", "In attesa del portachiavi di sistema…"},
    {"startWaitingText", "If your desktop asks for the keyring’s password, enter it there to go on.", "Si tu escritorio pide la contraseña del llavero, escríbela allí para continuar.", "Si votre bureau demande le mot de passe du trousseau, saisissez-le pour continuer.", "Se il desktop chiede la password del portachiavi, inseriscila lì per continuare."},
};
// clang-format on

RootTexts filled(const QString &language)
{
    static const l10n::TextTable table(rootRows);
    const auto text = [&](const char *key) { return table.text(language, QString::fromLatin1(key)); };
    RootTexts t;
    t.welcomeTitle = text("welcomeTitle");
    t.tagline = text("tagline");
    t.createLocal = text("createLocal");
    t.noAccount = text("noAccount");
    t.createTitle = text("createTitle");
    t.createText = text("createText");
    t.passwordHint = text("passwordHint");
    t.repeatHint = text("repeatHint");
    t.createVault = text("createVault");
    t.back = text("back");
    t.choosePassword = text("choosePassword");
    t.passwordsDiffer = text("passwordsDiffer");
    t.tooWeak = text("tooWeak");
    t.unlockTitle = text("unlockTitle");
    t.unlockText = text("unlockText");
    t.unlock = text("unlock");
    t.enterPassword = text("enterPassword");
    t.lockedTitle = text("lockedTitle");
    t.lockedText = text("lockedText");
    t.accountDeleted = text("accountDeleted");
    t.accountDeletedText = text("accountDeletedText");
    t.ok = text("ok");
    t.notWrittenTitle = text("notWrittenTitle");
    t.notWrittenText = text("notWrittenText");
    t.quitAnyway = text("quitAnyway");
    t.startWaiting = text("startWaiting");
    t.startWaitingText = text("startWaitingText");
    return t;
}

} // namespace

const RootTexts &RootTexts::of(const QString &language)
{
    static const std::array<RootTexts, 4> all = {filled(QStringLiteral("en")), filled(QStringLiteral("es")),
                                                 filled(QStringLiteral("fr")), filled(QStringLiteral("it"))};
    return all[l10n::TextTable::languageIndex(l10n::TextTable::language(language))];
}

QString RootTexts::language()
{
    if (const auto &code = l10n::LanguageSettings::instance().code()) return *code;
    return l10n::resolveLanguage(QLocale::system().uiLanguages());
}

} // namespace shell
