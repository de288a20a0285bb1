#include "mobile/kit/PhoneTexts.h"

#include <QLocale>
#include <QWidget>

namespace mobile {

const PhoneTexts &PhoneTexts::of(const QString &language)
{
    static const PhoneTexts en{"Cancel",
                               "Continue",
                               "Done",
                               "Close",
                               "Show more",
                               "Show less",
                               "1 setting changed",
                               " settings changed",
                               "Expand group",
                               "Collapse group",
                               "Show menu",
                               "Connection, login, network, terminal, startup",
                               "Remove"};
    static const PhoneTexts es{"Cancelar",
                               "Continuar",
                               "Listo",
                               "Cerrar",
                               "Mostrar más",
                               "Mostrar menos",
                               "1 ajuste cambiado",
                               " ajustes cambiados",
                               "Expandir grupo",
                               "Contraer grupo",
                               "Mostrar el menú",
                               "Conexión, inicio de sesión, red, terminal, inicio",
                               "Eliminar"};
    static const PhoneTexts fr{"Annuler",
                               "Continuer",
                               "OK",
                               "Fermer",
                               "Afficher plus",
                               "Afficher moins",
                               "1 réglage modifié",
                               " réglages modifiés",
                               "Développer le groupe",
                               "Réduire le groupe",
                               "Afficher le menu",
                               "Connexion, identifiants, réseau, terminal, démarrage",
                               "Supprimer"};
    static const PhoneTexts it{"Annulla",
                               "Continua",
                               "Fine",
                               "Chiudi",
                               "Mostra di più",
                               "Mostra di meno",
                               "1 impostazione cambiata",
                               " impostazioni cambiate",
                               "Espandi il gruppo",
                               "Comprimi il gruppo",
                               "Mostra il menu",
                               "Connessione, accesso, rete, terminale, avvio",
                               "Rimuovi"};
    if (language == QLatin1String("es")) return es;
    if (language == QLatin1String("fr")) return fr;
    if (language == QLatin1String("it")) return it;
    return en;
}

const PhoneTexts &PhoneTexts::of(const QWidget *widget)
{
    const QLocale locale = widget ? widget->locale() : QLocale();
    return of(QLocale::languageToCode(locale.language()));
}

QString PhoneTexts::changedCount(int count) const
{
    return count == 1 ? oneSettingChanged : QString::number(count) + settingsChanged;
}

} // namespace mobile
