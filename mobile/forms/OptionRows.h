#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace vault {
class SshSettings;
}

namespace mobile {
struct Option;
}

namespace mobile::forms {

// The value of the entry that follows the groups: an empty text, since an options page checks no
// entry whose value is empty. Every other value is a non-empty text, a number or a flag.
QVariant followValue();
bool isFollow(const QVariant &value);

// The form's option picker: pushes an options page with the title, the current value, the
// options and the footer; the chosen value goes to write, as an edit of the form.
using OptionPick = std::function<void(const QString &title, const QVariant &current, std::vector<Option> options,
                                      std::function<void(const QVariant &)> write, const QString &footer)>;

// The rows of five SSH options chosen from fixed lists, shared by the phone host and group forms:
// the item's own value, else "From group: " and the groups' value, else the default; a tap opens
// the choices, the first of which follows the groups. The key is the prefix, "-" and the suffix.
class OptionRows final {
public:
    OptionRows() = delete;

    static QWidget *codeAgentRow(const QString &language, const QString &prefix, vault::SshSettings &ssh,
                                 const std::optional<QString> &inherited, const OptionPick &pick);
    static QWidget *termTypeRow(const QString &language, const QString &prefix, vault::SshSettings &ssh,
                                const std::optional<QString> &inherited, const OptionPick &pick);
    static QWidget *charsetRow(const QString &language, const QString &prefix, vault::SshSettings &ssh,
                               const std::optional<QString> &inherited, const OptionPick &pick, bool moshOn);
    static QWidget *kexRow(const QString &language, const QString &prefix, vault::SshSettings &ssh,
                           const std::optional<QString> &inherited, const OptionPick &pick);
    static QWidget *predictRow(const QString &language, const QString &prefix, vault::SshSettings &ssh,
                               const std::optional<QString> &inherited, const OptionPick &pick);
    // "always" and "never" name their choice; anything else is "On a slow connection".
    static QString predictName(const QString &language, const std::optional<QString> &value);
    static const QStringList &termTypes();
    static const QStringList &charsets();
};

} // namespace mobile::forms
