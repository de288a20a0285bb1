#include "zelvik/enrol/EnrolOps.h"

#include "zelvik/Implement.h"
#include "zelvik/enrol/QrCode.h"

#include "core_api/wire/ops/EnrolOps.h"

namespace zelvik::enrol {

void implementEnrolOperations(Dispatcher &d)
{
    implement<wire::ops::enrol::QrMatrix>(d, [](TypedReply<wire::QrMatrix> reply, const std::string &text) {
        try {
            reply.ok(qrMatrix(text));
        } catch (const QrError &e) {
            reply.fail(e.what());
        }
    });
}

} // namespace zelvik::enrol
