#pragma once

#include "app/keys/views/RevealGate.h"

#include <functional>

namespace testing_support {

// The owner's confirmation as a test answers it.
class OwnerAnswers final : public keys::OwnerConfirmation {
public:
    using Answer = std::function<QCoro::Task<bool>(QString reason)>;
    explicit OwnerAnswers(Answer answer) : _answer(std::move(answer)) { }
    QCoro::Task<bool> confirm(QWidget *, QString reason) override { return _answer(std::move(reason)); }

private:
    Answer _answer;
};

} // namespace testing_support
