#pragma once

#include "mobile/forms/PagesKit.h"
#include "mobile/forms/PagesTexts.h"

#include <QPointer>

#include <optional>

namespace vault {
class AppData;
}

namespace mobile::forms {

// The page that puts a server into a group of its vault, takes it out of every group, or makes a
// new group for it. Tiles are keyed by the group's id, so groups of one name stay apart.
class GroupPicker final : public SettingsPage {
    Q_OBJECT

public:
    GroupPicker(vault::AppData &data, const QString &language, std::optional<QString> vaultId,
                std::optional<QString> groupId, std::function<void(std::optional<QString>)> onPick,
                QWidget *parent = nullptr);

    // Asks for a name and makes the group (tests call it as the "New group" tile does).
    void makeGroup();

protected:
    std::vector<QWidget *> build() override;

private:
    void choose(std::optional<QString> id);

    vault::AppData &_data;
    PagesTexts _t;
    std::optional<QString> _vaultId;
    std::optional<QString> _groupId;
    std::function<void(std::optional<QString>)> _onPick;
};

} // namespace mobile::forms
