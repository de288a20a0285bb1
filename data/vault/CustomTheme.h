#pragma once

#include "data/vault/JsonFields.h"
#include "data/vault/Models.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vault {

// A user terminal theme kept as a vault item. The model keeps its colours as colour texts
// ("#rrggbb", with "aa" for a translucent colour); the terminal engine turns them into colours.
class CustomTheme final {
public:
    QString id = Models::newId();
    QString name;
    QString background;
    QString foreground;
    QString cursor;
    QString selection;
    QStringList palette; // 16 colours
    std::optional<QString> input;

    // The theme's vault form: colours, "label" for the name and "input" (null without one).
    Json toVaultJson() const;
    // None when a colour or the name cannot be read.
    static std::optional<CustomTheme> fromVault(const QString &id, const Json &map);
    // The trimmed name ("Theme" when blank), or the first "<base> N" that no taken name equals,
    // ignoring case.
    static QString uniqueThemeName(const QString &name, const QStringList &taken);
    // A colour text ("#rgb", "#rrggbb" or "#rrggbbaa" in any case, "#" optional, blanks around
    // ignored) in its canonical form: "#", lower case, three digits expanded, an opaque alpha
    // left out; none when the text is no colour. The one reading of colour texts, the terminal's
    // too.
    static std::optional<QString> canonicalColour(const QString &text);
};

} // namespace vault
