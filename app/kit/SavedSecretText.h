#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace kit {

// What a text field (desktop or phone) shows for a value that may be a secret reference. A reference with
// the mask on is kept and shown as "••••••••" until revealed; otherwise the field shows the
// revealed text (the reference's secret, empty when it cannot be read) or the plain value.
// The revealer asks the core for a reference's secret; tests pass their own.
class SavedSecretText final {
public:
    using Revealer = std::function<std::optional<QString>(const QString &reference)>;

    static const QString &mask();
    // The core's secrets.secretReveal; none when the core cannot answer.
    static std::optional<QString> revealFromCore(const QString &reference);

    SavedSecretText(const QString &value, bool masked, Revealer revealer = revealFromCore);

    const QString &text() const { return _text; }
    bool keepsReference() const { return _reference.has_value(); }
    // Forgets a kept reference and shows its secret; true when the text changed.
    bool reveal();
    // A new value from the owner; true when the shown text changed.
    bool update(const QString &oldValue, const QString &newValue);
    // The field's text was edited by the user: the mask no longer stands for the reference.
    void edited(const QString &text);
    // Overwrites and drops the text it holds.
    void wipe();

private:
    void take(const QString &value);

    QString _text;
    std::optional<QString> _reference;
    bool _masked;
    Revealer _revealer;
};

} // namespace kit
