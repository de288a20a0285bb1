#include "app/recordings/views/ExportDialog.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/recordings/service/RecordingService.h"
#include "app/recordings/views/ExportTexts.h"
#include "app/recordings/views/PasswordMeter.h"

#include <QCheckBox>
#include <QDebug>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace recordings {

namespace {

using kit::T;

constexpr int kWidth = 460;

QCoro::Task<std::optional<QString>> systemSave(QWidget *parent, QString suggested)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = QFileDialog::getSaveFileName(parent, QString(), folder + QLatin1Char('/') + suggested);
    if (path.isEmpty()) co_return std::nullopt;
    co_return path;
}

QCoro::Task<std::optional<QString>> systemZip(QWidget *parent)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = QFileDialog::getOpenFileName(parent, QString(), folder, QStringLiteral("zip (*.zip)"));
    if (path.isEmpty()) co_return std::nullopt;
    co_return path;
}

kit::KitLabel *note(const QString &text, kit::ColourRole colour, const QString &key = {})
{
    auto *label = new kit::KitLabel(text, T::font(12.5), std::move(colour));
    label->setWordWrap(true);
    label->setLineHeight(1.4);
    if (!key.isEmpty()) label->setObjectName(key);
    return label;
}

kit::ButtonFrame *segment(const QString &label, const QString &key, std::function<void()> action)
{
    auto *b = new kit::ButtonFrame(kit::ButtonTone::secondary, std::move(action), 30);
    b->setLabel(label, std::nullopt, 12.5);
    b->setExpand(true);
    b->setObjectName(key);
    return b;
}

} // namespace

ExportHooks &exportHooks()
{
    static ExportHooks hooks{systemSave, systemZip};
    return hooks;
}

ExportDialog::ExportDialog(RecordingService &service, wire::RecordingItem item, QString language,
                           ExportChoices::Strength strength, QWidget *parent)
    : QWidget(parent), _service(&service), _item(std::move(item)), _language(std::move(language)),
      _choices(new ExportChoices(std::move(strength), this))
{
    setObjectName(QStringLiteral("recording-export-dialog"));
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *formats = new QWidget;
    formats->setObjectName(QStringLiteral("export-format"));
    auto *formatLine = new QHBoxLayout(formats);
    formatLine->setContentsMargins(0, 0, 0, 0);
    formatLine->setSpacing(4);
    _player = segment(exportText(_language, "player"), QStringLiteral("export-format-player"),
                      [this] { _choices->setFormat(ExportFormat::player); });
    _report = segment(exportText(_language, "report"), QStringLiteral("export-format-report"),
                      [this] { _choices->setFormat(ExportFormat::report); });
    formatLine->addWidget(_player, 1);
    formatLine->addWidget(_report, 1);
    column->addWidget(formats);
    _formNote = note({}, &T::textMuted, QStringLiteral("export-format-note"));
    column->addWidget(_formNote);

    column->addWidget(new kit::ToggleRow(
        exportText(_language, "showServer"), exportText(_language, "showServerNote"), false,
        [this](bool on) { _choices->setShowServer(on); }, QStringLiteral("export-server")));

    kit::Field::Options field;
    field.label = exportText(_language, "password");
    field.secret = true;
    field.autofocus = true;
    _password = new kit::Field(field);
    _password->setObjectName(QStringLiteral("export-password"));
    connect(_password, &kit::Field::changed, this, [this](const QString &text) { _choices->setPassword(text); });
    connect(_password, &kit::Field::submitted, this, [this](const QString &) { startExport(); });
    column->addWidget(_password);
    _meter = new PasswordMeter(_language);
    _meter->setObjectName(QStringLiteral("export-password-strength"));
    column->addWidget(_meter);
    _passwordNote = note({}, &T::textMuted, QStringLiteral("export-password-note"));
    column->addWidget(_passwordNote);

    _noPassword = new QCheckBox(exportText(_language, "noPassword"));
    _noPassword->setObjectName(QStringLiteral("export-no-password"));
    _noPassword->setFont(T::font(13));
    connect(_noPassword, &QCheckBox::toggled, this, [this](bool on) {
        _choices->setNoPassword(on);
        if (!on) {
            _password->setText(QString());
            _password->editor()->setFocus();
        }
    });
    column->addWidget(_noPassword);
    _warning = note(exportText(_language, "noPasswordWarning"), &T::warning,
                    QStringLiteral("export-no-password-warning"));
    column->addWidget(_warning);

    _signature = new kit::FlatButton(
        exportText(_language, "signature"), [this] { showSignatureNote(this, _language); },
        kit::FlatButton::tinted(&T::amber));
    _signature->setObjectName(QStringLiteral("export-signature"));
    auto *signatureLine = new QHBoxLayout;
    signatureLine->addWidget(_signature);
    signatureLine->addStretch(1);
    column->addLayout(signatureLine);

    _outcome = note({}, &T::good, QStringLiteral("export-done"));
    column->addWidget(_outcome);

    closeButton = new kit::FlatButton(exportText(_language, "close"), [this] { kit::closeDialogWith(this, false); });
    closeButton->setObjectName(QStringLiteral("export-close"));
    exportButton = new kit::PrimaryButton(exportText(_language, "export"), [this] { startExport(); });
    exportButton->setObjectName(QStringLiteral("export-go"));

    connect(_choices, &ExportChoices::changed, this, &ExportDialog::refresh);
    refresh();
}

void ExportDialog::refresh()
{
    const bool report = _choices->format() == ExportFormat::report;
    _player->setTone(report ? kit::ButtonTone::secondary : kit::ButtonTone::primary);
    _report->setTone(report ? kit::ButtonTone::primary : kit::ButtonTone::secondary);
    _formNote->setText(exportText(_language, report ? "reportNote" : "playerNote"));
    const bool withPassword = !_choices->noPassword();
    _password->setVisible(withPassword);
    _meter->setVisible(withPassword && !_choices->password().isEmpty());
    _meter->show(_choices->password(), _choices->strength());
    _passwordNote->setVisible(withPassword);
    _passwordNote->setText(report ? exportText(_language, "passwordNote") + QLatin1Char(' ') +
                                   exportText(_language, "passwordReportNote")
                                  : exportText(_language, "passwordNote"));
    if (_noPassword->isChecked() != _choices->noPassword()) _noPassword->setChecked(_choices->noPassword());
    _warning->setVisible(!withPassword);
    _signature->setVisible(report);
    _outcome->setVisible(_saved || !_failure.isEmpty());
    if (!_failure.isEmpty()) {
        _outcome->setText(_failure);
        _outcome->setColour(&T::danger);
    } else if (_saved) {
        _outcome->setText(exportText(_language, "done"));
        _outcome->setColour(&T::good);
    }
    exportButton->setVisible(!_saved);
    exportButton->setOnPressed(_running || !_choices->ready() ? kit::ButtonFrame::Action()
                                                              : kit::ButtonFrame::Action([this] { startExport(); }));
    // The card around it lays it out again (a shown warning takes its wrapped height); resizing
    // itself here made it taller than its place and ran it into the card's buttons.
    updateGeometry();
}

void ExportDialog::startExport()
{
    if (_running || !_choices->ready()) return;
    run();
}

QCoro::Task<void> ExportDialog::run()
{
    QPointer<ExportDialog> self(this);
    const QString labels = exportPageLabels(_language);
    _running = true;
    _failure.clear();
    refresh();
    const QString suggested = exportFileName(_item, _choices->format(), _choices->handedPassword().has_value());
    const auto choose = exportHooks().chooseSave;
    const std::optional<QString> path = co_await choose(this, suggested);
    if (!self) co_return;
    if (!path || !_service) {
        _running = false;
        refresh();
        co_return;
    }
    ExportJob job;
    job.id = QString::fromStdString(_item.id);
    job.path = *path;
    job.format = _choices->format();
    job.labels = labels;
    job.language = _language;
    job.password = _choices->handedPassword();
    job.showServer = _choices->showServer();
    job.reportName = reportFileName(_item);
    QPointer<RecordingService> service = _service;
    bool ok = true;
    try {
        co_await service->exportRecording(job);
    } catch (const std::exception &e) {
        qDebug() << "Recording not exported:" << e.what();
        ok = false;
    }
    job.password.reset();
    if (!self) co_return; // closed meanwhile: the outcome is shown nowhere
    _running = false;
    if (ok) _saved = true;
    else _failure = exportText(_language, "failed");
    refresh();
}

QCoro::Task<void> showRecordingExport(QWidget *context, RecordingService &service, wire::RecordingItem item,
                                      QString language)
{
    auto *dialog = new ExportDialog(service, std::move(item), language);
    auto *card = new kit::DialogCard(exportText(language, "title"), dialog,
                                     {dialog->closeButton, dialog->exportButton});
    kit::ModalOptions options;
    co_await kit::openDialog(context, card, options);
}

QCoro::Task<void> showSignatureNote(QWidget *context, QString language)
{
    auto *close = new kit::FlatButton(exportText(language, "close"), nullptr);
    close->setObjectName(QStringLiteral("export-signature-close"));
    close->setOnPressed([close] { kit::closeDialogWith(close, true); });
    auto *card = new kit::DialogCard(exportText(language, "signature"),
                                     kit::dialogMessage(exportText(language, "signatureText"), 420), {close});
    card->setObjectName(QStringLiteral("export-signature-note"));
    kit::ModalOptions options;
    co_await kit::openDialog(context, card, options);
}

} // namespace recordings
