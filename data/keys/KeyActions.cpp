#include "data/keys/KeyActions.h"

#include "data/keys/KeyInspections.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"

#include "core_api/modules/Tools.h"

#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>

#include <memory>

namespace keys::KeyActions {

QCoro::Task<KeyFileResult> loadKeyText(vault::AppData &data, std::shared_ptr<vault::SshKey> key, QString fileName,
                                       QByteArray bytes)
{
    if (!key || bytes.size() > maxKeyFileBytes) co_return KeyFileResult::notAKey;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    std::fill(bytes.begin(), bytes.end(), '\0');
    if (utf8.hasError()) co_return KeyFileResult::notAKey;
    QPointer<vault::AppData> alive(&data);
    auto inspecting = inspectKeyAway(text, key->passphrase);
    const KeyInspection inspection = co_await std::move(inspecting);
    if (inspection.tooManyRounds) co_return KeyFileResult::tooManyRounds;
    if (!inspection.readable || !alive) co_return KeyFileResult::notAKey;
    key->privateKey = text;
    if (inspection.publicKey) key->publicKey = *inspection.publicKey;
    if (key->label.isEmpty()) key->label = fileName.section(QLatin1Char('/'), -1);
    data.changed(key->id);
    co_return inspection.needsPassphrase ? KeyFileResult::needsPassphrase : KeyFileResult::loaded;
}

std::optional<QString> publicKeyOf(const vault::SshKey &key)
{
    const QString typed = key.publicKey.trimmed();
    if (!typed.isEmpty()) return typed;
    if (key.privateKey.trimmed().isEmpty()) return std::nullopt;
    const KeyInspection inspection = inspectKey(key.privateKey, key.passphrase);
    if (!inspection.readable || !inspection.publicKey || inspection.publicKey->trimmed().isEmpty()) return std::nullopt;
    return inspection.publicKey->trimmed();
}

QString publicKeyFor(const QString &typed, const QString &derived)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList a = typed.trimmed().split(blanks, Qt::SkipEmptyParts);
    const QStringList b = derived.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (a.size() < 2 || b.size() < 2) return derived;
    return a[0] == b[0] && a[1] == b[1] ? typed : derived;
}

void useKeyFor(vault::AppData &data, vault::Host &host, const vault::SshKey &key)
{
    const auto effective = data.effectiveIdentity(host);
    const QString inherited = effective ? effective->username : QString();
    std::shared_ptr<vault::Identity> own = data.identity(host.ssh.identityId);
    if (!own) {
        own = std::make_shared<vault::Identity>();
        own->vaultId = host.vaultId;
        own->isVisible = false;
        own->username = inherited;
        data.identities.push_back(own);
        host.ssh.identityId = own->id;
    }
    if (own->username.isEmpty()) own->username = inherited;
    own->keyId = key.id;
    data.changed(QStringList{host.id, own->id});
}

QCoro::Task<NewKeyPair> generateKeyPair(QString kind, std::optional<QString> passphrase, QString label)
{
    std::optional<std::string> pass;
    if (passphrase) pass = passphrase->toStdString();
    auto generated = core::tools::keyGenerate(kind.toStdString(), pass, label.toStdString());
    wire::GeneratedKeyResult made = co_await std::move(generated);
    if (pass) std::fill(pass->begin(), pass->end(), '\0');
    NewKeyPair out{QString::fromStdString(made.privateKey), QString::fromStdString(made.publicKey)};
    std::fill(made.privateKey.begin(), made.privateKey.end(), '\0');
    co_return out;
}

} // namespace keys::KeyActions
