#include "zelvik/product/ProductOps.h"

#include "zelvik/Implement.h"
#include "zelvik/PanicReports.h"

#include "core_api/wire/ops/CrashOps.h"
#include "core_api/wire/ops/ProductOps.h"

namespace zelvik::product {

void implementProductOperations(Dispatcher &d)
{
    implement<wire::ops::product::AppInfoSet>(d, [](TypedReply<void> reply, std::string version, std::string system) {
        setAppInfo(std::move(version), std::move(system));
        reply.ok();
    });
    implement<wire::ops::crash::CrashReportsEnable>(d, [](TypedReply<void> reply, std::optional<std::string> folder) {
        PanicReports::setFolder(std::move(folder));
        reply.ok();
    });
    implement<wire::ops::product::ReleaseLatest>(
        d, [](TypedReply<std::string> reply, const std::string &server, const std::string &platform) {
            answerFrom(reply, [&] { return releaseLatest(server, platform); });
        });
    implement<wire::ops::product::FeedbackSend>(
        d, [](TypedReply<void> reply, const std::string &server, const std::string &form) {
            answerFrom(reply, [&] { feedbackSend(server, form); });
        });
    // The session of the account link names the device; the token and name the app knows it by
    // are those it linked with.
    implement<wire::ops::product::DeviceReport>(d,
                                                [](TypedReply<void> reply, const std::string &, const std::string &) {
                                                    answerFrom(reply, [&] { deviceReport(); });
                                                });
}

} // namespace zelvik::product
