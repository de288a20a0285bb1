#include "app/themes/views/ThemeTexts.h"

#include <QLocale>
#include <QWidget>

#include <map>

namespace themes {
namespace {

using Table = std::map<QString, QString>;

// clang-format off
const std::map<QString, Table> &tables()
{
    static const std::map<QString, Table> all = {
        {QStringLiteral("en"), {
            {"myThemes", "My themes"}, {"appThemes", "Included themes"},
            {"myThemesFooter", "Your themes are kept in your vault and synced to your devices."},
            {"newTheme", "New theme"}, {"importTheme", "Import theme"}, {"editTheme", "Edit theme"},
            {"edit", "Edit"}, {"duplicate", "Duplicate"}, {"rename", "Rename"}, {"delete", "Delete"},
            {"saveFile", "Save as file"}, {"copy", "Copy"}, {"fromFile", "Choose a file"},
            {"fromClipboard", "Paste from clipboard"}, {"save", "Save"}, {"name", "Name"},
            {"startFrom", "Start From"}, {"basics", "Text and background"}, {"background", "Background"},
            {"text", "Text"}, {"cursor", "Cursor"}, {"selection", "Selection"}, {"input", "Typed command"},
            {"sameAsText", "Same as text"}, {"useText", "Use the text colour"}, {"colours", "Colours"},
            {"normal", "Normal"}, {"brightRow", "Bright"}, {"black", "Black"}, {"red", "Red"},
            {"green", "Green"}, {"yellow", "Yellow"}, {"blue", "Blue"}, {"magenta", "Magenta"},
            {"cyan", "Cyan"}, {"white", "White"}, {"bright", "Bright {colour}"}, {"hex", "Hex"},
            {"hue", "Hue"}, {"saturation", "Saturation"}, {"brightness", "Brightness"}, {"opacity", "Opacity"},
            {"hexWrong", "Use six hex digits, such as #1e2430."}, {"nameEmpty", "Give the theme a name."},
            {"nameTaken", "Another theme has this name."},
            {"lowText", "Text is hard to read on this background."},
            {"lowSelection", "Selected text is hard to read."}, {"lowCursor", "The cursor is hard to see."},
            {"lowInput", "Typed commands are hard to read."}, {"lowColours", "Hard to read: {colours}."},
            {"deleteTitle", "Delete {name}?"},
            {"deleteText", "Servers and groups that use it go back to the general theme."},
            {"renameTitle", "Rename theme"}, {"copyName", "{name} Copy"}, {"imported", "Added {name}"},
            {"copied", "Theme copied"}, {"notImported", "Theme not imported"},
            {"notExported", "Theme not saved"},
            {"errNotJson", "This is not a theme file."}, {"errNotTheme", "This is not a Quorvane theme."},
            {"errNewer", "This theme was made by a newer version of Quorvane. Update the app to import it."},
            {"errMissing", "The theme is incomplete or has a wrong colour: {field}."},
            {"errTooLarge", "This file is too large to be a theme."}, {"errEmpty", "The clipboard has no theme."},
            {"cancel", "Cancel"}, {"title", "Theme"}, {"back", "Terminal"},
            {"sampleNote", "Used by prompts, lists and program output when the server sends colour."},
            {"appearance", "Appearance"}, {"uiSystem", "System"}, {"uiLight", "Light"}, {"uiDark", "Dark"},
        }},
        {QStringLiteral("es"), {
            {"myThemes", "Mis temas"}, {"appThemes", "Temas incluidos"},
            {"myThemesFooter", "Tus temas se guardan en tu bóveda y se sincronizan con tus dispositivos."},
            {"newTheme", "Tema nuevo"}, {"importTheme", "Importar tema"}, {"editTheme", "Editar tema"},
            {"edit", "Editar"}, {"duplicate", "Duplicar"}, {"rename", "Renombrar"}, {"delete", "Eliminar"},
            {"saveFile", "Guardar como archivo"}, {"copy", "Copiar"}, {"fromFile", "Elegir un archivo"},
            {"fromClipboard", "Pegar del portapapeles"}, {"save", "Guardar"}, {"name", "Nombre"},
            {"startFrom", "Partir de"}, {"basics", "Texto y fondo"}, {"background", "Fondo"},
            {"text", "Texto"}, {"cursor", "Cursor"}, {"selection", "Selección"}, {"input", "Comando escrito"},
            {"sameAsText", "Igual que el texto"}, {"useText", "Usar el color del texto"}, {"colours", "Colores"},
            {"normal", "Normal"}, {"brightRow", "Brillante"}, {"black", "Negro"}, {"red", "Rojo"},
            {"green", "Verde"}, {"yellow", "Amarillo"}, {"blue", "Azul"}, {"magenta", "Magenta"},
            {"cyan", "Cian"}, {"white", "Blanco"}, {"bright", "{colour} brillante"}, {"hex", "Hex"},
            {"hue", "Tono"}, {"saturation", "Saturación"}, {"brightness", "Brillo"}, {"opacity", "Opacidad"},
            {"hexWrong", "Usa seis dígitos hexadecimales, como #1e2430."}, {"nameEmpty", "Pon un nombre al tema."},
            {"nameTaken", "Otro tema tiene este nombre."},
            {"lowText", "El texto se lee mal sobre este fondo."},
            {"lowSelection", "El texto seleccionado se lee mal."}, {"lowCursor", "El cursor se ve mal."},
            {"lowInput", "Los comandos escritos se leen mal."}, {"lowColours", "Se leen mal: {colours}."},
            {"deleteTitle", "¿Eliminar {name}?"},
            {"deleteText", "Los servidores y grupos que lo usan vuelven al tema general."},
            {"renameTitle", "Renombrar tema"}, {"copyName", "{name} copia"}, {"imported", "Se añadió {name}"},
            {"copied", "Tema copiado"}, {"notImported", "Tema no importado"}, {"notExported", "Tema no guardado"},
            {"errNotJson", "Esto no es un archivo de tema."}, {"errNotTheme", "Esto no es un tema de Quorvane."},
            {"errNewer", "Este tema se hizo con una versión más nueva de Quorvane. Actualiza la app para importarlo."},
            {"errMissing", "Al tema le falta algo o tiene un color incorrecto: {field}."},
            {"errTooLarge", "Este archivo es demasiado grande para ser un tema."},
            {"errEmpty", "El portapapeles no tiene ningún tema."},
            {"cancel", "Cancelar"}, {"title", "Tema"}, {"back", "Terminal"},
            {"sampleNote", "Los usan los prompts, las listas y la salida de los programas cuando el servidor envía color."},
            {"appearance", "Apariencia"}, {"uiSystem", "Sistema"}, {"uiLight", "Claro"}, {"uiDark", "Oscuro"},
        }},
        {QStringLiteral("fr"), {
            {"myThemes", "Mes thèmes"}, {"appThemes", "Thèmes inclus"},
            {"myThemesFooter", "Vos thèmes sont gardés dans votre coffre et synchronisés sur vos appareils."},
            {"newTheme", "Nouveau thème"}, {"importTheme", "Importer un thème"}, {"editTheme", "Modifier le thème"},
            {"edit", "Modifier"}, {"duplicate", "Dupliquer"}, {"rename", "Renommer"}, {"delete", "Supprimer"},
            {"saveFile", "Enregistrer dans un fichier"}, {"copy", "Copier"}, {"fromFile", "Choisir un fichier"},
            {"fromClipboard", "Coller depuis le presse-papiers"}, {"save", "Enregistrer"}, {"name", "Nom"},
            {"startFrom", "Partir de"}, {"basics", "Texte et fond"}, {"background", "Fond"},
            {"text", "Texte"}, {"cursor", "Curseur"}, {"selection", "Sélection"}, {"input", "Commande tapée"},
            {"sameAsText", "Comme le texte"}, {"useText", "Utiliser la couleur du texte"}, {"colours", "Couleurs"},
            {"normal", "Normal"}, {"brightRow", "Vif"}, {"black", "Noir"}, {"red", "Rouge"},
            {"green", "Vert"}, {"yellow", "Jaune"}, {"blue", "Bleu"}, {"magenta", "Magenta"},
            {"cyan", "Cyan"}, {"white", "Blanc"}, {"bright", "{colour} vif"}, {"hex", "Hex"},
            {"hue", "Teinte"}, {"saturation", "Saturation"}, {"brightness", "Luminosité"}, {"opacity", "Opacité"},
            {"hexWrong", "Utilisez six chiffres hexadécimaux, comme #1e2430."}, {"nameEmpty", "Donnez un nom au thème."},
            {"nameTaken", "Un autre thème porte ce nom."},
            {"lowText", "Le texte est difficile à lire sur ce fond."},
            {"lowSelection", "Le texte sélectionné est difficile à lire."}, {"lowCursor", "Le curseur est difficile à voir."},
            {"lowInput", "Les commandes tapées sont difficiles à lire."}, {"lowColours", "Difficile à lire : {colours}."},
            {"deleteTitle", "Supprimer {name} ?"},
            {"deleteText", "Les serveurs et groupes qui l’utilisent reviennent au thème général."},
            {"renameTitle", "Renommer le thème"}, {"copyName", "{name} copie"}, {"imported", "{name} ajouté"},
            {"copied", "Thème copié"}, {"notImported", "Thème non importé"}, {"notExported", "Thème non enregistré"},
            {"errNotJson", "Ce n’est pas un fichier de thème."}, {"errNotTheme", "Ce n’est pas un thème Quorvane."},
            {"errNewer", "Ce thème vient d’une version plus récente de Quorvane. Mettez l’app à jour pour l’importer."},
            {"errMissing", "Le thème est incomplet ou a une couleur fausse : {field}."},
            {"errTooLarge", "Ce fichier est trop grand pour être un thème."},
            {"errEmpty", "Le presse-papiers ne contient aucun thème."},
            {"cancel", "Annuler"}, {"title", "Thème"}, {"back", "Terminal"},
            {"sampleNote", "Utilisées par les invites, les listes et la sortie des programmes quand le serveur envoie de la couleur."},
            {"appearance", "Apparence"}, {"uiSystem", "Système"}, {"uiLight", "Clair"}, {"uiDark", "Sombre"},
        }},
        {QStringLiteral("it"), {
            {"myThemes", "I miei temi"}, {"appThemes", "Temi inclusi"},
            {"myThemesFooter", "I tuoi temi restano nella tua cassaforte e si sincronizzano sui tuoi dispositivi."},
            {"newTheme", "Nuovo tema"}, {"importTheme", "Importa tema"}, {"editTheme", "Modifica tema"},
            {"edit", "Modifica"}, {"duplicate", "Duplica"}, {"rename", "Rinomina"}, {"delete", "Elimina"},
            {"saveFile", "Salva come file"}, {"copy", "Copia"}, {"fromFile", "Scegli un file"},
            {"fromClipboard", "Incolla dagli appunti"}, {"save", "Salva"}, {"name", "Nome"},
            {"startFrom", "Parti da"}, {"basics", "Testo e sfondo"}, {"background", "Sfondo"},
            {"text", "Testo"}, {"cursor", "Cursore"}, {"selection", "Selezione"}, {"input", "Comando digitato"},
            {"sameAsText", "Come il testo"}, {"useText", "Usa il colore del testo"}, {"colours", "Colori"},
            {"normal", "Normali"}, {"brightRow", "Brillanti"}, {"black", "Nero"}, {"red", "Rosso"},
            {"green", "Verde"}, {"yellow", "Giallo"}, {"blue", "Blu"}, {"magenta", "Magenta"},
            {"cyan", "Ciano"}, {"white", "Bianco"}, {"bright", "{colour} brillante"}, {"hex", "Hex"},
            {"hue", "Tonalità"}, {"saturation", "Saturazione"}, {"brightness", "Luminosità"}, {"opacity", "Opacità"},
            {"hexWrong", "Usa sei cifre esadecimali, come #1e2430."}, {"nameEmpty", "Dai un nome al tema."},
            {"nameTaken", "Un altro tema ha questo nome."},
            {"lowText", "Il testo si legge male su questo sfondo."},
            {"lowSelection", "Il testo selezionato si legge male."}, {"lowCursor", "Il cursore si vede male."},
            {"lowInput", "I comandi digitati si leggono male."}, {"lowColours", "Si leggono male: {colours}."},
            {"deleteTitle", "Eliminare {name}?"},
            {"deleteText", "Server e gruppi che lo usano tornano al tema generale."},
            {"renameTitle", "Rinomina tema"}, {"copyName", "{name} copia"}, {"imported", "Aggiunto {name}"},
            {"copied", "Tema copiato"}, {"notImported", "Tema non importato"}, {"notExported", "Tema non salvato"},
            {"errNotJson", "Questo non è un file di tema."}, {"errNotTheme", "Questo non è un tema di Quorvane."},
            {"errNewer", "Questo tema è stato creato da una versione più recente di Quorvane. Aggiorna l'app per importarlo."},
            {"errMissing", "Il tema è incompleto o ha un colore sbagliato: {field}."},
            {"errTooLarge", "Questo file è troppo grande per essere un tema."},
            {"errEmpty", "Gli appunti non contengono un tema."},
            {"cancel", "Annulla"}, {"title", "Tema"}, {"back", "Terminale"},
            {"sampleNote", "Li usano prompt, elenchi e output dei programmi quando il server manda colori."},
            {"appearance", "Aspetto"}, {"uiSystem", "Sistema"}, {"uiLight", "Chiaro"}, {"uiDark", "Scuro"},
        }},
    };
    return all;
}
// clang-format on

} // namespace

MT MT::of(const QWidget *context) { return MT(context ? context->locale().name() : QStringLiteral("en")); }

MT::MT(const QString &code)
{
    const QString base = code.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
    _language = tables().contains(base) ? base : QStringLiteral("en");
}

QString MT::t(const QString &key, const QHash<QString, QString> &values) const
{
    QString text = key;
    const Table &own = tables().at(_language);
    const Table &english = tables().at(QStringLiteral("en"));
    if (auto it = own.find(key); it != own.end()) text = it->second;
    else if (auto en = english.find(key); en != english.end()) text = en->second;
    for (auto it = values.begin(); it != values.end(); ++it)
        text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
    return text;
}

QString MT::colour(int index) const
{
    static const char *const names[] = {"black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"};
    const QString name = t(QString::fromLatin1(names[((index % 8) + 8) % 8]));
    return index > 7 ? t(QStringLiteral("bright"), {{QStringLiteral("colour"), name}}) : name;
}

} // namespace themes
