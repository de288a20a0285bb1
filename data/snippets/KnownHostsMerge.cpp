#include "data/snippets/KnownHostsMerge.h"

#include "data/vault/AppData.h"
#include "data/vault/KnownHost.h"
#include "l10n/TextTable.h"

namespace snippets {

namespace {

const l10n::TextRow rows[] = {
    {"added1", "1 fingerprint added", "1 huella añadida", "1 empreinte ajoutée", "1 impronta aggiunta"},
    {"addedN", "{n} fingerprints added", "{n} huellas añadidas", "{n} empreintes ajoutées", "{n} impronte aggiunte"},
    {"there", "{n} already there", "{n} ya estaban", "{n} déjà présentes", "{n} già presenti"},
    {"differ1", "1 with a key that differs from the saved one, not taken",
     "1 con una clave distinta de la guardada, no tomada",
     "1 avec une clé différente de celle enregistrée, non reprise",
     "1 con una chiave diversa da quella salvata, non presa"},
    {"differN", "{n} with a key that differs from the saved one, not taken",
     "{n} con una clave distinta de la guardada, no tomadas",
     "{n} avec une clé différente de celle enregistrée, non reprises",
     "{n} con una chiave diversa da quella salvata, non prese"},
};

const l10n::TextTable &table()
{
    static const l10n::TextTable texts(rows);
    return texts;
}

} // namespace

KnownHostsSummary applyKnownHosts(vault::AppData &data, const wire::KnownHostsResult &result)
{
    KnownHostsSummary summary;
    for (const wire::ImportedKnownHost &entry : result.hosts) {
        const QString host = QString::fromStdString(entry.host);
        const QString algorithm = QString::fromStdString(entry.algorithm);
        const QString fingerprint = QString::fromStdString(entry.fingerprint);
        std::shared_ptr<vault::KnownHost> saved;
        for (const auto &known : data.knownHosts) {
            if (known->host == host && known->port == int(entry.port) && known->algorithm == algorithm) {
                saved = known;
                break;
            }
        }
        if (saved) {
            // A different key is never taken over: the saved one stays what connections check.
            if (saved->fingerprint == fingerprint) ++summary.alreadyPresent;
            else ++summary.mismatched;
            continue;
        }
        auto item = std::make_shared<vault::KnownHost>();
        item->host = host;
        item->port = entry.port;
        item->algorithm = algorithm;
        item->fingerprint = fingerprint;
        item->openssh = QString::fromStdString(entry.openssh);
        data.knownHosts.push_back(item);
        ++summary.added;
    }
    data.changed();
    return summary;
}

QString knownHostsSummaryText(const KnownHostsSummary &summary, const QString &language)
{
    const auto text = [&language](const char *key, int n) {
        return table().text(language, QString::fromLatin1(key), {{QStringLiteral("n"), QString::number(n)}});
    };
    QString out = text(summary.added == 1 ? "added1" : "addedN", summary.added) + QStringLiteral(", ") +
        text("there", summary.alreadyPresent);
    if (summary.mismatched > 0)
        out += QStringLiteral(", ") + text(summary.mismatched == 1 ? "differ1" : "differN", summary.mismatched);
    return out;
}

} // namespace snippets
