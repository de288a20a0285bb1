#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

class QWidget;

namespace vault {
class AppData;
class Host;
} // namespace vault

namespace keys {

// The hosts the export dialog lists for a filter: those with an address whose title, a space and
// address contain the filter (case aside), sorted by their titles in lower case.
std::vector<std::shared_ptr<vault::Host>> exportTargets(const vault::AppData &data, const QString &filter,
                                                        const QString &language);

// The dialog that picks the server a key's public key goes to; none when cancelled. What is typed
// only filters: it is never taken as an address.
QCoro::Task<std::shared_ptr<vault::Host>> askExportHost(QWidget *context, const vault::AppData &data, QString language);

} // namespace keys
