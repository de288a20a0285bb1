#pragma once

// One HTTPS request of the cloud module, through libcurl: TLS verified against the system's
// certificates (and the test setting's file, when set), no redirect followed, https only.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelvik::cloud {

// The provider could not be reached (resolution, connection, TLS, time-out).
class CloudUnreachable final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct HttpAnswer {
    int status = 0;
    std::string body;
};

// The parts of an https URL; none when the text is not one of the form scheme://host[:port]/….
struct CloudUrl {
    std::string scheme;
    std::string host; // lower case, brackets kept off
    std::optional<int> port;
    bool userInfo = false;
    std::string path;  // from the first "/", without the query; "/" when empty
    std::string query; // after "?", without "#…"
    static std::optional<CloudUrl> parse(const std::string &text);
};

// Sends the request; throws CloudUnreachable when no answer came.
HttpAnswer httpsRequest(const std::string &method, const std::string &url, const std::vector<std::string> &headers,
                        const std::string &body = {});

// Percent-encoding of RFC 3986 (unreserved characters kept), and its reverse.
std::string percentEncode(const std::string &text);
std::string percentDecode(const std::string &text);

} // namespace zelvik::cloud
