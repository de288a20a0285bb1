#pragma once

#include <stdexcept>
#include <string>

namespace qvsync {

// A request the server turns down. It travels as the HTTP status with the body
// {"error": {"code": ..., "detail": ..., "ref": ...}}; the client's error line is
// status|code|detail[|ref=QV-dddd].
class Refusal : public std::runtime_error {
public:
    Refusal(int status, std::string code, std::string detail, std::string ref = {})
        : std::runtime_error(code + ": " + detail), status(status), code(std::move(code)), detail(std::move(detail)),
          ref(std::move(ref))
    { }
    int status;
    std::string code;
    std::string detail;
    std::string ref;
};

} // namespace qvsync
