#include "zelvik/enrol/EnrolOps.h"

#include "zelvik/Implement.h"
#include "zelvik/enrol/DeviceEnrolment.h"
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
}

} // namespace zelvik::enrol
