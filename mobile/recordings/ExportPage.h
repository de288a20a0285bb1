#pragma once

// The phone export of one recording: the same choices as the desktop dialog (the form, the
// server's name, a password with its strength or none), then the file is written into a new
// owner-only folder of the app's temporary folder and handed on; the folder goes afterwards,
// whatever happened. There is no share sheet here, so handing on is a save dialog (the export
// hooks' chooser) that copies the file where the user says. A failure shows as a toast.

#include "app/recordings/views/ExportChoices.h"
#include "core_api/wire/records/RecordingRecords.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace recordings {
class PasswordMeter;
class RecordingService;
} // namespace recordings

namespace mobile {
class ActionRow;
class FieldRow;
class HapticSwitch;
class TextBlock;
} // namespace mobile

namespace mobile::recordings {

class RecordingExportPage final : public QWidget {
    Q_OBJECT

public:
    RecordingExportPage(::recordings::RecordingService &service, wire::RecordingItem item, QString language,
                        ::recordings::ExportChoices::Strength strength = {}, QWidget *parent = nullptr);

    ::recordings::ExportChoices &choices() { return *_choices; }
    bool running() const { return _running; }
    void startExport();
    // The folder of the last export, for tests: gone once it ended.
    const QString &lastFolder() const { return _lastFolder; }

Q_SIGNALS:
    void exportEnded();

private:
    void refresh();
    QCoro::Task<void> run();

    QPointer<::recordings::RecordingService> _service;
    wire::RecordingItem _item;
    QString _language;
    ::recordings::ExportChoices *_choices;
    bool _running = false;
    QString _lastFolder;
    QWidget *_player = nullptr;
    QWidget *_report = nullptr;
    TextBlock *_formNote = nullptr;
    QWidget *_passwordRow = nullptr;
    FieldRow *_password = nullptr;
    ::recordings::PasswordMeter *_meter = nullptr;
    TextBlock *_passwordNote = nullptr;
    HapticSwitch *_noPassword = nullptr;
    TextBlock *_warning = nullptr;
    QWidget *_actions = nullptr;
    QWidget *_signature = nullptr;
};

} // namespace mobile::recordings
