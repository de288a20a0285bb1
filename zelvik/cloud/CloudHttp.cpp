#include "zelvik/cloud/CloudHttp.h"

#include "zelvik/account/CurlLibrary.h"
#include "zelvik/cloud/CloudHosts.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace zelvik::cloud {

namespace {

constexpr size_t kMostBodyBytes = 64u << 20;

size_t collectBody(char *data, size_t size, size_t count, void *target)
{
    auto *body = static_cast<std::string *>(target);
    const size_t bytes = size * count;
    if (body->size() + bytes > kMostBodyBytes) return 0; // ends the transfer with an error
    body->append(data, bytes);
    return bytes;
}

} // namespace

std::optional<CloudUrl> CloudUrl::parse(const std::string &text)
{
    const size_t colon = text.find("://");
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    CloudUrl url;
    url.scheme = text.substr(0, colon);
    std::transform(url.scheme.begin(), url.scheme.end(), url.scheme.begin(), ::tolower);
    const size_t start = colon + 3;
    size_t end = text.find_first_of("/?#", start);
    if (end == std::string::npos) end = text.size();
    std::string authority = text.substr(start, end - start);
    if (const size_t at = authority.rfind('@'); at != std::string::npos) {
        url.userInfo = true;
        authority.erase(0, at + 1);
    }
    std::string host = authority;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) return std::nullopt;
        host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return std::nullopt;
            authority = authority.substr(close + 2);
        } else {
            authority.clear();
        }
        if (!authority.empty()) {
            if (!std::all_of(authority.begin(), authority.end(), ::isdigit) || authority.size() > 5)
                return std::nullopt;
            url.port = std::stoi(authority);
        }
    } else if (const size_t c = authority.rfind(':'); c != std::string::npos) {
        host = authority.substr(0, c);
        const std::string port = authority.substr(c + 1);
        if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit)) return std::nullopt;
        url.port = std::stoi(port);
    }
    if (host.empty()) return std::nullopt;
    for (const char ch : host)
        if (std::isspace(static_cast<unsigned char>(ch)) || static_cast<unsigned char>(ch) < 0x20) return std::nullopt;
    std::transform(host.begin(), host.end(), host.begin(), ::tolower);
    url.host = host;
    std::string rest = text.substr(end);
    if (const size_t hash = rest.find('#'); hash != std::string::npos) rest.erase(hash);
    const size_t q = rest.find('?');
    url.path = q == std::string::npos ? rest : rest.substr(0, q);
    if (url.path.empty()) url.path = "/";
    if (q != std::string::npos) url.query = rest.substr(q + 1);
    return url;
}

std::string percentEncode(const std::string &text)
{
    static const char *hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string percentDecode(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else if (text[i] == '+') {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

HttpAnswer httpsRequest(const std::string &method, const std::string &url, const std::vector<std::string> &headers,
                        const std::string &body)
{
    const account::CurlLibrary *curl = nullptr;
    try {
        curl = &account::curlLibrary();
    } catch (const std::exception &error) {
        throw CloudUnreachable(std::string("the HTTP client could not start: ") + error.what());
    }
    std::unique_ptr<CURL, account::CurlEasyCleanup> handle(curl->easyInit());
    if (!handle) throw CloudUnreachable("the HTTP client could not start");
    CURL *c = handle.get();
    curl_slist *list = nullptr;
    for (const std::string &header : headers) list = curl->slistAppend(list, header.c_str());
    list = curl->slistAppend(list, "Expect:");
    std::unique_ptr<curl_slist, account::CurlSlistFree> headerList(list);
    const std::string connectTo = CloudSettings::connectTo();
    std::unique_ptr<curl_slist, account::CurlSlistFree> connectList;
    if (!connectTo.empty()) {
        // "::ADDRESS:PORT": every host and port of this request is reached at that address.
        const std::string rule = "::" + connectTo;
        connectList.reset(curl->slistAppend(nullptr, rule.c_str()));
        curl->easySetopt(c, CURLOPT_CONNECT_TO, connectList.get());
    }
    const std::string ca = CloudSettings::extraCa();
    if (!ca.empty()) curl->easySetopt(c, CURLOPT_CAINFO, ca.c_str());
    HttpAnswer answer;
    char error[CURL_ERROR_SIZE] = {};
    curl->easySetopt(c, CURLOPT_URL, url.c_str());
    curl->easySetopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl->easySetopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl->easySetopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl->easySetopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl->easySetopt(c, CURLOPT_NOSIGNAL, 1L);
    curl->easySetopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
    curl->easySetopt(c, CURLOPT_TIMEOUT, 90L);
    curl->easySetopt(c, CURLOPT_HTTPHEADER, headerList.get());
    curl->easySetopt(c, CURLOPT_USERAGENT, "Quorvane");
    curl->easySetopt(c, CURLOPT_WRITEFUNCTION, collectBody);
    curl->easySetopt(c, CURLOPT_WRITEDATA, &answer.body);
    curl->easySetopt(c, CURLOPT_ERRORBUFFER, error);
    curl->easySetopt(c, CURLOPT_ACCEPT_ENCODING, "");
    if (method == "POST") {
        curl->easySetopt(c, CURLOPT_POST, 1L);
        curl->easySetopt(c, CURLOPT_POSTFIELDS, body.data());
        curl->easySetopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    const CURLcode rc = curl->easyPerform(c);
    if (rc != CURLE_OK) throw CloudUnreachable(std::string(error[0] ? error : curl->easyStrerror(rc)));
    long status = 0;
    curl->easyGetinfo(c, CURLINFO_RESPONSE_CODE, &status);
    answer.status = int(status);
    return answer;
}

} // namespace zelvik::cloud
