// The new device's sign-in with another device against a seam that answers each poll with the
// step the test gives: what each step does to the phase, the QR code and its renewals, and that
// the code shown stays the one of the start.
#include "data/enrolment/DeviceSignIn.h"

#include "tests/support/AwaitTask.h"

#include <gtest/gtest.h>

#include <deque>

using enrolment::DeviceSignInController;
using testing_support::awaitTask;

namespace device_sign_in_steps_test {

wire::QrMatrix qrOf(uint32_t size)
{
    wire::QrMatrix qr;
    qr.size = size;
    qr.modules.assign(size * size, true);
    return qr;
}

class Steps final : public enrolment::DeviceSignInApi {
public:
    std::deque<wire::SignInStep> steps;
    int cancels = 0, rejects = 0;

    QCoro::Task<wire::SignInScreen> start(QString, QString, QString) override
    {
        wire::SignInScreen screen;
        screen.sessionId = "attempt-1";
        screen.qr = qrOf(21);
        screen.code = "K7QM-4XZP";
        co_return screen;
    }
    QCoro::Task<wire::SignInStep> poll(QString) override
    {
        wire::SignInStep step = steps.front();
        steps.pop_front();
        co_return step;
    }
    QCoro::Task<void> cancel(QString) override
    {
        ++cancels;
        co_return;
    }
    QCoro::Task<void> reject(QString) override
    {
        ++rejects;
        co_return;
    }
    QCoro::Task<void> confirm(QString, QString, std::vector<uint8_t>) override { co_return; }
    QCoro::Task<void> keepSecretKey() override { co_return; }
};

wire::SignInStep step(const char *state, std::optional<wire::QrMatrix> qr = std::nullopt)
{
    wire::SignInStep s;
    s.state = state;
    s.qr = std::move(qr);
    if (std::string(state) == "confirm") s.account = "mira@example.com";
    return s;
}

TEST(DeviceSignInSteps, EachStepMovesThePhaseAsItShould)
{
    using Phase = DeviceSignInController::Phase;
    struct Case {
        const char *name;
        std::vector<wire::SignInStep> steps;
        Phase phase;
        int renewals;
        int changes;
    };
    const std::vector<Case> cases = {
        {"a showing step without a QR changes nothing", {step("answered"), step("showing")}, Phase::answered, 0, 1},
        {"a showing step with a QR renews it", {step("showing", qrOf(25))}, Phase::showing, 1, 1},
        {"repeated answered steps change once", {step("answered"), step("answered")}, Phase::answered, 0, 1},
        {"confirm asks about the account", {step("confirm")}, Phase::confirmAccount, 0, 1},
        {"denied", {step("denied")}, Phase::denied, 0, 1},
        {"expired", {step("expired")}, Phase::expired, 0, 1},
        {"an unknown step changes nothing", {step("thinking")}, Phase::showing, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto api = std::make_shared<Steps>();
        enrolment::DeviceSignInTarget target;
        target.localKeyRef = []() -> QCoro::Task<std::vector<uint8_t>> { co_return std::vector<uint8_t>{}; };
        DeviceSignInController controller(target, api);
        awaitTask(controller.start());
        ASSERT_EQ(controller.phase(), Phase::showing);
        if (controller.pollTimer()) controller.pollTimer()->stop();
        int changes = 0;
        QObject::connect(&controller, &DeviceSignInController::changed, [&] { ++changes; });
        for (const wire::SignInStep &s : c.steps) api->steps.push_back(s);
        for (size_t i = 0; i < c.steps.size(); ++i) awaitTask(controller.pollOnce());
        EXPECT_EQ(controller.phase(), c.phase);
        EXPECT_EQ(controller.renewals(), c.renewals);
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(controller.code(), QStringLiteral("K7QM-4XZP")) << "the code stays the start's";
        if (c.phase == Phase::confirmAccount) {
            EXPECT_EQ(controller.account(), QStringLiteral("mira@example.com"));
        }
        controller.leave();
    }
}

} // namespace device_sign_in_steps_test
