#include "app/recordings/views/ExportTexts.h"

#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace recordings {

namespace {

// The texts the exported pages show, in the order the core is given them.
const l10n::TextRow kPageRows[] = {
    {"play", "Play", "Reproducir", "Lire", "Riproduci"},
    {"pause", "Pause", "Pausa", "Pause", "Pausa"},
    {"speed", "Speed", "Velocidad", "Vitesse", "Velocità"},
    {"skipPauses", "Skip pauses", "Saltar pausas", "Sauter les pauses", "Salta le pause"},
    l10n::rowOf("skipPausesHint", l10n::shared::skipPausesHint),
    l10n::rowOf("search", l10n::shared::searchText),
    l10n::rowOf("noHits", l10n::shared::noHits),
    {"notes", "Notes", "Notas", "Notes", "Note"},
    {"noNotes", "No bookmarks or comments.", "Ningún marcador ni comentario.", "Aucun signet ni commentaire.",
     "Nessun segnalibro o commento."},
    {"bookmark", "Bookmark", "Marcador", "Signet", "Segnalibro"},
    {"comment", "comment", "comentario", "commentaire", "commento"},
    {"commands", "Commands", "Comandos", "Commandes", "Comandi"},
    l10n::rowOf("noCommands", l10n::shared::noCommands),
    {"typed", "typed", "escrito", "saisie", "digitato"},
    {"lockTitle", "This recording has a password", "Esta grabación tiene contraseña",
     "Cet enregistrement a un mot de passe", "Questa registrazione ha una password"},
    {"lockText", "Enter it to open the file.", "Introdúcela para abrir el archivo.",
     "Saisissez-le pour ouvrir le fichier.", "Inseriscila per aprire il file."},
    {"password", "Password", "Contraseña", "Mot de passe", "Password"},
    {"open", "Open", "Abrir", "Ouvrir", "Apri"},
    {"wrongPassword", "Wrong password.", "Contraseña incorrecta.", "Mot de passe incorrect.", "Password errata."},
    {"reportTitle", "Recording report", "Informe de la grabación", "Rapport d'enregistrement",
     "Report della registrazione"},
    {"reportText", "The report is ready: save the zip to check it or share it.",
     "El informe está listo: guarda el zip para comprobarlo o compartirlo.",
     "Le rapport est prêt : enregistrez le zip pour le vérifier ou le partager.",
     "Il report è pronto: salva lo zip per controllarlo o condividerlo."},
    {"saveReport", "Save report (zip)", "Guardar el informe (zip)", "Enregistrer le rapport (zip)",
     "Salva il report (zip)"},
};

const l10n::TextRow kRows[] = {
    // The export dialog.
    l10n::rowOf("title", l10n::shared::title),
    {"player", "Player", "Reproductor", "Lecteur", "Player"},
    {"report", "Report zip", "Informe zip", "Rapport zip", "Report zip"},
    {"playerNote", "A page that plays the recording in any browser, offline, with notes, commands and search.",
     "Una página que reproduce la grabación en cualquier navegador, sin conexión, con notas, comandos y búsqueda.",
     "Une page qui lit l'enregistrement dans tout navigateur, hors ligne, avec notes, commandes et recherche.",
     "Una pagina che riproduce la registrazione in qualsiasi browser, offline, con note, comandi e ricerca."},
    {"reportNote", "A zip file with this recording, its text and a signature that shows any later change.",
     "Un archivo zip con esta grabación, su texto y una firma que muestra cualquier cambio posterior.",
     "Un fichier zip avec cet enregistrement, son texte et une signature qui révèle toute modification ultérieure.",
     "Un file zip con questa registrazione, il suo testo e una firma che mostra ogni modifica successiva."},
    {"showServer", "Show the server's name", "Mostrar el nombre del servidor", "Afficher le nom du serveur",
     "Mostra il nome del server"},
    {"showServerNote", "Off, the name is not in the report.", "Desactivado, el nombre no está en el informe.",
     "Désactivé, le nom n'est pas dans le rapport.", "Disattivato, il nome non è nel report."},
    {"password", "Password", "Contraseña", "Mot de passe", "Password"},
    {"passwordNote", "The password is not kept anywhere: without it the file does not open.",
     "La contraseña no se guarda en ningún sitio: sin ella el archivo no se abre.",
     "Le mot de passe n'est conservé nulle part : sans lui le fichier ne s'ouvre pas.",
     "La password non viene conservata da nessuna parte: senza di essa il file non si apre."},
    {"passwordReportNote",
     "With a password the zip goes inside a page that asks for it: open it in a browser to get "
     "the zip.",
     "Con contraseña el zip va dentro de una página que la pide: ábrela en un navegador para obtener el zip.",
     "Avec un mot de passe, le zip est placé dans une page qui le demande : ouvrez-la dans un navigateur pour "
     "obtenir le zip.",
     "Con una password lo zip va in una pagina che la chiede: aprila in un browser per ottenere lo zip."},
    {"noPassword", "Export without password", "Exportar sin contraseña", "Exporter sans mot de passe",
     "Esporta senza password"},
    {"noPasswordWarning", "Anyone with the file will be able to see it: what was on the screen, except passwords.",
     "Cualquiera con el archivo podrá verlo: lo que había en la pantalla, salvo las contraseñas.",
     "Toute personne ayant le fichier pourra le voir : ce qui était à l'écran, sauf les mots de passe.",
     "Chiunque abbia il file potrà vederlo: ciò che era sullo schermo, tranne le password."},
    {"signature", "What the signature guarantees", "Qué garantiza la firma", "Ce que garantit la signature",
     "Cosa garantisce la firma"},
    {"signatureText", "Any change to these files after export is detected.",
     "Se detecta cualquier cambio en estos archivos tras la exportación.",
     "Toute modification de ces fichiers après l'export est détectée.",
     "Ogni modifica a questi file dopo l'esportazione viene rilevata."},
    {"done", "Report saved", "Informe guardado", "Rapport enregistré", "Report salvato"},
    {"failed", "The report could not be made.", "No se pudo crear el informe.", "Le rapport n'a pas pu être créé.",
     "Impossibile creare il report."},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    {"export", "Export", "Exportar", "Exporter", "Esporta"},
    {"weak", "Weak", "Débil", "Faible", "Debole"},
    {"good", "Good", "Buena", "Bon", "Buona"},
    {"strong", "Strong", "Fuerte", "Fort", "Forte"},
    // The report check.
    l10n::rowOf("check", l10n::shared::check),
    {"recordings", "Recordings", "Grabaciones", "Enregistrements", "Registrazioni"},
    {"checkNote", "Choose a report exported from Quorvane. The check runs on this device.",
     "Elige un informe exportado desde Quorvane. La comprobación se hace en este dispositivo.",
     "Choisissez un rapport exporté par Quorvane. La vérification se fait sur cet appareil.",
     "Scegli un report esportato da Quorvane. Il controllo avviene su questo dispositivo."},
    {"choose", "Choose file", "Elegir archivo", "Choisir un fichier", "Scegli file"},
    {"notReport", "This file is not a Quorvane report", "Este archivo no es un informe de Quorvane",
     "Ce fichier n'est pas un rapport Quorvane", "Questo file non è un report di Quorvane"},
    {"intact", "This report has not changed since it was exported", "Este informe no ha cambiado desde su exportación",
     "Ce rapport n'a pas changé depuis son export", "Questo report non è cambiato dall'esportazione"},
    {"changed", "This report was changed or is damaged", "Este informe se ha modificado o está dañado",
     "Ce rapport a été modifié ou est endommagé", "Questo report è stato modificato o è danneggiato"},
    {"firstBad", "First block that does not fit: ", "Primer bloque que no cuadra: ", "Premier bloc incohérent : ",
     "Primo blocco che non torna: "},
    {"server", "Server", "Servidor", "Serveur", "Server"},
    {"notNamed", "Not named in the report", "No indicado en el informe", "Non nommé dans le rapport",
     "Non indicato nel report"},
    {"recorded", "Recorded", "Grabada", "Enregistré", "Registrata"},
    {"credentials", "Credentials", "Credenciales", "Identifiants", "Credenziali"},
    {"hidingOn", "Hiding on, ", "Ocultación activada, ", "Masquage activé, ", "Oscuramento attivo, "},
    {"placesHidden", " places hidden", " puntos ocultos", " endroits masqués", " punti nascosti"},
    {"hidingOff", "Hiding off", "Ocultación desactivada", "Masquage désactivé", "Oscuramento spento"},
    {"typedLines", "Typed lines", "Líneas escritas", "Lignes saisies", "Righe digitate"},
    {"linesRecorded", "Recorded", "Grabadas", "Enregistrées", "Registrate"},
    {"linesNotRecorded", "Not recorded", "No grabadas", "Non enregistrées", "Non registrate"},
    {"blocks", "Blocks checked", "Bloques comprobados", "Blocs vérifiés", "Blocchi controllati"},
    {"signedBy", "Signed by device", "Firmado por el dispositivo", "Signé par l'appareil", "Firmato dal dispositivo"},
    {"thisDevice", "This device", "Este dispositivo", "Cet appareil", "Questo dispositivo"},
    {"unknownSigner", "A device this one does not know: the signature shows only that the report is whole.",
     "Un dispositivo que este no conoce: la firma solo muestra que el informe está completo.",
     "Un appareil que celui-ci ne connaît pas : la signature montre seulement que le rapport est entier.",
     "Un dispositivo che questo non conosce: la firma mostra solo che il report è integro."},
    {"notKept", "The report states that some output was not kept while recording.",
     "El informe indica que parte de la salida no se guardó durante la grabación.",
     "Le rapport indique qu'une partie de la sortie n'a pas été gardée pendant l'enregistrement.",
     "Il report dichiara che una parte dell'output non è stata conservata durante la registrazione."},
    {"checkFailed", "The file could not be checked.", "No se pudo comprobar el archivo.",
     "Le fichier n'a pas pu être vérifié.", "Impossibile controllare il file."},
};

} // namespace

QString exportText(const QString &language, const char *key)
{
    static const l10n::TextTable table(kRows);
    return table.text(language, QString::fromLatin1(key));
}

QString exportPageLabels(const QString &language)
{
    static const l10n::TextTable table(kPageRows);
    // Written by hand so that the keys keep the table's order.
    QByteArray out = "{";
    bool first = true;
    for (const auto &row : kPageRows) {
        if (!first) out += ',';
        first = false;
        const QJsonDocument value(
            QJsonObject{{QString::fromLatin1(row.key), table.text(language, QString::fromLatin1(row.key))}});
        QByteArray pair = value.toJson(QJsonDocument::Compact);
        out += pair.mid(1, pair.size() - 2);
    }
    out += '}';
    return QString::fromUtf8(out);
}

} // namespace recordings
