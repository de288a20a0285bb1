#pragma once

#include "core_api/wire/records/CommonRecords.h"
#include "data/files/AccountNames.h"
#include "data/files/PermissionEdit.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace mobile {
class FieldRow;
class SheetHold;
class TextBlock;
} // namespace mobile

namespace mobile::files {

// Loads the server's account names, shows the permissions sheet for the items and answers whether
// the change was applied (false when cancelled, dismissed, or the calling screen went away while
// the names were loading). The caller relists its folder on true.
QCoro::Task<bool> openPermissionsSheet(QWidget *context, std::optional<uint64_t> connectionId,
                                       std::vector<wire::FileItem> items, QString language,
                                       ::files::PermissionCore core = ::files::PermissionCore::real());

// The sheet's page: the mode as a number and as boxes kept in step both ways, owner and group by
// name or number, Apply and Cancel. While the change is sent it cannot be closed from outside.
class PermissionsSheet final : public QWidget {
    Q_OBJECT

public:
    using Close = std::function<void(bool applied)>;

    PermissionsSheet(std::optional<uint64_t> connectionId, std::vector<wire::FileItem> items,
                     ::files::AccountNames names, QString language, ::files::PermissionCore core, Close close,
                     QWidget *parent = nullptr);

    const ::files::PermissionEdit &edit() const { return _edit; }
    bool busy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }
    QCoro::Task<void> apply();
    void cancel();

private:
    void toggle(::files::PermWho who, ::files::PermWhat what);
    void numberTyped(const QString &text);
    void redraw();
    QWidget *makeBar();

    std::optional<uint64_t> _connectionId;
    std::vector<wire::FileItem> _items;
    ::files::AccountNames _names;
    QString _language;
    ::files::PermissionCore _core;
    Close _close;
    ::files::PermissionEdit _edit;
    QString _owner, _group, _ownerAtStart, _groupAtStart;
    std::optional<QString> _error;
    bool _busy = false;
    QWidget *_bar = nullptr;
    FieldRow *_number = nullptr;
    TextBlock *_numberFooter = nullptr;
    std::vector<QWidget *> _boxes;
    TextBlock *_errorText = nullptr;
    QWidget *_spinner = nullptr;
    SheetHold *_hold = nullptr;
};

} // namespace mobile::files
