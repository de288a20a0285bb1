#pragma once

// The desktop export dialog of one recording: the form (player page or report zip), whether the
// server's name goes in, a password with its strength or the choice of none, then the system's
// save dialog and the core's export. It shows "Report saved" or "The report could not be made."
// and keeps the choices either way; once saved, its Export button is gone.

#include "app/recordings/views/ExportChoices.h"

#include "core_api/wire/records/RecordingRecords.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QCheckBox;

namespace kit {
class ButtonFrame;
class Field;
class KitLabel;
class ToggleRow;
} // namespace kit

namespace recordings {

class PasswordMeter;
class RecordingService;

// The file dialogs the export and the check open; tests put their own answers here.
struct ExportHooks {
    // The path to save to, suggesting a name; none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *parent, QString suggested)> chooseSave;
    // A zip file to check; none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *parent)> chooseZip;
};
ExportHooks &exportHooks();

class ExportDialog final : public QWidget {
    Q_OBJECT

public:
    ExportDialog(RecordingService &service, wire::RecordingItem item, QString language,
                 ExportChoices::Strength strength = {}, QWidget *parent = nullptr);

    ExportChoices &choices() { return *_choices; }
    bool running() const { return _running; }
    // Export, or Enter in the password field: only when ready and none runs.
    void startExport();

private:
    void refresh();
    QCoro::Task<void> run();

    QPointer<RecordingService> _service;
    wire::RecordingItem _item;
    QString _language;
    ExportChoices *_choices;
    bool _running = false;
    bool _saved = false;
    QString _failure;

    kit::ButtonFrame *_player = nullptr;
    kit::ButtonFrame *_report = nullptr;
    kit::KitLabel *_formNote = nullptr;
    kit::Field *_password = nullptr;
    PasswordMeter *_meter = nullptr;
    kit::KitLabel *_passwordNote = nullptr;
    QCheckBox *_noPassword = nullptr;
    kit::KitLabel *_warning = nullptr;
    kit::ButtonFrame *_signature = nullptr;
    kit::KitLabel *_outcome = nullptr;

public:
    // The dialog's action buttons, placed by the card.
    kit::ButtonFrame *closeButton = nullptr;
    kit::ButtonFrame *exportButton = nullptr;
};

// Opens the export dialog for the recording; completes when it closes.
QCoro::Task<void> showRecordingExport(QWidget *context, RecordingService &service, wire::RecordingItem item,
                                      QString language);
// The note on what the signature guarantees.
QCoro::Task<void> showSignatureNote(QWidget *context, QString language);

} // namespace recordings
