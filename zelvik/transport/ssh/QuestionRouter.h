#pragma once

// Hands out request ids for the questions a connection asks (server key, login prompts, device
// signatures) and routes each answer, which names only the request id, back to the session thread
// that waits for it. Request ids are unique across every session of the process; an answer is
// taken once, later answers to the same id are ignored.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace zelvik::transport {
class SessionInbox;
}

namespace zelvik::ssh {

class QuestionRouter final {
public:
    enum class Kind { hostKey, prompts, deviceSign };
    using PromptAnswers = std::optional<std::vector<std::string>>;
    using Signature = std::optional<std::string>;
    using Answer = std::variant<bool, PromptAnswers, Signature>;

    // One open question, held by the session thread that asked it.
    class Pending final {
    public:
        uint64_t requestId() const { return _requestId; }
        std::optional<Answer> answer() const;

    private:
        friend class QuestionRouter;
        Pending(uint64_t requestId, Kind kind, transport::SessionInbox &inbox)
            : _requestId(requestId), _kind(kind), _inbox(&inbox)
        { }
        uint64_t _requestId;
        Kind _kind;
        transport::SessionInbox *_inbox;
        mutable std::mutex _mutex;
        std::optional<Answer> _answer;
    };

    static QuestionRouter &shared();

    QuestionRouter() = default;
    QuestionRouter(const QuestionRouter &) = delete;
    QuestionRouter &operator=(const QuestionRouter &) = delete;

    // Registers a new question whose answer wakes `inbox`. Close it when done (answered or not).
    std::shared_ptr<Pending> open(Kind kind, transport::SessionInbox &inbox);
    void close(uint64_t requestId);

    // The app's side. Each returns false when nothing waits for that id (already answered, ended,
    // or a question of another kind).
    bool answerHostKey(uint64_t requestId, bool accept);
    bool answerPrompts(uint64_t requestId, PromptAnswers answers);
    bool answerDeviceSign(uint64_t requestId, Signature signature);

    // Blocks the session thread until the question is answered. Closes the question in every case;
    // throws SessionCancelled when the session's close is asked for first.
    Answer wait(const std::shared_ptr<Pending> &pending, transport::SessionInbox &inbox);

private:
    bool deliver(uint64_t requestId, Kind kind, Answer answer);

    std::mutex _mutex;
    uint64_t _nextId = 1;
    std::unordered_map<uint64_t, std::shared_ptr<Pending>> _open;
};

} // namespace zelvik::ssh
