#include "zelvik/enrol/EnrolOps.h"

#include "zelvik/Implement.h"
#include "zelvik/enrol/DeviceEnrolment.h"
#include "zelvik/enrol/DeviceSignIn.h"
#include "zelvik/enrol/QrCode.h"

#include "core_api/wire/ops/EnrolOps.h"

namespace zelvik::enrol {

void implementEnrolOperations(Dispatcher &d)
{
    namespace op = ::wire::ops::enrol;
    using OptText = std::optional<std::string>;
    implement<op::QrMatrix>(d, [](TypedReply<wire::QrMatrix> reply, const std::string &text) {
        try {
            reply.ok(qrMatrix(text));
        } catch (const QrError &e) {
            reply.fail(e.what());
        }
    });

    // The new device.
    implement<op::EnrolStart>(
        d,
        [](TypedReply<wire::EnrolStart> reply, const std::string &server, const std::string &email,
           const std::string &deviceName, const OptText &password, bool openVault) {
            answerFrom(reply, [&] { return enrolStart(server, email, deviceName, password, openVault); });
        });
    implement<op::EnrolPoll>(d, [](TypedReply<wire::EnrolStep> reply, const std::string &id) {
        answerFrom(reply, [&] { return enrolPoll(id); });
    });
    implement<op::EnrolConfirm>(d, [](TypedReply<std::string> reply, const std::string &id) {
        answerFrom(reply, [&] { return enrolConfirm(id); });
    });
    implement<op::EnrolCancel>(d, [](TypedReply<void> reply, const std::string &id) {
        enrolCancel(id);
        reply.ok();
    });

    // The approving device.
    implement<op::EnrolRequests>(d, [](TypedReply<std::vector<wire::EnrolRequestItem>> reply) {
        answerFrom(reply, [] { return enrolRequests(); });
    });
    implement<op::EnrolOffer>(
        d, [](TypedReply<void> reply, const std::string &id) { answerFrom(reply, [&] { enrolOffer(id); }); });
    implement<op::EnrolOfferReady>(d, [](TypedReply<bool> reply, const std::string &id) {
        answerFrom(reply, [&] { return enrolOfferReady(id); });
    });
    implement<op::EnrolOfferCheck>(
        d, [](TypedReply<wire::CodeResult> reply, const std::string &id, const std::string &code) {
            answerFrom(reply, [&] { return enrolOfferCheck(id, code); });
        });
    implement<op::EnrolOfferApprove>(
        d, [](TypedReply<void> reply, const std::string &id) { answerFrom(reply, [&] { enrolOfferApprove(id); }); });
    implement<op::EnrolDeny>(
        d, [](TypedReply<void> reply, const std::string &id) { answerFrom(reply, [&] { enrolDeny(id); }); });
    implement<op::EnrolApproveQr>(d, [](TypedReply<std::string> reply, const std::string &deviceCode) {
        answerFrom(reply, [&] { return enrolApproveQr(deviceCode); });
    });
    // Signing a new device in from a signed-in one.
    using Text = std::string;
    implement<op::SignInStart>(
        d, [](TypedReply<wire::SignInScreen> reply, const Text &server, const Text &token, const Text &name) {
            answerFrom(reply, [&] { return signInStart(server, token, name); });
        });
    implement<op::SignInPoll>(d, [](TypedReply<wire::SignInStep> reply, const Text &id) {
        answerFrom(reply, [&] { return signInPoll(id); });
    });
    implement<op::SignInCancel>(
        d, [](TypedReply<void> reply, const Text &id) { answerFrom(reply, [&] { signInCancel(id); }); });
    implement<op::SignInRejectAccount>(
        d, [](TypedReply<void> reply, const Text &id) { answerFrom(reply, [&] { signInRejectAccount(id); }); });
    implement<op::SignInConfirmAccount>(
        d, [](TypedReply<void> reply, const Text &id, const Text &vaultPath, const std::vector<uint8_t> &localKeyRef) {
            answerFrom(reply, [&] { signInConfirmAccount(id, vaultPath, localKeyRef); });
        });
    implement<op::SignInAnswer>(d, [](TypedReply<wire::SignInRequestItem> reply, const Text &code) {
        answerFrom(reply, [&] { return signInAnswer(code); });
    });
    implement<op::SignInApprove>(
        d, [](TypedReply<void> reply, const Text &id) { answerFrom(reply, [&] { signInApprove(id); }); });
    implement<op::SignInDeny>(
        d, [](TypedReply<void> reply, const Text &id) { answerFrom(reply, [&] { signInDeny(id); }); });
    implement<op::DeviceSignInEnabled>(
        d, [](TypedReply<bool> reply) { answerFrom(reply, [] { return deviceSignInEnabled(); }); });
    implement<op::DeviceSignInSet>(d, [](TypedReply<bool> reply, bool enabled, const OptText &password) {
        answerFrom(reply, [&] { return deviceSignInSet(enabled, password); });
    });
}

} // namespace zelvik::enrol
