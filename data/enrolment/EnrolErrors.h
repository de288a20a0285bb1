#pragma once

#include "core_api/Refusal.h"

#include <QString>

#include <exception>
#include <optional>

namespace enrolment {

// The code of the refusal a failure is, not trimmed; none for any other failure.
std::optional<QString> refusalCode(const core::Failure &failure);
std::optional<QString> refusalCode(const std::exception &error);

// What the Secret Key screens say about a refusal of the key or of a request, in the app's four
// languages ("en", "es", "fr", "it"; English for any other code).
// A typo, a key of another account or an expired request; none for any other refusal.
std::optional<QString> secretKeyErrorText(const QString &language, const core::Failure &failure);
// The words for a failure of enrolment: those of secretKeyErrorText when it has some, else by
// code (the key needed, another device answered, no network, no device code), else a general
// text, also for rate_limited.
QString enrolErrorText(const QString &language, const core::Failure &failure);
// Whether the refusal asks for the Secret Key on this device.
bool needsSecretKey(const core::Failure &failure);

} // namespace enrolment
