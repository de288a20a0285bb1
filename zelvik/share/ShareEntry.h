#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::share {

// What a person may give to join a share: a link of our site (".../join/#v1.<invite>.<secret>"),
// the app's link ("quorvane://join#v1...") or the 8-character code. The link's part after "#"
// never reaches a server: only the invite id goes to the relay, the secret stays here.
struct ShareEntry {
    enum class Form { link, code };
    Form form = Form::code;
    std::string invite; // link: 32 hexadecimal digits
    std::string secret; // link: the invite secret's 32 bytes
    std::string code;   // code: 8 characters, upper case
};

// Our site's hosts: quorvane.app and its subdomains, and those named in QUORVANE_SHARE_SITES
// (comma-separated; a company's own server, a test's loopback one).
bool isOurSite(std::string_view host);
std::optional<ShareEntry> parseEntry(std::string_view text);
// "link", "code", or empty when `text` is neither.
std::string entryKind(std::string_view text);
// The link of an invite, on the sync server's own site.
std::string joinLink(const std::string &server, const std::string &invite, const std::string &secret);

} // namespace zelvik::share
