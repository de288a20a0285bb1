#include "data/vault/ConflictText.h"

#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

namespace vault {

namespace {

constexpr l10n::TextRow rows[] = {
    l10n::rowOf("conflicts", l10n::shared::conflicts),
    {"conflicts1", "1 conflict", "1 conflicto", "1 conflit", "1 conflitto"},
    {"conflictsIntro", "The same item was changed on two devices. Nothing was thrown away: choose what to keep.",
     "El mismo elemento se cambió en dos dispositivos. No se ha tirado nada: elige qué conservar.",
     "Le même élément a été modifié sur deux appareils. Rien n'a été jeté : choisissez quoi garder.",
     "Lo stesso elemento è stato modificato su due dispositivi. Non si è perso nulla: scegli cosa tenere."},
    {"thisVersion", "This version", "Esta versión", "Cette version", "Questa versione"},
    {"otherVersion", "The other version", "La otra versión", "L'autre version", "L’altra versione"},
    {"thisDevice", "This device", "Este dispositivo", "Cet appareil", "Questo dispositivo"},
    {"anotherDevice", "Another device", "Otro dispositivo", "Un autre appareil", "Un altro dispositivo"},
    {"deletedElsewhere", "Deleted on another device", "Borrado en otro dispositivo", "Supprimé sur un autre appareil",
     "Cancellato su un altro dispositivo"},
    {"keepThis", "Keep this", "Conservar esta", "Garder celle-ci", "Tieni questa"},
    {"keepOther", "Keep the other", "Conservar la otra", "Garder l'autre", "Tieni l’altra"},
    {"keepBoth", "Keep both", "Conservar ambas", "Garder les deux", "Tienile entrambe"},
    {"noConflicts", "No conflicts", "Sin conflictos", "Aucun conflit", "Nessun conflitto"},
    {"duplicates", "Likely duplicates", "Posibles duplicados", "Doublons probables", "Probabili doppioni"},
    {"duplicatesIntro",
     "Same address, user and port. Merge keeps the one changed last, fills its empty fields from the other and moves tags and rules to it.",
     "Misma dirección, usuario y puerto. Combinar conserva el último cambiado, rellena sus campos vacíos con el otro y le pasa etiquetas y reglas.",
     "Même adresse, utilisateur et port. Fusionner garde le dernier modifié, remplit ses champs vides avec l'autre et lui transfère étiquettes et règles.",
     "Stesso indirizzo, utente e porta. Unisci tiene quello modificato per ultimo, riempie i suoi campi vuoti con l’altro e gli sposta tag e regole."},
    {"merge", "Merge", "Combinar", "Fusionner", "Unisci"},
    {"notSame", "Not the same", "No son iguales", "Pas identiques", "Non sono uguali"},
    {"changed", "changed", "cambiado", "modifié", "cambiato"},
    {"empty", "empty", "vacío", "vide", "vuoto"},
    {"linked", "linked item", "elemento vinculado", "élément lié", "elemento collegato"},
    {"same", "{n} other fields are the same", "{n} campos más son iguales", "{n} autres champs sont identiques",
     "Altri {n} campi sono uguali"},
    {"same1", "1 other field is the same", "1 campo más es igual", "1 autre champ est identique",
     "Un altro campo è uguale"},
    {"f_label", "Name", "Nombre", "Nom", "Nome"},
    {"f_address", "Address", "Dirección", "Adresse", "Indirizzo"},
    {"f_username", "Username", "Usuario", "Utilisateur", "Utente"},
    {"f_password", "Password", "Contraseña", "Mot de passe", "Password"},
    {"f_port", "Port", "Puerto", "Port", "Porta"},
    {"f_group", "Group", "Grupo", "Groupe", "Gruppo"},
    {"f_ssh_config", "SSH settings", "Ajustes SSH", "Réglages SSH", "Impostazioni SSH"},
    {"f_telnet_config", "Telnet settings", "Ajustes Telnet", "Réglages Telnet", "Impostazioni Telnet"},
    {"f_os_name", "System", "Sistema", "Système", "Sistema"},
    {"f_private_key", "Private key", "Clave privada", "Clé privée", "Chiave privata"},
    {"f_public_key", "Public key", "Clave pública", "Clé publique", "Chiave pubblica"},
    {"f_passphrase", "Passphrase", "Frase de paso", "Phrase secrète", "Passphrase"},
    {"f_script", "Script", "Script", "Script", "Script"},
    {"f_hostnames", "Host names", "Nombres de host", "Noms d'hôte", "Nomi host"},
    {"f_identity", "Login", "Inicio de sesión", "Identifiant", "Accesso"},
    {"f_ssh_key", "Key", "Clave", "Clé", "Chiave"},
};

const l10n::TextTable &table()
{
    static const l10n::TextTable texts(rows);
    return texts;
}

} // namespace

ConflictText ConflictText::of(const QString &languageCode)
{
    return ConflictText(l10n::TextTable::language(languageCode));
}

QString ConflictText::text(const QString &key, const QHash<QString, QString> &values) const
{
    return table().text(_language, key, values);
}

QString ConflictText::conflicts(int n) const
{
    return n == 1 ? text(QStringLiteral("conflicts1"))
                  : text(QStringLiteral("conflicts"), {{QStringLiteral("n"), QString::number(n)}});
}

QString ConflictText::sameFields(int n) const
{
    return n == 1 ? text(QStringLiteral("same1"))
                  : text(QStringLiteral("same"), {{QStringLiteral("n"), QString::number(n)}});
}

QString ConflictText::field(const QString &name) const
{
    const QString key = QStringLiteral("f_") + name;
    return table().has(key) ? text(key) : humanize(name);
}

QString ConflictText::humanize(const QString &name)
{
    QString out = name;
    if (out.startsWith(QLatin1String("sv_"))) out.remove(0, 3);
    out = out.replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed();
    if (out.isEmpty()) return name;
    return out.left(1).toUpper() + out.mid(1);
}

QString ConflictText::duplicateOf(const QString &host, const QString &user, int port)
{
    const QString place = host + QLatin1Char(':') + QString::number(port);
    return user.isEmpty() ? place : user + QLatin1Char('@') + place;
}

} // namespace vault
