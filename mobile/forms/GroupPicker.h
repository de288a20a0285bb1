#pragma once

#include "mobile/forms/PagesKit.h"
#include "mobile/forms/PagesTexts.h"

#include <QPointer>

#include <optional>

namespace vault {
class AppData;
}

namespace mobile::forms {

// The groups a form's group picker made while its sheet was open. A group made there is written
// to the vault at once, but it belongs to the edit: when the sheet goes without the form keeping
// it (the form was cancelled), a made group that nothing uses yet (no server, no subgroup) is
// removed again. One record per sheet, found from any widget inside it.
class MadeGroups final : public QObject {
    Q_OBJECT

public:
    // The record of the sheet (or the top page) the widget is in; made on first use.
    static MadeGroups *of(QWidget *context, vault::AppData &data);
    // The form was saved: the groups it made stay.
    static void keep(QWidget *context);

    void add(const QString &groupId) { _ids << groupId; }
    const QStringList &ids() const { return _ids; }
    void keepAll() { _ids.clear(); }
    // Removes the made groups that nothing uses; true when one went.
    bool dropUnused();

    ~MadeGroups() override;

private:
    MadeGroups(vault::AppData &data, QObject *parent);

    QPointer<vault::AppData> _data;
    QStringList _ids;
};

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
