#include "app/kit/AutoSaveTexts.h"

#include "app/kit/KitTexts.h"

#include <QLocale>
#include <QWidget>

namespace kit {

const AutoSaveTexts &AutoSaveTexts::of(const QString &language)
{
    static const AutoSaveTexts en{QStringLiteral("Saved"), QStringLiteral("Done"),
                                  QStringLiteral("Undo the last change")};
    static const AutoSaveTexts es{QStringLiteral("Guardado"), QStringLiteral("Listo"),
                                  QStringLiteral("Deshacer el último cambio")};
    static const AutoSaveTexts fr{QStringLiteral("Enregistré"), QStringLiteral("OK"),
                                  QStringLiteral("Annuler la dernière modification")};
    static const AutoSaveTexts it{QStringLiteral("Salvato"), QStringLiteral("Fine"),
                                  QStringLiteral("Annulla l'ultima modifica")};
    if (language == QLatin1String("es")) return es;
    if (language == QLatin1String("fr")) return fr;
    if (language == QLatin1String("it")) return it;
    return en;
}

const AutoSaveTexts &AutoSaveTexts::of(const QWidget *widget) { return of(textLanguageOf(widget)); }

} // namespace kit
