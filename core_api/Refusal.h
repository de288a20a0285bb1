#pragma once

#include <QString>

#include <exception>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace core {

// A refusal by the core or by a server it asked (the sync server, the share relay): the status
// (the server's HTTP status, 0 for a refusal on this device), the code callers decide by, the
// words for the person, the server's reference for support ("QV-dddd") when it gave one, and the
// id of what the refusal is about (the member whose key must be compared first) when it says.
// The bridge throws it for an error reply that carries one; what() is that reply's text, for logs.
class Refusal : public std::runtime_error {
public:
    Refusal(int status, std::string code, std::string detail, std::string ref = {}, std::string subject = {});

    int status() const { return _status; }
    const std::string &code() const { return _code; }
    const std::string &detail() const { return _detail; }
    const std::string &ref() const { return _ref; }
    const std::string &subject() const { return _subject; }

    QString codeText() const { return QString::fromStdString(_code); }
    QString detailText() const { return QString::fromStdString(_detail); }

    // The refusal an error reply's text carries, if it carries one: "status|code|detail", with
    // "|subject=…" and "|ref=…" at the end when there are such. Only the bridge reads this form.
    static std::optional<Refusal> fromReply(std::string_view text);

private:
    int _status;
    std::string _code, _detail, _ref, _subject;
};

// A failure kept past its catch for what decides or explains it later: its text as it came and,
// when it was a refusal, the refusal.
struct Failure {
    QString text;
    std::optional<Refusal> refusal;

    static Failure of(const std::exception &error);
    // The refusal's code, or nothing when the failure is no refusal.
    std::optional<QString> code() const;
    bool codeIs(std::initializer_list<const char *> codes) const;
    // The refusal's detail, or the whole text when the failure is no refusal.
    QString detailOrText() const;
};

// The refusal `error` is, or null.
const Refusal *refusalOf(const std::exception &error);
const Refusal *refusalOf(const std::exception *error);

// The code of the refusal `error` is, or nothing when it is no refusal.
std::optional<QString> refusalCode(const std::exception &error);

} // namespace core
