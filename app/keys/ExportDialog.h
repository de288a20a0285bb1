#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class QWidget;

namespace vault {
class AppData;
class Host;
} // namespace vault

namespace keys {

// The dialog that picks the server a key's public key goes to; none when cancelled. What is typed
// only filters: it is never taken as an address.
QCoro::Task<std::shared_ptr<vault::Host>> askExportHost(QWidget *context, const vault::AppData &data, QString language);

} // namespace keys
