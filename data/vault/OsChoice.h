#pragma once

#include "data/vault/ServerOs.h"

#include <QString>

#include <optional>
#include <vector>

namespace vault {

// One entry of the fixed list of systems a user can pick by hand in the host form; a host keeps
// the choice's id in `osChoice`.
class OsChoice final {
public:
    QString id;
    QString label;
    QString family;

    static const std::vector<OsChoice> &all();
    // Trimmed, lower-cased, aliases resolved; none for anything not in the list.
    static std::optional<OsChoice> byId(const std::optional<QString> &value);
    // The system the choice stands for; none for "other".
    std::optional<ServerOs> os() const;
    bool matches(const std::optional<ServerOs> &detected) const;
    // The label shown in a language ("other" has a translated text).
    QString labelIn(const QString &language) const;

    // The system a host shows, from its choice and what was detected.
    static std::optional<ServerOs> osShown(const std::optional<QString> &choiceId,
                                           const std::optional<ServerOs> &detected);
    // The label of the host form's OS field.
    static QString osChoiceLabel(const QString &language, const std::optional<QString> &choiceId,
                                 const std::optional<ServerOs> &detected);
    // The OS field's texts by language, English for other languages and missing keys.
    static QString osChoiceText(const QString &language, const QString &key, const QString &system = {});
};

} // namespace vault
