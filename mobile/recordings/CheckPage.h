#pragma once

// The phone report check: choose a zip exported from the app, the core checks it on this device,
// and the result shows as a section: whether it is whole, the first block that does not fit, and
// what the report states (server, start, hiding, typed lines, blocks, the device that signed).

#include "core_api/wire/records/RecordingRecords.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;

namespace recordings {
class RecordingService;
}

namespace mobile::recordings {

class ReportCheckPage final : public QWidget {
    Q_OBJECT

public:
    ReportCheckPage(::recordings::RecordingService &service, QString language, QWidget *parent = nullptr);

    const std::optional<wire::ReportCheck> &result() const { return _result; }
    bool checking() const { return _checking; }
    QCoro::Task<void> choose();

Q_SIGNALS:
    void checked();

private:
    void refresh();

    QPointer<::recordings::RecordingService> _service;
    QString _language;
    std::optional<wire::ReportCheck> _result;
    QString _failure;
    bool _checking = false;
    QVBoxLayout *_chooseBox = nullptr;
    QVBoxLayout *_resultBox = nullptr;
};

} // namespace mobile::recordings
