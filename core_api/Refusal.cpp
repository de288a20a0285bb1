#include "core_api/Refusal.h"

namespace core {

namespace {

std::string replyText(int status, const std::string &code, const std::string &detail, const std::string &ref,
                      const std::string &subject)
{
    std::string out = std::to_string(status) + "|" + code + "|" + detail;
    if (!subject.empty()) out += "|subject=" + subject;
    if (!ref.empty()) out += "|ref=" + ref;
    return out;
}

// Takes the named last field ("|name=value", no bar in the value) off `rest`, which starts at the
// bar before the detail.
std::string takeLast(std::string_view &rest, std::string_view mark)
{
    const size_t at = rest.rfind(mark);
    if (at == std::string_view::npos || rest.find('|', at + mark.size()) != std::string_view::npos) return {};
    std::string value(rest.substr(at + mark.size()));
    rest = rest.substr(0, at);
    return value;
}

bool isStatus(std::string_view text)
{
    if (text.empty() || text.size() > 3) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace

Refusal::Refusal(int status, std::string code, std::string detail, std::string ref, std::string subject)
    : std::runtime_error(replyText(status, code, detail, ref, subject)), _status(status), _code(std::move(code)),
      _detail(std::move(detail)), _ref(std::move(ref)), _subject(std::move(subject))
{ }

std::optional<Refusal> Refusal::fromReply(std::string_view text)
{
    // The core writes the status and the code without a bar in them; the detail may hold one.
    const size_t first = text.find('|');
    if (first == std::string_view::npos || !isStatus(text.substr(0, first))) return std::nullopt;
    const size_t second = text.find('|', first + 1);
    if (second == std::string_view::npos || second == first + 1) return std::nullopt;
    // The reference is the last field, the subject the one before it; either may follow the code
    // when there is no detail.
    std::string_view rest = text.substr(second);
    std::string ref = takeLast(rest, "|ref=");
    std::string subject = takeLast(rest, "|subject=");
    const std::string_view detail = rest.empty() ? rest : rest.substr(1);
    return Refusal(std::stoi(std::string(text.substr(0, first))),
                   std::string(text.substr(first + 1, second - first - 1)), std::string(detail), std::move(ref),
                   std::move(subject));
}

Failure Failure::of(const std::exception &error)
{
    Failure failure{QString::fromUtf8(error.what()), std::nullopt};
    if (const Refusal *refusal = refusalOf(error)) failure.refusal = *refusal;
    return failure;
}

std::optional<QString> Failure::code() const
{
    if (!refusal) return std::nullopt;
    return refusal->codeText();
}

bool Failure::codeIs(std::initializer_list<const char *> codes) const
{
    if (!refusal) return false;
    for (const char *c : codes)
        if (refusal->code() == c) return true;
    return false;
}

QString Failure::detailOrText() const { return refusal ? refusal->detailText() : text; }

const Refusal *refusalOf(const std::exception &error) { return dynamic_cast<const Refusal *>(&error); }
const Refusal *refusalOf(const std::exception *error) { return error ? refusalOf(*error) : nullptr; }

std::optional<QString> refusalCode(const std::exception &error)
{
    const Refusal *refusal = refusalOf(error);
    if (!refusal) return std::nullopt;
    return refusal->codeText();
}

} // namespace core
