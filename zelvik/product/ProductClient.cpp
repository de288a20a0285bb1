#include "zelvik/product/ProductOps.h"

#include "zelvik/PanicReports.h"
#include "zelvik/account/AccountLink.h"
#include "zelvik/account/SyncClient.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <mutex>

namespace zelvik::product {

namespace {

struct AppInfo {
    std::mutex lock;
    std::string version, system;
};

AppInfo &info()
{
    static AppInfo kept;
    return kept;
}

bool platformName(const std::string &platform)
{
    return !platform.empty() && platform.size() <= 32 && std::all_of(platform.begin(), platform.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

} // namespace

void setAppInfo(std::string version, std::string system)
{
    std::lock_guard guard(info().lock);
    PanicReports::setVersion(version);
    info().version = std::move(version);
    info().system = std::move(system);
}

std::string appVersion()
{
    std::lock_guard guard(info().lock);
    return info().version;
}

std::string systemLabel()
{
    std::lock_guard guard(info().lock);
    return info().system;
}

std::string releaseLatest(const std::string &server, const std::string &platform)
{
    // The name goes into the request's query: only the plain names platforms have.
    if (!platformName(platform)) throw account::SyncError(0, "invalid_platform", "not a platform name");
    const nlohmann::json answer = account::SyncClient(server).get("/api/v1/release/latest?platform=" + platform);
    return answer.dump();
}

void feedbackSend(const std::string &server, const std::string &form)
{
    nlohmann::json body = nlohmann::json::parse(form, nullptr, false);
    if (body.is_discarded() || !body.is_object()) throw account::SyncError(0, "invalid_form", "not a JSON object");
    account::SyncClient(server).post("/api/v1/feedback", body);
}

void deviceReport()
{
    const std::string version = appVersion();
    if (version.empty()) throw account::SyncError(0, "no_version", "the app has not told its version");
    const auto link = account::AccountLink::load();
    if (!link) throw account::SyncError(0, "not_linked", "this vault is not linked to an account");
    account::SyncClient(link->server)
        .post("/api/v1/devices/report", {{"version", version}, {"system", systemLabel()}}, link->token);
}

} // namespace zelvik::product
