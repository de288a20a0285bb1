#pragma once

#include "core_api/Refusal.h"

#include <QString>

#include <exception>
#include <optional>

namespace account {

// How a failing account, vault, enrolment or team operation of the core is told to the user. The
// core refuses with a status, a code, a detail and an optional support reference ("QV-1234");
// only the code picks words, and only the reference is ever shown, never the detail or the
// status.

// The support reference of the refusal when it is well formed ("QV-" and four digits).
std::optional<QString> errorRef(const core::Failure &failure);
// Whether the server did not recognise the e-mail and password ("wrong_login", "invalid_proof").
bool isLoginNotRecognized(const core::Failure &failure);
// One sentence for the failure, in the language ("en", "es", "fr", "it"; English for any other),
// never empty.
QString errorText(const QString &language, const core::Failure &failure);
QString errorText(const QString &language, const std::exception &error);
// The delete-account sheet's words: a wrong password is the vault's, else errorText.
QString deleteAccountProblem(const QString &language, const core::Failure &failure);

} // namespace account
