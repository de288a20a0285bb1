#include "terminal/GuardTexts.h"

namespace terminal {

const GuardTexts &GuardTexts::of(const QString &language)
{
    // The French questions put a no-break space before "?".
    static const GuardTexts en{QStringLiteral("Run this on production?"),
                               QStringLiteral("Run it"),
                               QStringLiteral("Paste this?"),
                               QStringLiteral("Paste"),
                               QStringLiteral("Hidden characters will be removed."),
                               QStringLiteral("On "),
                               QStringLiteral("Not sent")};
    static const GuardTexts it{QStringLiteral("Eseguire in produzione?"),
                               QStringLiteral("Esegui"),
                               QStringLiteral("Incollare questo testo?"),
                               QStringLiteral("Incolla"),
                               QStringLiteral("I caratteri nascosti saranno rimossi."),
                               QStringLiteral("Su "),
                               QStringLiteral("Non inviato")};
    static const GuardTexts fr{QString::fromUtf8("Exécuter en production\u00A0?"),
                               QString::fromUtf8("Exécuter"),
                               QString::fromUtf8("Coller ce texte\u00A0?"),
                               QStringLiteral("Coller"),
                               QString::fromUtf8("Les caractères cachés seront supprimés."),
                               QStringLiteral("Sur "),
                               QString::fromUtf8("Non envoyé")};
    static const GuardTexts es{QString::fromUtf8("¿Ejecutar en producción?"),
                               QStringLiteral("Ejecutar"),
                               QString::fromUtf8("¿Pegar este texto?"),
                               QStringLiteral("Pegar"),
                               QStringLiteral("Los caracteres ocultos se eliminarán."),
                               QStringLiteral("En "),
                               QStringLiteral("No enviado")};
    if (language == QLatin1String("it")) return it;
    if (language == QLatin1String("fr")) return fr;
    if (language == QLatin1String("es")) return es;
    return en;
}

} // namespace terminal
