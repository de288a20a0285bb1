#pragma once

#include <stdexcept>
#include <string>

namespace zelvik {

// The text a refusal reaches the app as (see Refusal).
inline std::string refusalText(int status, const std::string &code, const std::string &detail,
                               const std::string &ref = {}, const std::string &subject = {})
{
    std::string out = std::to_string(status) + "|" + code + "|" + detail;
    if (!subject.empty()) out += "|subject=" + subject;
    if (!ref.empty()) out += "|ref=" + ref;
    return out;
}

// A refusal by the sync server, the share relay or this device: the status (the server's HTTP
// status, 0 on this device), the code callers decide by, the words for the person, and the
// server's reference for support when it gave one, and the id of what it is about (the member
// whose key must be compared first) when the app needs it. It reaches the app as the text of its
// error reply, "status|code|detail" then "|subject=…" and "|ref=…" when there are such, which the
// bridge reads back into these fields; inside the core, callers read the fields.
class Refusal : public std::runtime_error {
public:
    Refusal(int status, const std::string &code, const std::string &detail, const std::string &ref = {},
            const std::string &subject = {})
        : std::runtime_error(refusalText(status, code, detail, ref, subject)), _status(status), _code(code),
          _detail(detail), _ref(ref), _subject(subject)
    { }

    int status() const { return _status; }
    const std::string &code() const { return _code; }
    const std::string &detail() const { return _detail; }
    const std::string &ref() const { return _ref; }
    const std::string &subject() const { return _subject; }

private:
    int _status;
    std::string _code, _detail, _ref, _subject;
};

} // namespace zelvik
