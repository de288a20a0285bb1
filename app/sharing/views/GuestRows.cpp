#include "app/sharing/views/GuestRows.h"

#include "app/kit/ModelColumn.h"
#include "app/kit/RowsModel.h"
#include "app/sharing/service/ShareState.h"
#include "data/sharing/ShareHost.h"

#include <QLayout>

namespace sharing {

GuestRows::GuestRows(Make make, int spacing, QWidget *owner)
    : QObject(owner), _guests(new kit::RowsModel(this)),
      _column(new kit::ModelColumn(
          *_guests,
          [make = std::move(make)](const kit::RowsModel &rows, int at) {
              return make(rows.value<wire::ShareGuest>(at));
          },
          owner))
{
    _column->layout()->setSpacing(spacing);
    _column->hide();
}

QWidget *GuestRows::column() const { return _column; }

bool GuestRows::follow(const ShareHost &host)
{
    std::vector<kit::RowsModel::Row> rows;
    if (host.live())
        for (const auto &g : host.guests()) rows.push_back({QString::fromStdString(g.id), QVariant::fromValue(g)});
    _guests->setRows(std::move(rows));
    const QString now = shareShape(host);
    if (now == _shape) return false;
    _shape = now;
    return true;
}

} // namespace sharing
