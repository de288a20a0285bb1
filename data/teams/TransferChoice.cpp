#include "data/teams/TransferChoice.h"

#include "data/teams/TeamShared.h"
#include "data/teams/TeamTexts.h"
#include "data/vault/AppData.h"

namespace teams {

namespace {

constexpr l10n::TextRow transferRows[] = {
    {"title", "Move or copy to vault", "Mover o copiar a una bóveda", "Déplacer ou copier vers un coffre",
     "Sposta o copia in una cassaforte"},
    {"phoneTitle", "Move or copy", "Mover o copiar", "Déplacer ou copier", "Sposta o copia"},
    {"to", "To", "A", "Vers", "In"},
    {"how", "How", "Cómo", "Comment", "Come"},
    {"move", "Move", "Mover", "Déplacer", "Sposta"},
    {"copy", "Copy", "Copiar", "Copier", "Copia"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"goesAlong", "Goes along", "Va también", "Part aussi", "Va insieme"},
    {"copyOnly", "You can only view in {vault}: they are copied, and the originals stay there.",
     "En {vault} solo puedes ver: se copian y los originales se quedan allí.",
     "Dans {vault}, vous pouvez seulement consulter : ils sont copiés et les originaux y restent.",
     "In {vault} puoi solo vedere: vengono copiati e gli originali restano lì."},
    {"kept.one", "One of these is also used elsewhere: it is copied, so what stays keeps working.",
     "Uno de ellos también se usa en otro sitio: se copia, para que lo que se queda siga funcionando.",
     "L’un d’eux sert aussi ailleurs : il est copié, pour que ce qui reste continue de fonctionner.",
     "Uno di questi è usato anche altrove: viene copiato, così ciò che resta continua a funzionare."},
    {"kept.other", "{n} of these are also used elsewhere: they are copied, so what stays keeps working.",
     "{n} de ellos también se usan en otro sitio: se copian, para que lo que se queda siga funcionando.",
     "{n} d’entre eux servent aussi ailleurs : ils sont copiés, pour que ce qui reste continue de fonctionner.",
     "{n} di questi sono usati anche altrove: vengono copiati, così ciò che resta continua a funzionare."},
    {"secrets", "Passwords or private keys go along: everyone in {vault} will be able to use them.",
     "Van también contraseñas o claves privadas: todos en {vault} podrán usarlas.",
     "Des mots de passe ou des clés privées partent aussi : tous les membres de {vault} pourront les utiliser.",
     "Vanno anche password o chiavi private: tutti in {vault} potranno usarle."},
};

const l10n::TextTable &transferTable()
{
    static const l10n::TextTable table(transferRows);
    return table;
}

} // namespace

QString TransferTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return transferTable().text(_language, QString::fromLatin1(key), values);
}

QString TransferTexts::count(const char *key, int n) const
{
    const QString base = QString::fromLatin1(key);
    if (n == 1) return transferTable().text(_language, base + QStringLiteral(".one"));
    return transferTable().text(_language, base + QStringLiteral(".other"),
                                {{QStringLiteral("n"), QString::number(n)}});
}

QString transferSummary(const QString &language, const vault::TransferPlan &plan)
{
    const auto n = [](const QStringList &ids) { return QString::number(ids.size()); };
    return TeamTexts(language).t("transferSummary",
                                 {{QStringLiteral("hosts"), n(plan.hostIds)},
                                  {QStringLiteral("groups"), n(plan.groupIds)},
                                  {QStringLiteral("identities"), n(plan.identityIds)},
                                  {QStringLiteral("keys"), n(plan.keyIds)},
                                  {QStringLiteral("snippets"), n(plan.snippetIds)}});
}

TransferChoice::TransferChoice(vault::AppData &data, vault::TransferSelection selection, std::optional<QString> source,
                               QString language)
    : _data(data), _selection(std::move(selection)), _language(std::move(language))
{
    for (const vault::VaultRef &v : _data.vaults()) {
        if (!v.canWrite()) continue;
        const std::optional<QString> id = v.isPersonal() ? std::nullopt : std::optional<QString>(v.id);
        if (id == source) continue;
        _targets.push_back(v);
    }
    if (!_targets.empty()) _target = _targets.front();
    _viewOnly = vault::VaultTransfer::readOnlySources(_data, _selection);
    _move = _viewOnly.empty();
}

void TransferChoice::chooseTarget(const QString &vaultId)
{
    for (const vault::VaultRef &v : _targets)
        if (v.id == vaultId) _target = v;
}

void TransferChoice::chooseMove(bool move) { _move = move && _viewOnly.empty(); }

vault::TransferPlan TransferChoice::plan() const
{
    return vault::VaultTransfer::planTransfer(_data, _selection, _move);
}

QString TransferChoice::label(const vault::VaultRef &vault) const { return vaultLabel(TeamTexts(_language), vault); }

QString TransferChoice::summary() const { return transferSummary(_language, plan()); }

std::optional<QString> TransferChoice::copyOnlyLine() const
{
    if (_viewOnly.empty()) return std::nullopt;
    return TransferTexts(_language).t("copyOnly", {{QStringLiteral("vault"), label(_viewOnly.front())}});
}

std::optional<QString> TransferChoice::keptLine() const
{
    if (!_move) return std::nullopt;
    const auto kept = static_cast<int>(plan().stillUsedIds.size());
    if (kept < 1) return std::nullopt;
    return TransferTexts(_language).count("kept", kept);
}

std::optional<QString> TransferChoice::secretsLine() const
{
    if (!_target || _target->isPersonal() || !plan().secretsIn(_data)) return std::nullopt;
    return TransferTexts(_language).t("secrets", {{QStringLiteral("vault"), label(*_target)}});
}

QString TransferChoice::modeLabel(bool move) const { return TransferTexts(_language).t(move ? "move" : "copy"); }

QString TransferChoice::goLabel() const { return modeLabel(_move); }

bool TransferChoice::apply()
{
    if (!_target) return false;
    const std::optional<QString> id = _target->isPersonal() ? std::nullopt : std::optional<QString>(_target->id);
    vault::VaultTransfer::applyTransfer(_data, _selection, id, _move);
    return true;
}

} // namespace teams
