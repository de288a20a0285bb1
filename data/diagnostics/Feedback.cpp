#include "data/diagnostics/Feedback.h"

#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTextBoundaryFinder>

namespace product {

namespace {

constexpr l10n::TextRow feedbackRows[] = {
    l10n::rowOf("title", l10n::shared::feedback),
    {"sheetTitle", "Feedback", "Comentarios", "Avis", "Feedback"},
    {"intro", "Tell us what works and what does not. We read every message.",
     "Cuéntanos qué funciona y qué no. Leemos todos los mensajes.",
     "Dites-nous ce qui fonctionne et ce qui ne fonctionne pas. Nous lisons chaque message.",
     "Dicci cosa funziona e cosa no. Leggiamo ogni messaggio."},
    {"yourRating", "Your rating", "Tu valoración", "Votre note", "Il tuo voto"},
    {"outOf5", "{n} out of 5", "{n} de 5", "{n} sur 5", "{n} su 5"},
    {"type", "Type", "Tipo", "Type", "Tipo"},
    {"kindIdea", "Idea", "Idea", "Idée", "Idea"},
    {"kindProblem", "Problem", "Problema", "Problème", "Problema"},
    {"kindPraise", "Praise", "Elogio", "Éloge", "Elogio"},
    {"message", "Message", "Mensaje", "Message", "Messaggio"},
    {"messageHint", "Leave out passwords, keys and server addresses.",
     "No incluyas contraseñas, claves ni direcciones de servidores.",
     "N'indiquez ni mots de passe, ni clés, ni adresses de serveurs.",
     "Non inserire password, chiavi o indirizzi di server."},
    {"emailLabel", "Email, if you would like a reply", "Correo, si quieres una respuesta",
     "E-mail, si vous souhaitez une réponse", "Email, se desideri una risposta"},
    {"email", "Email", "Correo", "E-mail", "Email"},
    {"optional", "Optional", "Opcional", "Facultatif", "Facoltativo"},
    {"publish", "Publish as a review on the website", "Publicar como reseña en el sitio web",
     "Publier comme avis sur le site web", "Pubblica come recensione sul sito web"},
    {"publishNote", "Optional: your name below, the rating and the message appear on the website.",
     "Opcional: tu nombre, la valoración y el mensaje aparecen en el sitio web.",
     "Facultatif : votre nom ci-dessous, la note et le message apparaissent sur le site web.",
     "Facoltativo: il tuo nome qui sotto, il voto e il messaggio compaiono sul sito web."},
    {"nameToShow", "Name to show", "Nombre que se muestra", "Nom à afficher", "Nome da mostrare"},
    {"whatIsSent", "What is sent", "Qué se envía", "Ce qui est envoyé", "Cosa viene inviato"},
    {"version", "Version", "Versión", "Version", "Versione"},
    {"platform", "Platform", "Plataforma", "Plateforme", "Piattaforma"},
    {"platformName", "Linux", "Linux", "Linux", "Linux"},
    {"system", "System", "Sistema", "Système", "Sistema"},
    {"sentNote",
     "Your rating, type, message and email go with this, and nothing else: no logs, addresses, server names, "
     "terminal output or vault contents.",
     "Con esto van tu valoración, el tipo, el mensaje y el correo, y nada más: ni registros, ni direcciones, ni "
     "nombres de servidores, ni salida del terminal, ni contenido de la bóveda.",
     "Votre note, le type, le message et l'e-mail accompagnent ceci, et rien d'autre : ni journaux, ni adresses, "
     "ni noms de serveurs, ni sortie du terminal, ni contenu du coffre.",
     "Con questo vanno il voto, il tipo, il messaggio e l'email, e nient'altro: niente log, indirizzi, nomi di "
     "server, output del terminale o contenuti della cassaforte."},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"send", "Send", "Enviar", "Envoyer", "Invia"},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    {"thanksReview", "Thank you. We will look at your review before it appears on the website.",
     "Gracias. Revisaremos tu reseña antes de que aparezca en el sitio web.",
     "Merci. Nous examinerons votre avis avant qu'il n'apparaisse sur le site web.",
     "Grazie. Esamineremo la tua recensione prima che compaia sul sito web."},
    {"thanks", "Thank you. Your feedback has been sent.", "Gracias. Tus comentarios se han enviado.",
     "Merci. Votre avis a été envoyé.", "Grazie. Il tuo feedback è stato inviato."},
    {"rateLimited", "Too many messages from here. Please try again later.",
     "Demasiados mensajes desde aquí. Vuelve a intentarlo más tarde.",
     "Trop de messages envoyés d'ici. Réessayez plus tard.", "Troppi messaggi da qui. Riprova più tardi."},
    {"network", "This could not be sent. Check the connection and try again.",
     "No se ha podido enviar. Comprueba la conexión y vuelve a intentarlo.",
     "L'envoi a échoué. Vérifiez la connexion et réessayez.",
     "Non è stato possibile inviarlo. Controlla la connessione e riprova."},
    {"refused", "The server did not accept this. Check the form and try again.",
     "El servidor no lo ha aceptado. Revisa el formulario y vuelve a intentarlo.",
     "Le serveur ne l'a pas accepté. Vérifiez le formulaire et réessayez.",
     "Il server non lo ha accettato. Controlla il modulo e riprova."},
};

const l10n::TextTable &table()
{
    static const l10n::TextTable t(feedbackRows);
    return t;
}

} // namespace

QString firstCharacters(const QString &text, int n)
{
    if (text.size() <= n) return text; // a character is at least one code unit
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        if (++count == n) return text.left(finder.position());
    return text;
}

int characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

bool FeedbackDraft::ready() const
{
    const bool hasMessage = !message.trimmed().isEmpty();
    if (!rating && !hasMessage) return false;
    return !publish || (rating && hasMessage && !publicName.trimmed().isEmpty());
}

void FeedbackDraft::tapStar(int n)
{
    if (n < 1 || n > 5) return;
    if (rating == n) rating.reset();
    else rating = n;
}

QJsonObject FeedbackDraft::toJson(const AppInfo &info) const
{
    // QJsonObject keeps its keys sorted; the order of the text is made in toJsonText.
    QJsonObject o;
    o.insert(QStringLiteral("rating"), rating ? QJsonValue(*rating) : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("kind"), kind);
    o.insert(QStringLiteral("message"), message.trimmed());
    o.insert(QStringLiteral("email"), email.trimmed());
    o.insert(QStringLiteral("app_version"), info.version);
    o.insert(QStringLiteral("app_build"), QString::number(info.build));
    o.insert(QStringLiteral("platform"), info.platform);
    o.insert(QStringLiteral("os_version"), info.osVersion);
    o.insert(QStringLiteral("publish"), publish);
    o.insert(QStringLiteral("public_name"), publish ? publicName.trimmed() : QString());
    return o;
}

QByteArray formJsonText(const QJsonObject &form)
{
    return orderedJson(form,
                       {"rating", "kind", "message", "email", "app_version", "app_build", "platform", "os_version",
                        "publish", "public_name"});
}

QByteArray FeedbackDraft::toJsonText(const AppInfo &info) const { return formJsonText(toJson(info)); }

FeedbackTexts::FeedbackTexts(const QString &language) : _language(l10n::TextTable::language(language)) { }

QString FeedbackTexts::t(const char *key) const { return table().text(_language, QLatin1String(key)); }

QString FeedbackTexts::errorText(const QString &error) const
{
    const QStringList fields = error.split(QLatin1Char('|'));
    const QString code = fields.size() >= 2 ? fields.at(1) : QString();
    if (code == QLatin1String("rate_limited")) return t("rateLimited");
    if (code == QLatin1String("network")) return t("network");
    return t("refused");
}

QString FeedbackTexts::errorText(const std::exception &error) const
{
    return errorText(QString::fromUtf8(error.what()));
}

} // namespace product
