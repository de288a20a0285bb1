#pragma once

#include "mobile/forms/PagesKit.h"
#include "mobile/forms/PagesTexts.h"

#include <QStringList>

#include <optional>

namespace vault {
class AppData;
}

namespace mobile::forms {

// The jump servers of a host or group: the own list (none follows the groups, empty connects
// directly), the groups' list shown while nothing is set, and the vault's other servers to add.
// Every change is reported at once; the form keeps it in its draft.
class ChainPage final : public SettingsPage {
    Q_OBJECT

public:
    using Changed = std::function<void(std::optional<QStringList>)>;
    // Whether a chain may be taken; an error text refuses it (a chain that loops back).
    using Check = std::function<std::optional<QString>(const QStringList &chain)>;

    ChainPage(vault::AppData &data, const QString &language, std::optional<QStringList> chain,
              std::optional<QStringList> inherited, QString hostId, std::optional<QString> vaultId, Changed onChanged,
              Check check = {}, QWidget *parent = nullptr);

    const std::optional<QStringList> &chain() const { return _chain; }
    // The ids of the hops shown, in order.
    QStringList shownHops() const;
    // Moves the shown hop at position from to position to (both among the shown hops).
    void moveShown(int from, int to);
    // The page's check for the edited item, the one the host forms and the connection share: a
    // chain that comes back to the edited host or passes one server twice is refused with the
    // refusal's text.
    static Check checkFor(const vault::AppData &data, const QString &hostId, const QString &language);
    // The last refusal shown, empty when none.
    const QString &refusal() const { return _refusal; }

protected:
    std::vector<QWidget *> build() override;

private:
    void set(std::optional<QStringList> chain);

    vault::AppData &_data;
    PagesTexts _t;
    std::optional<QStringList> _chain;
    std::optional<QStringList> _inherited;
    QString _hostId;
    std::optional<QString> _vaultId;
    Changed _onChanged;
    Check _check;
    QString _refusal;
};

} // namespace mobile::forms
