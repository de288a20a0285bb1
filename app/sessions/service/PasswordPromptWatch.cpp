#include "app/sessions/service/PasswordPromptWatch.h"

#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "terminal/session/TerminalSession.h"

namespace app {

namespace {

std::optional<QString> storedPassword(const vault::AppData &data, const vault::Host &host, PasswordFor kind)
{
    std::optional<QString> password;
    if (kind == PasswordFor::root) password = host.rootPassword;
    if (kind == PasswordFor::login)
        if (const auto identity = data.effectiveIdentity(host)) password = identity->password;
    if (password && password->isEmpty()) return std::nullopt;
    return password;
}

} // namespace

PasswordPromptWatch::PasswordPromptWatch(vault::AppData &data, std::function<std::shared_ptr<vault::Host>()> host,
                                         std::function<bool()> leftHost, QObject *parent)
    : QObject(parent), _data(data), _host(std::move(host)), _leftHost(std::move(leftHost))
{
    _settle.setSingleShot(true);
    _settle.setInterval(settleMs);
    connect(&_settle, &QTimer::timeout, this, [this] {
        const auto key = promptKey();
        if (key && key != _handledKey) show();
    });
}

PasswordPromptWatch::~PasswordPromptWatch() { unbind(); }

void PasswordPromptWatch::bind(terminal::TerminalSession *session)
{
    if (session == _session) return;
    unbind();
    _session = session;
    if (session) {
        _outputConnection = connect(session, &terminal::TerminalSession::changed, this, [this] { onOutput(); });
        _inputConnection = connect(session, &terminal::TerminalSession::inputsChanged, this, [this] { onInput(); });
    }
    _shown = false;
    _handledKey.reset();
    onOutput();
}

void PasswordPromptWatch::unbind()
{
    _settle.stop();
    disconnect(_outputConnection);
    disconnect(_inputConnection);
}

std::optional<QString> PasswordPromptWatch::promptKey() const
{
    if (!_session || _session->disposed()) return std::nullopt;
    return passwordprompt::promptNow(*_session);
}

void PasswordPromptWatch::onOutput()
{
    const auto key = promptKey();
    if (!key) {
        _settle.stop();
        _handledKey.reset();
        set(false);
    } else if (key == _handledKey) {
        set(false);
    } else if (!_shown) {
        _settle.start();
    }
}

void PasswordPromptWatch::onInput()
{
    if (_typing) return;
    _settle.stop();
    const auto key = promptKey();
    if (key) _tries.typedByHand();
    _handledKey = key;
    set(false);
}

void PasswordPromptWatch::show()
{
    if (!_session) return;
    const PromptLines lines = passwordprompt::promptLines(*_session);
    const auto host = _host();
    QString login;
    if (host)
        if (const auto identity = _data.effectiveIdentity(*host)) login = identity->username;
    _question = passwordprompt::passwordQuestion(lines.before, lines.above, login);
    _otherMachine = passwordprompt::reachesAnotherHost(lines.above);
    _refused = _tries.refused(*_question, lines.above) && host && storedPassword(_data, *host, _question->kind);
    set(true);
}

void PasswordPromptWatch::set(bool shown)
{
    if (shown == _shown) return;
    _shown = shown;
    Q_EMIT shownChanged(shown);
}

std::optional<QString> PasswordPromptWatch::savedAnswer() const
{
    const auto host = _host();
    if (!_question || !host || _refused || otherMachine()) return std::nullopt;
    return storedPassword(_data, *host, _question->kind);
}

void PasswordPromptWatch::typeSaved()
{
    if (!_shown) return;
    if (const auto answer = savedAnswer()) typeAnswer(*answer, true);
}

void PasswordPromptWatch::typeAnswer(const QString &answer, bool saved)
{
    const auto question = _question;
    hidePrompt();
    if (!_session || _session->disposed()) return;
    _typing = true;
    try {
        _session->writeSecret(answer);
    } catch (...) {
        _typing = false;
        throw;
    }
    _typing = false;
    if (question) _tries.sent(question->kind, saved);
    if (!saved) _refused = false;
    Q_EMIT passwordTyped();
}

void PasswordPromptWatch::hidePrompt()
{
    _handledKey = promptKey();
    _settle.stop();
    set(false);
}

} // namespace app
