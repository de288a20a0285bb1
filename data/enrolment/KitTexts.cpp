#include "data/enrolment/KitTexts.h"

#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

#include <array>

namespace enrolment {

namespace {

// clang-format off
constexpr l10n::TextRow kitRows[] = {
    {"saveTitle", "Save your recovery kit", "Guarda tu kit de recuperación", "Enregistrez votre kit de récupération", "Salva il tuo kit di recupero"},
    {"saveText", "You need it if you forget the password or lose all your devices.", "Lo necesitas si olvidas la contraseña o pierdes todos tus dispositivos.", "Il vous servira si vous oubliez le mot de passe ou perdez tous vos appareils.", "Ti serve se dimentichi la password o perdi tutti i tuoi dispositivi."},
    {"cardTitle", "Quorvane recovery kit", "Kit de recuperación de Quorvane", "Kit de récupération Quorvane", "Kit di recupero di Quorvane"},
    {"email", "Email", "Correo electrónico", "E-mail", "Email"},
    {"server", "Sync server", "Servidor de sincronización", "Serveur de synchronisation", "Server di sincronizzazione"},
    {"secretKey", "Secret Key", "Clave secreta", "Clé secrète", "Chiave segreta"},
    {"recoveryCode", "Recovery code", "Código de recuperación", "Code de récupération", "Codice di recupero"},
    {"keepAway", "Save it or print it. Keep it away from this device.", "Guárdalo o imprímelo. Mantenlo lejos de este dispositivo.", "Enregistrez-le ou imprimez-le. Gardez-le loin de cet appareil.", "Salvalo o stampalo. Tienilo lontano da questo dispositivo."},
    {"saveFailed", "The kit could not be saved. Try again, or copy it.", "No se pudo guardar el kit. Inténtalo de nuevo o cópialo.", "Le kit n'a pas pu être enregistré. Réessayez, ou copiez-le.", "Non è stato possibile salvare il kit. Riprova, oppure copialo."},
    {"saveKit", "Save kit", "Guardar kit", "Enregistrer le kit", "Salva kit"},
    {"continueLabel", "Continue", "Continuar", "Continuer", "Continua"},
    {"copyInstead", "Copy instead", "Copiar en su lugar", "Copier plutôt", "Copia invece"},
    {"copyKit", "Copy kit", "Copiar kit", "Copier le kit", "Copia kit"},
    {"copied", "Copied", "Copiado", "Copié", "Copiato"},
    {"documentTitle", "Quorvane Recovery Kit", "Kit de recuperación Quorvane", "Kit de Récupération Quorvane", "Kit di recupero Quorvane"},
    {"heading", "Quorvane recovery kit", "Kit de recuperación de Quorvane", "Kit de récupération Quorvane", "Kit di recupero di Quorvane"},
    {"madeOn", "Made on {date}", "Creado el {date}", "Créé le {date}", "Creato il {date}"},
    l10n::rowOf("vaultPassword", l10n::shared::vaultPassword),
    {"yourVault", "Your vault", "Tu bóveda", "Votre coffre", "La tua cassaforte"},
    {"passwordHint", "Write it here by hand, or leave it blank.", "Escríbela aquí a mano o déjalo en blanco.", "Écrivez-le ici à la main, ou laissez vide.", "Scrivila qui a mano, o lascia vuoto."},
    {"noteSecretKey", "With your vault password, the Secret Key opens your vault on a new device.", "Con la contraseña de tu bóveda, la clave secreta abre tu bóveda en un dispositivo nuevo.", "Avec le mot de passe du coffre, la clé secrète ouvre votre coffre sur un nouvel appareil.", "Con la password della cassaforte, la chiave segreta apre la tua cassaforte su un nuovo dispositivo."},
    {"noteRecovery", "The recovery code lets you choose a new vault password if you forget it.", "El código de recuperación te permite elegir una nueva contraseña si olvidas la tuya.", "Le code de récupération vous permet de choisir un nouveau mot de passe si vous l'oubliez.", "Il codice di recupero ti permette di scegliere una nuova password se la dimentichi."},
    {"warning", "Print it or keep it somewhere safe, away from your devices. Anyone with this kit and your vault password can open your vault.", "Imprímelo o guárdalo en un lugar seguro, lejos de tus dispositivos. Cualquiera con este kit y la contraseña de tu bóveda puede abrirla.", "Imprimez-le ou gardez-le en lieu sûr, loin de vos appareils. Quiconque a ce kit et le mot de passe du coffre peut ouvrir votre coffre.", "Stampalo o conservalo in un luogo sicuro, lontano dai tuoi dispositivi. Chiunque abbia questo kit e la password della cassaforte può aprire la tua cassaforte."},
};
// clang-format on

KitTexts filled(const QString &language)
{
    static const l10n::TextTable table(kitRows);
    const auto text = [&](const char *key) { return table.text(language, QString::fromLatin1(key)); };
    KitTexts t;
    t.language = language;
    t.saveTitle = text("saveTitle");
    t.saveText = text("saveText");
    t.cardTitle = text("cardTitle");
    t.email = text("email");
    t.server = text("server");
    t.secretKey = text("secretKey");
    t.recoveryCode = text("recoveryCode");
    t.keepAway = text("keepAway");
    t.saveFailed = text("saveFailed");
    t.saveKit = text("saveKit");
    t.continueLabel = text("continueLabel");
    t.copyInstead = text("copyInstead");
    t.copyKit = text("copyKit");
    t.copied = text("copied");
    t.documentTitle = text("documentTitle");
    t.heading = text("heading");
    t.madeOn = text("madeOn");
    t.vaultPassword = text("vaultPassword");
    t.yourVault = text("yourVault");
    t.passwordHint = text("passwordHint");
    t.noteSecretKey = text("noteSecretKey");
    t.noteRecovery = text("noteRecovery");
    t.warning = text("warning");
    return t;
}

} // namespace

const KitTexts &KitTexts::of(const QString &language)
{
    static const std::array<KitTexts, 4> all = {filled(QStringLiteral("en")), filled(QStringLiteral("es")),
                                                filled(QStringLiteral("fr")), filled(QStringLiteral("it"))};
    return all[l10n::TextTable::languageIndex(l10n::TextTable::language(language))];
}

} // namespace enrolment
