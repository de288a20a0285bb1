#pragma once

// The desktop section of saved workgroups: the live workgroups of the open vaults as tiles or
// rows (the device's list choices), searched over their labels and their servers' titles;
// opened, renamed and moved to the trash. The list follows the vault data, the device settings
// and the open workgroups item by item.

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

namespace kit {
class DeskEditShortcut;
class DeskSections;
class DeskSearchField;
} // namespace kit
namespace vault {
class Workgroup;
}

namespace teams {

class WorkgroupService;

class WorkgroupsPage final : public QWidget {
    Q_OBJECT

public:
    explicit WorkgroupsPage(WorkgroupService &service, QWidget *parent = nullptr);
    ~WorkgroupsPage() override;

    void select(std::shared_ptr<vault::Workgroup> workgroup);
    void open(std::shared_ptr<vault::Workgroup> workgroup);
    QCoro::Task<void> rename(std::shared_ptr<vault::Workgroup> workgroup);
    QCoro::Task<void> remove(std::shared_ptr<vault::Workgroup> workgroup);
    const std::shared_ptr<vault::Workgroup> &selected() const { return _selected; }
    void setQuery(const QString &query);

private:
    void rebuild();
    void rebuildBar(bool any);
    QWidget *tileOf(const std::shared_ptr<vault::Workgroup> &workgroup);
    QWidget *rowOf(const std::shared_ptr<vault::Workgroup> &workgroup);
    void itemMenu(const std::shared_ptr<vault::Workgroup> &workgroup, QPoint global);

    QPointer<WorkgroupService> _service;
    QWidget *_bar = nullptr;
    QWidget *_listHolder = nullptr;
    kit::DeskSearchField *_search = nullptr;
    kit::DeskEditShortcut *_keys = nullptr;
    kit::DeskSections *_list = nullptr;
    std::optional<bool> _barFor;
    QString _query;
    std::shared_ptr<vault::Workgroup> _selected;
};

} // namespace teams
