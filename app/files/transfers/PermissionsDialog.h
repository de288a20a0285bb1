#pragma once

// The desktop dialog that changes the permission bits, owner and group of one or more remote
// items: nine boxes (three-state only where the items differ), the octal field with the symbolic
// form, owner and group fields, and Apply, which sends the change item by item.

#include "core_api/wire/records/CommonRecords.h"
#include "data/files/AccountNames.h"
#include "data/files/PermissionEdit.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <array>
#include <optional>
#include <vector>

class QCheckBox;

namespace kit {
class ButtonFrame;
class ElidedText;
class Field;
class KitLabel;
} // namespace kit

namespace transfers {

class PermissionsDialog final : public QWidget {
    Q_OBJECT

public:
    PermissionsDialog(std::vector<wire::FileItem> items, std::optional<uint64_t> connectionId,
                      files::AccountNames names, const QString &language,
                      files::PermissionCore core = files::PermissionCore::real(), QWidget *parent = nullptr);

    const files::PermissionEdit &edit() const { return _edit; }
    QString title() const { return _title; }
    QString error() const { return _error; }
    bool busy() const { return _busy; }
    QCheckBox *box(files::PermWho who, files::PermWhat what) const { return _boxes[size_t(3 * int(who) + int(what))]; }
    kit::ButtonFrame *applyButton() const { return _apply; }
    kit::ButtonFrame *cancelButton() const { return _cancel; }

    // Sends the change; closes the dialog with true once every item took it.
    QCoro::Task<void> apply();

Q_SIGNALS:
    // After a complete apply (the dialog closes with true) and on Cancel (false).
    void finished(bool applied);

private:
    void toggled(files::PermWho who, files::PermWhat what);
    void octalTyped(const QString &text);
    void refresh();

    std::vector<wire::FileItem> _items;
    std::optional<uint64_t> _connectionId;
    files::AccountNames _names;
    QString _language;
    files::PermissionCore _core;
    files::PermissionEdit _edit;
    QString _title;
    QString _ownerAtStart, _groupAtStart;
    QString _error;
    bool _busy = false;
    bool _settingOctal = false;
    std::array<QCheckBox *, 9> _boxes{};
    kit::Field *_octal;
    kit::KitLabel *_symbolic;
    kit::Field *_owner;
    kit::Field *_group;
    kit::KitLabel *_errorText;
    kit::ButtonFrame *_apply;
    kit::ButtonFrame *_cancel;
};

// Opens the dialog over the context's window; true when the change was applied to every item,
// false when cancelled or dismissed.
QCoro::Task<bool> showPermissionsDialog(QWidget *context, std::vector<wire::FileItem> items,
                                        std::optional<uint64_t> connectionId, files::AccountNames names,
                                        QString language, files::PermissionCore core = files::PermissionCore::real());

} // namespace transfers
