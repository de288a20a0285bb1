#include "app/sample/SampleCardTexts.h"

namespace {

SampleCardTexts english()
{
    return {.title = QStringLiteral("Open {name}?"),
            .detail = QStringLiteral("It opens the sample folder %1."),
            .open = QStringLiteral("Open")};
}

} // namespace

const SampleCardTexts &SampleCardTexts::of(const QString &language)
{
    static const SampleCardTexts en = english();
    static const SampleCardTexts es{QStringLiteral("¿Abrir {name}?"), QStringLiteral("Abre %1."), QStringLiteral("")};
    static const SampleCardTexts fr{QStringLiteral("Ouvrir {nom} ?"), QStringLiteral("Il ouvre %1."),
                                    QStringLiteral("Ouvrir")};
    return language == QLatin1String("es") ? es : language == QLatin1String("fr") ? fr : en;
}

struct SampleSteps {
    const char *language;
    const char *first, *second;
};

constexpr SampleSteps steps[] = {
    {"en", "One of {count}", "Two"}, {"es", "Uno de {total}", "Dos"}, {"fr", "Un de {count}", "Deux"}};
