#include "app/kit/KitTexts.h"

#include <QLocale>
#include <QWidget>

namespace kit {

namespace {
QString s(const char *text) { return QString::fromUtf8(text); }

KitTexts english()
{
    return KitTexts{
        s("Cancel"),
        s("Remove"),
        s("Save"),
        s("Done"),
        s("Close"),
        s("Continue"),
        s("Discard changes?"),
        s("The changes you made here are not saved yet."),
        s("Discard"),
        s("Trust this server?"),
        s("Connection stopped"),
        s("Help"),
        s("Saved key"),
        s("Key now"),
        s("Trust and connect"),
        s("Accept new key"),
        s("Accept the new key?"),
        s("This server's key differs from the one you saved. It happens after a server is reinstalled, but also "
          "when someone intercepts the connection. Accept the new key only if you know why it changed."),
        s("Quorvane will trust the new key of "),
        s(" and forget the old one."),
        s("The server is asking"),
        s("{origin} asks"),
        s("Jump host {origin} asks"),
        s("Server text: \u201c{name}\u201d"),
        s("Search"),
        s("Nothing matches."),
        s("Check the spelling, or try another word."),
        s("Back"),
        s("Edit"),
        s("Serial"),
        s("This code cannot be shown."),
        s("Remember it for next time"),
    };
}

KitTexts spanish()
{
    return KitTexts{
        s("Cancelar"),
        s("Eliminar"),
        s("Guardar"),
        s("Listo"),
        s("Cerrar"),
        s("Continuar"),
        s("¿Descartar los cambios?"),
        s("Los cambios que hiciste aquí aún no se han guardado."),
        s("Descartar"),
        s("¿Confiar en este servidor?"),
        s("Conexión detenida"),
        s("Ayuda"),
        s("Clave guardada"),
        s("Clave actual"),
        s("Confiar y conectar"),
        s("Aceptar la clave nueva"),
        s("¿Aceptar la clave nueva?"),
        s("La clave de este servidor es distinta de la guardada. Pasa cuando se reinstala el servidor, pero también "
          "cuando alguien intercepta la conexión. Acepta la clave nueva solo si sabes por qué cambió."),
        s("Quorvane confiará en la clave nueva de "),
        s(" y olvidará la antigua."),
        s("El servidor pregunta"),
        s("{origin} pregunta"),
        s("El host de salto {origin} pregunta"),
        s("Texto del servidor: \u201c{name}\u201d"),
        s("Buscar"),
        s("Sin resultados."),
        s("Revisa la ortografía o prueba otra palabra."),
        s("Atrás"),
        s("Editar"),
        s("Serie"),
        s("Este código no se puede mostrar."),
        s("Recordarla para la próxima vez"),
    };
}

KitTexts french()
{
    return KitTexts{
        s("Annuler"),
        s("Supprimer"),
        s("Enregistrer"),
        s("OK"),
        s("Fermer"),
        s("Continuer"),
        s("Abandonner les modifications ?"),
        s("Les modifications faites ici ne sont pas encore enregistrées."),
        s("Abandonner"),
        s("Faire confiance à ce serveur ?"),
        s("Connexion arrêtée"),
        s("Aide"),
        s("Clé enregistrée"),
        s("Clé actuelle"),
        s("Faire confiance et se connecter"),
        s("Accepter la nouvelle clé"),
        s("Accepter la nouvelle clé ?"),
        s("La clé de ce serveur diffère de celle enregistrée. Cela arrive quand le serveur est réinstallé, mais aussi "
          "quand quelqu'un intercepte la connexion. N'acceptez la nouvelle clé que si vous savez pourquoi elle a "
          "changé."),
        s("Quorvane fera confiance à la nouvelle clé de "),
        s(" et oubliera l'ancienne."),
        s("Le serveur demande"),
        s("{origin} demande"),
        s("L\u2019h\u00f4te de rebond {origin} demande"),
        s("Texte du serveur : \u00ab {name} \u00bb"),
        s("Rechercher"),
        s("Aucun résultat."),
        s("Vérifiez l'orthographe ou essayez un autre mot."),
        s("Retour"),
        s("Modifier"),
        s("Série"),
        s("Ce code ne peut pas être affiché."),
        s("La mémoriser pour la prochaine fois"),
    };
}

KitTexts italian()
{
    return KitTexts{
        s("Annulla"),
        s("Rimuovi"),
        s("Salva"),
        s("Fine"),
        s("Chiudi"),
        s("Continua"),
        s("Scartare le modifiche?"),
        s("Le modifiche fatte qui non sono ancora salvate."),
        s("Scarta"),
        s("Fidarsi di questo server?"),
        s("Connessione fermata"),
        s("Aiuto"),
        s("Chiave salvata"),
        s("Chiave di adesso"),
        s("Fidati e connetti"),
        s("Accetta la nuova chiave"),
        s("Accettare la nuova chiave?"),
        s("La chiave di questo server è diversa da quella salvata. Succede quando il server viene reinstallato, ma "
          "anche quando qualcuno intercetta la connessione. Accetta la nuova chiave solo se sai perché è cambiata."),
        s("Quorvane si fiderà della nuova chiave di "),
        s(" e dimenticherà quella vecchia."),
        s("Il server chiede"),
        s("{origin} chiede"),
        s("Il jump host {origin} chiede"),
        s("Testo del server: \u201c{name}\u201d"),
        s("Cerca"),
        s("Nessun risultato."),
        s("Controlla l'ortografia o prova un'altra parola."),
        s("Indietro"),
        s("Modifica"),
        s("Seriale"),
        s("Questo codice non può essere mostrato."),
        s("Ricordala per la prossima volta"),
    };
}
} // namespace

const KitTexts &KitTexts::of(const QString &language)
{
    static const KitTexts en = english(), es = spanish(), fr = french(), it = italian();
    // A tag such as "it-IT" or "fr_CA" reads by its language.
    qsizetype end = 0;
    while (end < language.size() && language.at(end) != u'-' && language.at(end) != u'_') ++end;
    const QStringView code = QStringView(language).left(end);
    if (code == QLatin1String("es")) return es;
    if (code == QLatin1String("fr")) return fr;
    if (code == QLatin1String("it")) return it;
    return en;
}

const KitTexts &KitTexts::of(const QWidget *widget) { return of(textLanguageOf(widget)); }

namespace {
QString &appLanguageNow()
{
    static QString language;
    return language;
}
} // namespace

void setAppLanguage(const QString &language) { appLanguageNow() = language; }

QString textLanguageOf(const QWidget *widget)
{
    if (!appLanguageNow().isEmpty()) return appLanguageNow();
    const QLocale locale = widget ? widget->locale() : QLocale();
    return QLocale::languageToCode(locale.language());
}

} // namespace kit
