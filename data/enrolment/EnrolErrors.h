#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace enrolment {

// The refusal code of a core error line ("status|code|detail[|ref=…]"): its second field, not
// trimmed; none when the line has fewer than two fields.
std::optional<QString> refusalCode(const QString &errorLine);
std::optional<QString> refusalCode(const std::exception &error);

// What the Secret Key screens say about a refusal of the key or of a request, in the app's four
// languages ("en", "es", "fr", "it"; English for any other code).
// A typo, a key of another account or an expired request; none for any other refusal.
std::optional<QString> secretKeyErrorText(const QString &language, const QString &errorLine);
// The words for a failure of enrolment: those of secretKeyErrorText when it has some, else by
// code (the key needed, another device answered, no network, no device code), else a general
// text, also for rate_limited.
QString enrolErrorText(const QString &language, const QString &errorLine);
// The core's error line a failure carries, for the texts above to word (never shown as it is).
QString errorLineOf(const std::exception &error);
// Whether the refusal asks for the Secret Key on this device.
bool needsSecretKey(const QString &errorLine);

} // namespace enrolment
