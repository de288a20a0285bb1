#include "app/sensitive/service/HT.h"
#include "l10n/gen/Shared.h"

#include <QWidget>

namespace sensitive {

namespace {

// clang-format off
constexpr l10n::TextRow htRows[] = {
    l10n::rowOf("hide", l10n::shared::hideSensitiveData),
    l10n::rowOf("hideStop", l10n::shared::stopHidingSensitiveData),
    l10n::rowOf("hideAlways", l10n::shared::hideSensitiveAlways),
    {"hiddenMark", "Sensitive data hidden", "Datos sensibles ocultos", "Données sensibles masquées", "Dati sensibili nascosti"},
    {"sectionInfo", "Data recognized as sensitive is covered on screen, in copied text and in recordings. Turn it on in the session menu.", "Los datos reconocidos como sensibles se tapan en pantalla, en el texto copiado y en las grabaciones. Actívalo en el menú de la sesión.", "Les données reconnues comme sensibles sont masquées à l’écran, dans le texte copié et dans les enregistrements. Activez-le dans le menu de la session.", "I dati riconosciuti come sensibili vengono coperti sullo schermo, nel testo copiato e nelle registrazioni. Attivalo nel menu della sessione."},
    {"secrets", "Secrets", "Secretos", "Secrets", "Segreti"},
    {"secretsNote", "Passwords, tokens and keys", "Contraseñas, tokens y claves", "Mots de passe, jetons et clés", "Password, token e chiavi"},
    {"secretsAlways", "Always", "Siempre", "Toujours", "Sempre"},
    {"personal", "Personal data and identifiers", "Datos personales e identificadores", "Données personnelles et identifiants", "Dati personali e identificativi"},
    {"personalNote", "Emails, phone numbers, IP addresses, cards", "Correos, teléfonos, direcciones IP, tarjetas", "E-mails, téléphones, adresses IP, cartes", "Email, telefoni, indirizzi IP, carte"},
    {"personalInfo", "Emails, phone numbers, IP addresses, UUIDs, card numbers, IBANs and tax codes.", "Correos, teléfonos, direcciones IP, UUID, números de tarjeta, IBAN y números fiscales.", "E-mails, numéros de téléphone, adresses IP, UUID, numéros de carte, IBAN et numéros fiscaux.", "Email, numeri di telefono, indirizzi IP, UUID, numeri di carta, IBAN e codici fiscali."},
    {"rules", "Learned rules", "Reglas aprendidas", "Règles apprises", "Regole apprese"},
    {"rulesNone", "None", "Ninguna", "Aucune", "Nessuna"},
    {"rulesEmpty", "Choose Hide This Value or Not Sensitive in a terminal: the rule shows here and applies on all your devices.", "Elige Ocultar este valor o No es sensible en un terminal: la regla aparece aquí y se aplica en todos tus dispositivos.", "Choisissez Masquer cette valeur ou Non sensible dans un terminal : la règle apparaît ici et s’applique sur tous vos appareils.", "Scegli Nascondi questo valore o Non sensibile in un terminale: la regola compare qui e vale su tutti i tuoi dispositivi."},
    {"ruleLabel", "Values of {name}", "Valores de {name}", "Valeurs de {name}", "Valori di {name}"},
    {"ruleColumn", "Column {name}", "Columna {name}", "Colonne {name}", "Colonna {name}"},
    {"rulePrefix", "Starts with {name}", "Empieza por {name}", "Commence par {name}", "Inizia con {name}"},
    {"ruleExact", "One exact value", "Un valor exacto", "Une valeur exacte", "Un valore esatto"},
    {"keepLabel", "Not hidden: values of {name}", "Sin ocultar: valores de {name}", "Non masqué : valeurs de {name}", "Non nascosto: valori di {name}"},
    {"keepColumn", "Not hidden: column {name}", "Sin ocultar: columna {name}", "Non masqué : colonne {name}", "Non nascosto: colonna {name}"},
    {"keepPrefix", "Not hidden: starts with {name}", "Sin ocultar: empieza por {name}", "Non masqué : commence par {name}", "Non nascosto: inizia con {name}"},
    {"keepExact", "Not hidden: one exact value", "Sin ocultar: un valor exacto", "Non masqué : une valeur exacte", "Non nascosto: un valore esatto"},
    {"forget", "Forget learned rules", "Olvidar las reglas aprendidas", "Oublier les règles apprises", "Dimentica le regole apprese"},
    {"forgetText", "Quorvane goes back to hiding only what it recognizes by itself, on all your devices.", "Quorvane vuelve a ocultar solo lo que reconoce por sí mismo, en todos tus dispositivos.", "Quorvane ne masque plus que ce qu’il reconnaît de lui-même, sur tous vos appareils.", "Quorvane torna a nascondere solo ciò che riconosce da sé, su tutti i tuoi dispositivi."},
    {"forgetDone", "Rules forgotten", "Reglas olvidadas", "Règles oubliées", "Regole dimenticate"},
    l10n::rowOf("hideValue", l10n::shared::hideValue),
    {"hideValueText", "Choose what to hide from now on.", "Elige qué ocultar a partir de ahora.", "Choisissez ce qui sera masqué désormais.", "Scegli cosa nascondere d’ora in poi."},
    {"notSensitive", "Not sensitive", "No es sensible", "Non sensible", "Non sensibile"},
    {"notSensitiveText", "Choose what to leave visible from now on.", "Elige qué dejar visible a partir de ahora.", "Choisissez ce qui restera visible désormais.", "Scegli cosa lasciare visibile d’ora in poi."},
    {"delete", "Delete", "Eliminar", "Supprimer", "Elimina"},
    {"saveRule", "Save", "Guardar", "Enregistrer", "Salva"},
    {"ruleSaved", "Rule saved", "Regla guardada", "Règle enregistrée", "Regola salvata"},
    {"noRule", "No rule fits this text.", "Ninguna regla encaja con este texto.", "Aucune règle ne convient à ce texte.", "Nessuna regola si adatta a questo testo."},
    {"secret", "Secret", "Secreto", "Secret", "Segreto"},
    {"personalItem", "Personal data", "Dato personal", "Donnée personnelle", "Dato personale"},
    {"hiddenBy", "Hidden by Quorvane", "Ocultado por Quorvane", "Masqué par Quorvane", "Nascosto da Quorvane"},
    l10n::rowOf("shareHidden", l10n::shared::shareHidden),
    l10n::rowOf("shareHiddenHint", l10n::shared::shareHiddenHint),
    l10n::rowOf("shareCopy", l10n::shared::shareCopy),
    l10n::rowOf("shareCopyHint", l10n::shared::shareCopyHint),
    l10n::rowOf("guestHidden", l10n::shared::guestHidden),
    l10n::rowOf("guestNoCopy", l10n::shared::guestNoCopy),
};
// clang-format on

const l10n::TextTable &table()
{
    static const l10n::TextTable texts(htRows);
    return texts;
}

} // namespace

HT::HT(const QString &language) : _language(l10n::TextTable::language(language)) { }

HT HT::of(const QWidget *context) { return HT(context ? context->locale().name() : QLocale().name()); }

QString HT::t(const QString &key, l10n::TextTable::Pairs values) const { return table().text(_language, key, values); }

QString HT::rule(bool hides, const QString &kind, const QString &name) const
{
    const QString suffix = kind == QLatin1String("label") ? QStringLiteral("Label")
        : kind == QLatin1String("column")                 ? QStringLiteral("Column")
        : kind == QLatin1String("prefix")                 ? QStringLiteral("Prefix")
                                                          : QStringLiteral("Exact");
    return t((hides ? QStringLiteral("rule") : QStringLiteral("keep")) + suffix, {{QStringLiteral("name"), name}});
}

} // namespace sensitive
