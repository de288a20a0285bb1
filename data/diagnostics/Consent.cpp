#include "data/diagnostics/Consent.h"

#include "data/diagnostics/Feedback.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Texts.h"

namespace product {

namespace {

constexpr l10n::TextRow consentRows[] = {
    {"usageTitle", "Share anonymous statistics?", "¿Compartir estadísticas anónimas?",
     "Partager des statistiques anonymes ?", "Condividere statistiche anonime?"},
    {"usageText", "They help us improve Quorvane. Never your account, IP address or content.",
     "Nos ayudan a mejorar Quorvane. Nunca tu cuenta, tu dirección IP ni tu contenido.",
     "Elles nous aident à améliorer Quorvane. Jamais votre compte, votre adresse IP ni vos contenus.",
     "Ci aiutano a migliorare Quorvane. Mai il tuo account, il tuo indirizzo IP o i tuoi contenuti."},
    {"crashTitle", "Share anonymous crash reports?", "¿Compartir informes de fallos anónimos?",
     "Partager des rapports de plantage anonymes ?", "Condividere rapporti di crash anonimi?"},
    {"crashText", "They help us find errors in Quorvane. Never your account, IP address or content.",
     "Nos ayudan a encontrar errores en Quorvane. Nunca tu cuenta, tu dirección IP ni tu contenido.",
     "Ils nous aident à trouver les erreurs de Quorvane. Jamais votre compte, votre adresse IP ni vos contenus.",
     "Ci aiutano a trovare gli errori di Quorvane. Mai il tuo account, il tuo indirizzo IP o i tuoi contenuti."},
    {"noThanks", "No thanks", "No, gracias", "Non merci", "No, grazie"},
    {"share", "Share", "Compartir", "Partager", "Condividi"},
    {"surveyAsk", "How do you like Quorvane?", "¿Qué te parece Quorvane?", "Que pensez-vous de Quorvane ?",
     "Cosa ne pensi di Quorvane?"},
    {"surveyThanks", "Thanks!", "¡Gracias!", "Merci !", "Grazie!"},
    {"surveyImprove", "What can we improve?", "¿Qué podemos mejorar?", "Que pouvons-nous améliorer ?",
     "Cosa possiamo migliorare?"},
    {"surveyReviewHint", "Anything to tell us? (optional)", "¿Algo que contarnos? (opcional)",
     "Quelque chose à nous dire ? (facultatif)", "Qualcosa da dirci? (facoltativo)"},
    {"surveyImproveHint", "Tell us what is missing or not working", "Dinos qué falta o qué no funciona",
     "Dites-nous ce qui manque ou ne fonctionne pas", "Dicci cosa manca o non funziona"},
    {"send", "Send", "Enviar", "Envoyer", "Invia"},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
};

const l10n::TextTable &consentTable()
{
    static const l10n::TextTable kept(consentRows);
    return kept;
}

} // namespace

ConsentTexts::ConsentTexts(const QString &language) : _language(l10n::TextTable::language(language)) { }

QString ConsentTexts::text(const char *key) const { return consentTable().text(_language, QLatin1String(key)); }
QString ConsentTexts::usageTitle() const { return text("usageTitle"); }
QString ConsentTexts::usageText() const { return text("usageText"); }
QString ConsentTexts::crashTitle() const { return text("crashTitle"); }
QString ConsentTexts::crashText() const { return text("crashText"); }
QString ConsentTexts::whatIsSent() const { return FeedbackTexts(_language).t("whatIsSent"); }
QString ConsentTexts::outOf5(int n) const
{
    return FeedbackTexts(_language).t("outOf5").replace(QStringLiteral("{n}"), QString::number(n));
}
QString ConsentTexts::usageSent() const
{
    const l10n::SettingsTexts settings(_language);
    return settings.usageStatsInfo() + QLatin1Char('\n') + settings.crashReportsInfo();
}
QString ConsentTexts::crashSent() const { return l10n::SettingsTexts(_language).crashReportsInfo(); }
QString ConsentTexts::noThanks() const { return text("noThanks"); }
QString ConsentTexts::share() const { return text("share"); }

} // namespace product
