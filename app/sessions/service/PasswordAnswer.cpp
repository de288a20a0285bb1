#include "app/sessions/service/PasswordAnswer.h"
#include "app/sessions/service/PromptTexts.h"

#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"

#include <QRegularExpression>

namespace app {

PasswordHint passwordHint(const PasswordPromptWatch &watch)
{
    if (!watch.shown() || !watch.host() || !watch.question()) return PasswordHint::none;
    if (watch.refusedBefore()) return PasswordHint::refused;
    return watch.savedAnswer() ? PasswordHint::saved : PasswordHint::ask;
}

bool passwordCanSave(const vault::AppData &data, const PasswordPromptWatch &watch)
{
    const auto host = watch.host();
    const auto &q = watch.question();
    if (!host || !q || q->kind == PasswordFor::other || watch.otherMachine() || !data.canWriteIn(host->vaultId))
        return false;
    if (q->kind == PasswordFor::login)
        if (const auto identity = data.effectiveIdentity(*host)) return data.canWriteIn(identity->vaultId);
    return true;
}

QString passwordAskNote(const PasswordPromptWatch &watch, bool canSave, const QString &language)
{
    const PromptTexts t(language);
    const auto &q = watch.question();
    if ((q && q->kind == PasswordFor::other) || watch.otherMachine()) return t.t(QStringLiteral("noteOther"));
    if (!canSave) return t.t(QStringLiteral("noteViewOnly"));
    if (q && q->kind == PasswordFor::root) return t.t(QStringLiteral("noteRoot"));
    return t.t(QStringLiteral("noteLogin"));
}

QString passwordAskTitle(const PasswordPromptWatch &watch, const QString &language)
{
    const PromptTexts t(language);
    const auto host = watch.host();
    const QString title = host ? host->title(language) : QString();
    const auto &q = watch.question();
    if (!q || q->user.isEmpty()) return t.t(QStringLiteral("titleOn"), {{QStringLiteral("host"), title}});
    return t.t(QStringLiteral("titleOf"), {{QStringLiteral("user"), q->user}, {QStringLiteral("host"), title}});
}

bool rememberPassword(vault::AppData &data, vault::Host &host, PasswordFor kind, const QString &password,
                      const QString &user)
{
    if (password.isEmpty() || kind == PasswordFor::other || !data.canWriteIn(host.vaultId)) return false;
    if (kind == PasswordFor::root) {
        host.rootPassword = password;
    } else if (const auto identity = data.effectiveIdentity(host)) {
        if (!data.canWriteIn(identity->vaultId)) return false;
        identity->password = password;
    } else {
        // A host without a login of its own gets one, in its vault, for the prompt's user: an
        // invisible identity that belongs to this host alone.
        auto made = std::make_shared<vault::Identity>();
        made->vaultId = host.vaultId;
        made->username = user;
        made->password = password;
        data.add(made);
        host.ssh.identityId = made->id;
    }
    data.changed();
    return true;
}

bool isLoginPasswordQuestion(const terminal::PromptQuestion &question)
{
    if (question.viaJump || question.prompts.size() != 1 || question.prompts[0].echo) return false;
    // PAM's prompt may name the login first, as in "(alice@db) Password:".
    static const QRegularExpression named(QStringLiteral("^\\([^()\\s]+\\)\\s+"));
    QString prompt = QString::fromStdString(question.prompts[0].prompt).trimmed();
    prompt.remove(named);
    return passwordprompt::isPasswordPrompt(prompt, QString());
}

bool canRememberLogin(const vault::AppData &data, const vault::Host &host)
{
    if (!data.host(host.id) || !data.canWriteIn(host.vaultId)) return false;
    const auto identity = data.effectiveIdentity(host);
    return identity && data.canWriteIn(identity->vaultId);
}

bool typeAskedPassword(vault::AppData &data, PasswordPromptWatch &watch, const std::optional<QString> &key,
                       const QString &answer, bool remember)
{
    if (answer.isEmpty() || !key || watch.promptKey() != key) return false;
    const auto host = watch.host();
    const auto question = watch.question();
    const bool stored = remember && host && question && passwordCanSave(data, watch) &&
        rememberPassword(data, *host, question->kind, answer, question->user);
    watch.typeAnswer(answer, stored);
    return true;
}

} // namespace app
