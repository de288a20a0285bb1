#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace account {

// How a failing account, vault, enrolment or team operation of the core is told to the user. The
// core fails with "status|code|detail…" and an optional last "ref=QV-1234"; only the code picks
// words, and only the reference of the line is ever shown, never the detail or the status.

// The line without its trailing "|ref=…" field.
QString withoutRef(const QString &line);
// The support reference at the end of the line when it is well formed ("QV-" and four digits).
std::optional<QString> errorRef(const QString &line);
// Whether the server did not recognise the e-mail and password ("wrong_login", "invalid_proof").
bool isLoginNotRecognized(const QString &line);
// One sentence for the failure, in the language ("en", "es", "fr", "it"; English for any other),
// never empty.
QString errorText(const QString &language, const QString &line);
QString errorText(const QString &language, const std::exception &error);
// The text form of what was thrown.
QString errorLine(const std::exception &error);
// The delete-account sheet's words: a wrong password is the vault's, else errorText.
QString deleteAccountProblem(const QString &language, const QString &line);

} // namespace account
