#include "zelvik/cloud/CloudOps.h"

#include "zelvik/Implement.h"
#include "zelvik/cloud/CloudCredentials.h"
#include "zelvik/cloud/CloudHosts.h"
#include "zelvik/cloud/CloudHttp.h"

#include "core_api/wire/ops/CloudOps.h"

namespace zelvik::cloud {

namespace {

// The credential goes to the provider's configured host only, over https on port 443: a paging
// link from an answer that points anywhere else is refused before anything is sent.
bool isProviderUrl(const std::string &provider, const CloudUrl &url)
{
    if (url.scheme != "https" || url.userInfo || (url.port && *url.port != 443)) return false;
    const std::string host = CloudSettings::apiHost(provider);
    if (host.empty()) return false;
    if (provider == "aws") return awsRegionOf(host, url.host).has_value();
    return url.host == host;
}

wire::CloudAnswer cloudGet(const std::string &provider, std::string credential, const std::string &text)
{
    wire::CloudAnswer answer;
    const auto url = CloudUrl::parse(text);
    if (!url || !isProviderUrl(provider, *url)) {
        answer.error = "server";
        return answer;
    }
    try {
        const auto fields = credentialFields(provider, std::move(credential));
        std::vector<std::string> headers = authorizationFor(provider, fields, url->host, url->path, url->query);
        headers.push_back(provider == "aws" ? "Accept: text/xml" : "Accept: application/json");
        const HttpAnswer http = httpsRequest("GET", text, headers);
        for (std::string &header : headers) std::fill(header.begin(), header.end(), '\0');
        answer.status = uint16_t(http.status);
        answer.body = http.body;
    } catch (const CloudFailure &failure) {
        answer.error = failure.kind();
    } catch (const CloudUnreachable &) {
        answer.error = "network";
    } catch (const std::exception &) {
        answer.error = "server";
    }
    return answer;
}

} // namespace

void implementCloudOperations(Dispatcher &d)
{
    namespace op = ::wire::ops::cloud;
    implement<op::CloudGet>(d,
                            [](TypedReply<wire::CloudAnswer> reply, std::string provider, std::string credential,
                               std::string url) { reply.ok(cloudGet(provider, std::move(credential), url)); });
    implement<op::CloudPublicFields>(d,
                                     [](TypedReply<std::vector<wire::CloudPublicField>> reply, std::string provider,
                                        std::string credential) { reply.ok(publicFields(provider, credential)); });
    implement<op::CloudCredential>(d,
                                   [](TypedReply<std::string> reply, std::string provider,
                                      std::vector<wire::CloudPublicField> fields, std::string previous) {
                                       try {
                                           reply.ok(storedCredential(provider, fields, previous));
                                       } catch (const std::exception &e) {
                                           // The op declares no failure: the app falls back to the plain forms on a panic.
                                           reply.panic(e.what());
                                       }
                                   });
}

} // namespace zelvik::cloud
