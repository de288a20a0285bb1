#include "app/sessions/ConnectDelegates.h"

#include "app/sessions/service/PasswordAnswer.h"
#include "data/vault/Identity.h"

#include "data/vault/AppData.h"
#include "data/vault/KnownHost.h"

#include <QCoreApplication>
#include <QDebug>

#include <coroutine>
#include <deque>

namespace app {

namespace {

std::optional<QString> vaultOf(const terminal::HostKeyQuestion &question)
{
    if (question.vault.isEmpty()) return std::nullopt;
    return question.vault;
}

// One host-key dialog at a time across the app: a question waits for its turn and hands it on
// when answered (also when it failed), so several sessions connecting together ask one by one.
class KeyQueue final {
public:
    static KeyQueue &instance()
    {
        static KeyQueue queue;
        return queue;
    }
    struct Turn {
        KeyQueue &queue;
        bool await_ready()
        {
            if (queue._busy) return false;
            queue._busy = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> handle) { queue._waiting.push_back(handle); }
        void await_resume() { }
    };
    Turn turn() { return Turn{*this}; }
    void done()
    {
        if (_waiting.empty()) {
            _busy = false;
            return;
        }
        const std::coroutine_handle<> next = _waiting.front();
        _waiting.pop_front();
        // Resumed from the event loop, not from inside the answer that just finished.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
    }
    int waiting() const { return int(_waiting.size()); }

private:
    bool _busy = false;
    std::deque<std::coroutine_handle<>> _waiting;
};

} // namespace

bool keyIsKnown(const vault::AppData &data, const terminal::HostKeyQuestion &question)
{
    const auto known = data.knownHostFor(question.host, question.port, question.openssh, vaultOf(question));
    return known && vault::AppData::sameKey(known->openssh) == vault::AppData::sameKey(question.openssh);
}

int ConnectDelegate::waiting() { return KeyQueue::instance().waiting(); }

QCoro::Task<std::optional<bool>> ConnectDelegate::trustHostKey(terminal::HostKeyQuestion question)
{
    co_await KeyQueue::instance().turn();
    bool accepted = false;
    try {
        accepted = co_await trust(std::move(question));
    } catch (const std::exception &e) {
        qWarning() << "Host key question failed:" << e.what();
    } catch (...) { }
    KeyQueue::instance().done();
    co_return accepted;
}

QCoro::Task<bool> ConnectDelegate::trust(terminal::HostKeyQuestion question)
{
    // Held by a run that outlived its controller: nobody is asked.
    if (!data()) co_return false;
    const std::optional<QString> vaultId = vaultOf(question);
    const auto known = data()->knownHostFor(question.host, question.port, question.openssh, vaultId);
    if (known && vault::AppData::sameKey(known->openssh) == vault::AppData::sameKey(question.openssh)) co_return true;
    const std::shared_ptr<ConnectAsker> asker = _asker ? _asker() : nullptr;
    if (!asker || !asker->canAsk()) co_return false;
    // A changed key is shown beside the saved one.
    bool yes = false;
    if (known) {
        const vault::KnownHost saved = *known;
        yes = co_await asker->askChangedHostKey(question, saved);
    } else {
        yes = co_await asker->askHostKey(question, false);
    }
    if (!yes || !data()) co_return false;
    // The key this person accepted is known in every vault of theirs, never put into a team's
    // vault: each member decides on a first key for themselves, and one member's acceptance of a
    // key that someone in the middle offered does not reach the others unasked.
    auto &list = data()->knownHosts;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::shared_ptr<vault::KnownHost> &k) {
                                  return k->host == question.host && k->port == question.port && !k->vaultId;
                              }),
               list.end());
    auto entry = std::make_shared<vault::KnownHost>();
    entry->host = question.host;
    entry->port = question.port;
    entry->algorithm = question.algorithm;
    entry->fingerprint = question.fingerprint;
    entry->openssh = question.openssh;
    list.push_back(entry);
    data()->changed();
    co_return true;
}

QCoro::Task<std::optional<QStringList>> ConnectDelegate::answerPrompts(terminal::PromptQuestion question)
{
    const std::shared_ptr<ConnectAsker> asker = data() && _asker ? _asker() : nullptr;
    if (!asker || !asker->canAsk()) co_return std::nullopt;
    if (!data() || !_host || !isLoginPasswordQuestion(question) || !canRememberLogin(*data(), *_host))
        co_return co_await asker->askPrompts(std::move(question));
    const std::shared_ptr<vault::Host> host = _host;
    const QString note = QStringLiteral("Kept encrypted in your vault as this server's login password.");
    std::optional<ConnectAsker::KeptAnswers> reply = co_await asker->askPasswordToKeep(std::move(question), note);
    if (!reply) co_return std::nullopt;
    dropAnswer();
    if (reply->remember && reply->answers.size() == 1 && !reply->answers[0].isEmpty()) _toRemember = reply->answers[0];
    co_return std::move(reply->answers);
}

void ConnectDelegate::loggedIn()
{
    if (!_toRemember) return;
    if (data() && _host && canRememberLogin(*data(), *_host)) {
        const auto identity = data()->effectiveIdentity(*_host);
        rememberPassword(*data(), *_host, PasswordFor::login, *_toRemember, identity ? identity->username : QString());
    }
    dropAnswer();
}

void ConnectDelegate::dropAnswer()
{
    if (!_toRemember) return;
    _toRemember->fill(QChar(u'\0'));
    _toRemember.reset();
}

QCoro::Task<std::optional<bool>> QuietDelegate::trustHostKey(terminal::HostKeyQuestion question)
{
    co_return _data &&keyIsKnown(*_data, question);
}

QCoro::Task<std::optional<QStringList>> QuietDelegate::answerPrompts(terminal::PromptQuestion)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> UnattendedDelegate::trustHostKey(terminal::HostKeyQuestion question)
{
    if (_data && keyIsKnown(*_data, question)) co_return true;
    if (_stop) _stop(ReconnectStop::hostKey);
    co_return false;
}

QCoro::Task<std::optional<QStringList>> UnattendedDelegate::answerPrompts(terminal::PromptQuestion)
{
    if (_stop) _stop(ReconnectStop::login);
    co_return std::nullopt;
}

} // namespace app
