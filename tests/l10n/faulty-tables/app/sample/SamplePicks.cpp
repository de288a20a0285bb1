#include <QString>

// Texts chosen in code by the language, each a form the tables' check refuses.
QString doneIn(const QString &language)
{
    if (language == QLatin1String("fr")) return QStringLiteral("Terminé");
    return QStringLiteral("Done");
}

QString openIn(const QString &language)
{
    const bool es = language == QLatin1String("es"), fr = false, it = false;
    return es ? "Abrir" : fr ? "Ouvrir" : it ? "Apri" : "Open";
}

QString pick(const QString &language, const char *en, const char *es, const char *fr, const char *it);

QString closeIn(const QString &language) { return pick(language, "Close", "Cerrar", "Fermer", "Chiudi"); }
