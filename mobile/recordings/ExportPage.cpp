#include "mobile/recordings/ExportPage.h"

#include "app/recordings/service/RecordingService.h"
#include "app/recordings/views/ExportDialog.h"
#include "app/recordings/views/ExportTexts.h"
#include "app/recordings/views/PasswordMeter.h"
#include "app/recordings/views/RecordingTexts.h"
#include "data/AppFolders.h"
#include "data/PrivateFiles.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhonePress.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"
#include "mobile/recordings/PhoneTexts.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <filesystem>

namespace mobile::recordings {

namespace {

using ::recordings::ExportFormat;
using ::recordings::exportText;

// One segment of the form's control: the label centred, filled with the cell colour when chosen.
class Segment final : public PhonePress {
public:
    Segment(const QString &label, const QString &key, std::function<void()> onPressed) : PhonePress(key)
    {
        setText(label);
        setHighlight(false);
        setMinimumHeight(32);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(this, &QAbstractButton::clicked, this, [onPressed] {
            Haptic::select();
            onPressed();
        });
    }
    void setChosen(bool chosen)
    {
        setChecked(chosen);
        _chosen = chosen;
        update();
    }
    bool chosen() const { return _chosen; }

protected:
    void paintContent(QPainter &p) override
    {
        p.setRenderHint(QPainter::Antialiasing);
        if (_chosen) {
            p.setPen(Qt::NoPen);
            p.setBrush(Ws::raised.resolve(this));
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 7, 7);
        }
        p.setFont(Ws::subhead.font(_chosen ? 600 : 500));
        p.setPen(Ws::label.resolve(this));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool _chosen = false;
};

// The control's track: the fill colour, corners of 9, behind its two segments.
class SegmentTrack final : public QWidget {
public:
    SegmentTrack() { setObjectName(QStringLiteral("export-format")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Ws::fill.resolve(this));
        const QMargins m = contentsMargins();
        p.drawRoundedRect(QRectF(rect().marginsRemoved(m)), 9, 9);
    }
};

// A note under a group, inset as a section's footer is.
TextBlock *footnote(const QString &text, const RoleColor &colour, const QString &key, std::vector<QWidget *> &into)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(32, 0, 32, 6);
    auto *block = new TextBlock(text, Ws::footnote, colour, 6);
    block->setObjectName(key);
    column->addWidget(block);
    into.push_back(holder);
    return block;
}

} // namespace

RecordingExportPage::RecordingExportPage(::recordings::RecordingService &service, wire::RecordingItem item,
                                         QString language, ::recordings::ExportChoices::Strength strength,
                                         QWidget *parent)
    : QWidget(parent), _service(&service), _item(std::move(item)), _language(std::move(language)),
      _choices(new ::recordings::ExportChoices(std::move(strength), this))
{
    setObjectName(QStringLiteral("recording-export-page"));
    std::vector<QWidget *> sections;

    auto *segments = new SegmentTrack;
    segments->setContentsMargins(16, 8, 16, 8);
    auto *segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(2, 2, 2, 2);
    segmentRow->setSpacing(0);
    _player = new Segment(exportText(_language, "player"), QStringLiteral("export-format-player"),
                          [this] { _choices->setFormat(ExportFormat::player); });
    _report = new Segment(exportText(_language, "report"), QStringLiteral("export-format-report"),
                          [this] { _choices->setFormat(ExportFormat::report); });
    segmentRow->addWidget(_player);
    segmentRow->addWidget(_report);
    sections.push_back(segments);

    ValueRow::Options server;
    server.subtitle = exportText(_language, "showServerNote");
    server.chevron = false;
    server.trailing = new HapticSwitch(
        false, [this](bool on) { _choices->setShowServer(on); }, std::nullopt, QStringLiteral("export-server"));
    sections.push_back(new Section({new ValueRow(exportText(_language, "showServer"), server)}, {}));
    _formNote = footnote(QString(), Ws::secondary, QStringLiteral("export-form-note"), sections);

    FieldRow::Options field;
    field.secret = true;
    field.autofocus = true;
    field.key = QStringLiteral("export-password");
    _password = new FieldRow(
        exportText(_language, "password"), QString(), [this](const QString &text) { _choices->setPassword(text); },
        field);
    _meter = new ::recordings::PasswordMeter(_language);
    _meter->setObjectName(QStringLiteral("export-password-strength"));
    _meter->setContentsMargins(16, 0, 16, 0);
    auto *passwordBox = new QWidget;
    auto *passwordColumn = new QVBoxLayout(passwordBox);
    passwordColumn->setContentsMargins(0, 0, 0, 6);
    passwordColumn->setSpacing(4);
    passwordColumn->addWidget(_password);
    auto *meterRow = new QHBoxLayout;
    meterRow->setContentsMargins(16, 0, 16, 0);
    meterRow->addWidget(_meter);
    passwordColumn->addLayout(meterRow);
    _passwordRow = passwordBox;
    ValueRow::Options none;
    none.chevron = false;
    _noPassword = new HapticSwitch(
        false, [this](bool on) { _choices->setNoPassword(on); }, std::nullopt, QStringLiteral("export-no-password"));
    none.trailing = _noPassword;
    sections.push_back(new Section({_passwordRow, new ValueRow(exportText(_language, "noPassword"), none)}, {}));
    _passwordNote = footnote(QString(), Ws::secondary, QStringLiteral("export-password-note"), sections);
    _warning = footnote(exportText(_language, "noPasswordWarning"), Ws::danger,
                        QStringLiteral("export-no-password-warning"), sections);

    _actions = new QWidget;
    auto *actionColumn = new QVBoxLayout(_actions);
    actionColumn->setContentsMargins(0, 0, 0, 0);
    sections.push_back(_actions);

    LargePage::Options options;
    options.back = ::recordings::recordingText(_language, "recordings");
    auto *page = new LargePage(phoneText(_language, "exportTitle"), sections, options);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);
    connect(_choices, &::recordings::ExportChoices::changed, this, &RecordingExportPage::refresh);
    refresh();
}

void RecordingExportPage::refresh()
{
    const bool report = _choices->format() == ExportFormat::report;
    static_cast<Segment *>(_player)->setChosen(!report);
    static_cast<Segment *>(_report)->setChosen(report);
    _formNote->setText(exportText(_language, report ? "reportNote" : "playerNote"));
    const bool none = _choices->noPassword();
    _passwordRow->setVisible(!none);
    if (none && !_password->field()->text().isEmpty()) _password->setValue(QString());
    _meter->setVisible(!none && !_choices->password().isEmpty());
    _meter->show(_choices->password(), _choices->strength());
    _passwordNote->parentWidget()->setVisible(!none);
    _passwordNote->setText(report ? exportText(_language, "passwordNote") + QLatin1Char(' ') +
                                   exportText(_language, "passwordReportNote")
                                  : exportText(_language, "passwordNote"));
    _noPassword->setValue(none);
    _warning->parentWidget()->setVisible(none);

    // The action rows: Export with its spinner while it runs, and the signature note for a report.
    auto *column = static_cast<QVBoxLayout *>(_actions->layout());
    while (QLayoutItem *item = column->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    QPointer<RecordingExportPage> self(this);
    ActionRow::Options go;
    go.centered = true;
    go.busy = _running;
    go.key = QStringLiteral("export-go");
    std::function<void()> start;
    if (!_running && _choices->ready())
        start = [self] {
            if (self) self->startExport();
        };
    std::vector<QWidget *> rows{new ActionRow(phoneText(_language, "exportGo"), start, go)};
    if (report) {
        ActionRow::Options note;
        note.centered = true;
        note.key = QStringLiteral("export-signature");
        rows.push_back(new ActionRow(
            exportText(_language, "signature"),
            [self] {
                if (!self) return;
                auto *alert = new AlertBox(exportText(self->_language, "signature"),
                                           exportText(self->_language, "signatureText"),
                                           {AlertAction::closingWith(exportText(self->_language, "close"), QVariant(),
                                                                     QStringLiteral("export-signature-close"), true)});
                alert->setObjectName(QStringLiteral("export-signature-note"));
                PhoneDialogs::openAlert(self, alert, true);
            },
            note));
    }
    column->addWidget(new Section(rows, {}));
}

void RecordingExportPage::startExport()
{
    if (_running || !_choices->ready()) return;
    run();
}

QCoro::Task<void> RecordingExportPage::run()
{
    QPointer<RecordingExportPage> self(this);
    QPointer<::recordings::RecordingService> service = _service;
    const QString language = _language;
    const wire::RecordingItem item = _item;
    ::recordings::ExportJob job;
    job.id = QString::fromStdString(item.id);
    job.format = _choices->format();
    job.labels = ::recordings::exportPageLabels(language);
    job.language = language;
    job.password = _choices->handedPassword();
    job.showServer = _choices->showServer();
    job.reportName = ::recordings::reportFileName(item);
    const QString name = ::recordings::exportFileName(item, job.format, job.password.has_value());
    _running = true;
    refresh();
    QString folder;
    bool failed = false;
    try {
        folder = co_await appdata::PrivateFiles::temp(appdata::AppFolders::temporary());
        if (self) self->_lastFolder = folder;
        job.path = QDir(folder).filePath(name);
        if (!service) throw std::runtime_error("the vault was closed");
        co_await service->exportRecording(job);
        appdata::PrivateFiles::tighten(job.path);
        // Handing the file on: without a share sheet, the user says where it goes.
        const auto &choose = ::recordings::exportHooks().chooseSave;
        std::optional<QString> to;
        if (choose) to = co_await choose(self.data(), name);
        if (to) {
            // Whole or not at all: copied beside the target, then put in its place.
            const QString part = *to + QStringLiteral(".part");
            QFile::remove(part);
            std::error_code error;
            if (!QFile::copy(job.path, part)) throw std::runtime_error("the file could not be saved there");
            std::filesystem::rename(part.toStdString(), to->toStdString(), error);
            if (error) {
                QFile::remove(part);
                throw std::runtime_error("the file could not be saved there");
            }
        }
    } catch (const std::exception &e) {
        qDebug() << "Recording not exported:" << e.what();
        failed = true;
    }
    job.password.reset();
    if (!folder.isEmpty()) QDir(folder).removeRecursively();
    if (!self) co_return;
    if (failed) PhoneToast::show(self, ToastRequest{exportText(language, "failed")});
    self->_running = false;
    self->refresh();
    Q_EMIT self->exportEnded();
}

} // namespace mobile::recordings
