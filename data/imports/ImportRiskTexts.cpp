#include "data/imports/ImportRiskTexts.h"

#include "data/imports/ImportMerge.h"

namespace vault {

namespace {

const l10n::TextTable &riskTable()
{
    static const l10n::TextRow rows[] = {
        {"title", "Check before importing", "Revisa antes de importar", "À vérifier avant l’import",
         "Controlla prima di importare"},
        {"intro", "These settings reach beyond this device. They stay off unless you turn them on.",
         "Estos ajustes van más allá de este dispositivo. Quedan desactivados si no los activas.",
         "Ces réglages vont au-delà de cet appareil. Ils restent désactivés sauf si vous les activez.",
         "Queste impostazioni vanno oltre questo dispositivo. Restano spente se non le attivi."},
        {"agent", "{server}: agent forwarding", "{server}: reenvío del agente", "{server} : transfert de l’agent",
         "{server}: inoltro dell’agente"},
        {"agentNote", "The server can use your keys while you are connected.",
         "El servidor puede usar tus claves mientras estás conectado.",
         "Le serveur peut utiliser vos clés pendant que vous êtes connecté.",
         "Il server può usare le tue chiavi mentre sei connesso."},
        {"bind", "{server}: tunnel on {bind}", "{server}: túnel en {bind}", "{server} : tunnel sur {bind}",
         "{server}: tunnel su {bind}"},
        {"bindNote", "Other devices on the network can reach port {port}.",
         "Otros dispositivos de la red pueden llegar al puerto {port}.",
         "D’autres appareils du réseau peuvent joindre le port {port}.",
         "Altri dispositivi della rete possono raggiungere la porta {port}."},
        // A key file named by the configuration is read only once the user agrees to it.
        {"keyFile", "{server}: key file {path}", "{server}: archivo de clave {path}",
         "{server} : fichier de clé {path}", "{server}: file di chiave {path}"},
        {"keyFileNote", "The key is read from this device into the vault, which syncs.",
         "La clave se lee de este dispositivo y se guarda en la bóveda, que se sincroniza.",
         "La clé est lue sur cet appareil et rangée dans le coffre, qui se synchronise.",
         "La chiave viene letta da questo dispositivo e salvata nella cassetta, che si sincronizza."},
        {"import", "Import", "Importar", "Importer", "Importa"},
        {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    };
    static const l10n::TextTable table(rows);
    return table;
}

} // namespace

IRT IRT::forCode(const QString &code) { return IRT(l10n::TextTable::language(code)); }

QString IRT::t(const QString &key, l10n::TextTable::Pairs values) const
{
    return riskTable().text(_language, key, values);
}

QString IRT::riskTitle(const ImportRisk &risk) const
{
    switch (risk.kind) {
    case ImportRisk::Kind::agent:
        return t(QStringLiteral("agent"), {{QStringLiteral("server"), risk.host}});
    case ImportRisk::Kind::keyFile:
        return t(QStringLiteral("keyFile"),
                 {{QStringLiteral("server"), risk.host}, {QStringLiteral("path"), risk.bindAddress}});
    case ImportRisk::Kind::forward:
        break;
    }
    return t(QStringLiteral("bind"),
             {{QStringLiteral("server"), risk.host},
              {QStringLiteral("bind"), risk.bindAddress + QLatin1Char(':') + QString::number(risk.bindPort)}});
}

QString IRT::riskNote(const ImportRisk &risk) const
{
    switch (risk.kind) {
    case ImportRisk::Kind::agent:
        return t(QStringLiteral("agentNote"));
    case ImportRisk::Kind::keyFile:
        return t(QStringLiteral("keyFileNote"));
    case ImportRisk::Kind::forward:
        break;
    }
    return t(QStringLiteral("bindNote"), {{QStringLiteral("port"), QString::number(risk.bindPort)}});
}

} // namespace vault
