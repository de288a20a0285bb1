#pragma once

// The report check: the pane beside the desktop recordings list (a note, "Choose file", then the
// result) and the view of one result: whether the report is intact, not a report at all, or
// changed (with the first block that does not fit), then what the report states. A signer this
// device does not know is said to be one, since the signature then proves only that the report is
// whole. A check the core could not run shows why and frees the button.

#include "core_api/wire/records/RecordingRecords.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;

namespace kit {
class ButtonFrame;
class KitLabel;
} // namespace kit

namespace recordings {

class RecordingService;

// Not a report: the core names it so, or its manifest does not read.
bool notAReport(const wire::ReportCheck &check);
// Whole, but signed by a key that is neither this device's nor one of the account's devices'.
bool signerUnknown(const wire::ReportCheck &check);
QString reportCheckTitle(const QString &language, const wire::ReportCheck &check);

class ReportCheckView final : public QWidget {
    Q_OBJECT

public:
    ReportCheckView(const wire::ReportCheck &check, QString language, QWidget *parent = nullptr);
};

class ReportCheckPane final : public QWidget {
    Q_OBJECT

public:
    ReportCheckPane(RecordingService &service, QString language, QWidget *parent = nullptr);

    bool checking() const { return _checking; }
    const std::optional<wire::ReportCheck> &result() const { return _result; }
    // Opens the file dialog, then checks the chosen zip.
    void choose();

private:
    QCoro::Task<void> run();
    void refresh();

    QPointer<RecordingService> _service;
    QString _language;
    bool _checking = false;
    std::optional<wire::ReportCheck> _result;
    QString _failure;
    kit::ButtonFrame *_choose = nullptr;
    QVBoxLayout *_resultBox = nullptr;
};

} // namespace recordings
