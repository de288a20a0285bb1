#include "mobile/recordings/CheckPage.h"

#include "app/kit/AnyIcon.h"
#include "app/recordings/service/RecordingService.h"
#include "app/recordings/views/ExportDialog.h"
#include "app/recordings/views/ExportTexts.h"
#include "app/recordings/views/RecordingFormats.h"
#include "app/recordings/views/RecordingTexts.h"
#include "app/recordings/views/ReportCheckView.h"
#include "core_api/ShownText.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace mobile::recordings {

namespace {

using ::recordings::exportText;

constexpr char32_t kSealIcon = 0xef76;    // "verified"
constexpr char32_t kWarningIcon = 0xe002; // "warning"

void clear(QVBoxLayout *box)
{
    while (QLayoutItem *item = box->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
}

QWidget *valueRow(const QString &label, const QString &value, const QString &key)
{
    ValueRow::Options options;
    options.value = value;
    options.chevron = false;
    options.key = key;
    auto *row = new ValueRow(label, options);
    row->setObjectName(key);
    return row;
}

} // namespace

ReportCheckPage::ReportCheckPage(::recordings::RecordingService &service, QString language, QWidget *parent)
    : QWidget(parent), _service(&service), _language(std::move(language))
{
    setObjectName(QStringLiteral("report-check-page"));
    auto *chooseHolder = new QWidget;
    _chooseBox = new QVBoxLayout(chooseHolder);
    _chooseBox->setContentsMargins(0, 0, 0, 0);
    auto *resultHolder = new QWidget;
    _resultBox = new QVBoxLayout(resultHolder);
    _resultBox->setContentsMargins(0, 0, 0, 0);
    LargePage::Options options;
    options.back = ::recordings::recordingText(_language, "recordings");
    auto *page = new LargePage(exportText(_language, "check"), {chooseHolder, resultHolder}, options);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);
    refresh();
}

QCoro::Task<void> ReportCheckPage::choose()
{
    QPointer<ReportCheckPage> self(this);
    const auto &chooseZip = ::recordings::exportHooks().chooseZip;
    if (!chooseZip || _checking) co_return;
    const std::optional<QString> path = co_await chooseZip(this);
    if (!self || !path || !self->_service) co_return;
    self->_checking = true;
    self->refresh();
    QPointer<::recordings::RecordingService> service = self->_service;
    std::optional<wire::ReportCheck> answer;
    QString failure;
    try {
        answer = co_await service->verify(*path);
    } catch (const std::exception &e) {
        failure = core::shownError(e);
    }
    if (!self) co_return;
    // A file the core could not read at all shows its error in place of a result.
    self->_result = answer;
    self->_failure = failure;
    self->_checking = false;
    self->refresh();
    Q_EMIT self->checked();
}

void ReportCheckPage::refresh()
{
    clear(_chooseBox);
    QPointer<ReportCheckPage> self(this);
    ActionRow::Options options;
    options.centered = true;
    options.busy = _checking;
    options.key = QStringLiteral("check-choose");
    std::function<void()> onChoose;
    if (!_checking)
        onChoose = [self] {
            if (self) self->choose();
        };
    Section::Options chooseSection;
    chooseSection.footer = exportText(_language, "checkNote");
    _chooseBox->addWidget(
        new Section({new ActionRow(exportText(_language, "choose"), onChoose, options)}, chooseSection));

    clear(_resultBox);
    if (!_failure.isEmpty()) {
        auto *error = new TextBlock(exportText(_language, "checkFailed") + QLatin1Char(' ') + _failure, Ws::footnote,
                                    Ws::danger, 4);
        error->setContentsMargins(32, 0, 32, 0);
        error->setObjectName(QStringLiteral("check-error"));
        _resultBox->addWidget(error);
    }
    if (!_result) return;
    const wire::ReportCheck &check = *_result;
    const bool report = !::recordings::notAReport(check);
    std::vector<QWidget *> rows;
    auto *titleRow = new QWidget;
    auto *titleLine = new QHBoxLayout(titleRow);
    titleLine->setContentsMargins(16, 10, 16, 10);
    titleLine->setSpacing(10);
    const RoleColor &tone = check.intact ? Ws::success : Ws::danger;
    titleLine->addWidget(new kit::AnyIcon(kit::AnyIcon::Source(check.intact ? kSealIcon : kWarningIcon), 22,
                                          std::optional<QColor>(tone.resolve(this))),
                         0, Qt::AlignTop);
    auto *title = new TextBlock(::recordings::reportCheckTitle(_language, check), Ws::body, Ws::label, 3, 600);
    title->setObjectName(QStringLiteral("check-title"));
    titleLine->addWidget(title, 1);
    rows.push_back(titleRow);
    if (check.firstBadBlock) {
        auto *bad = new TextBlock(exportText(_language, "firstBad") + QString::number(*check.firstBadBlock + 1),
                                  Ws::body, Ws::label, 2);
        bad->setContentsMargins(16, 10, 16, 10);
        bad->setObjectName(QStringLiteral("check-first-bad"));
        rows.push_back(bad);
    }
    if (report) {
        // What the report states was written by whoever made it: shown without controls.
        rows.push_back(valueRow(exportText(_language, "server"),
                                check.server ? core::shownFromServer(QString::fromStdString(*check.server))
                                             : exportText(_language, "notNamed"),
                                QStringLiteral("check-server")));
        if (check.startedMs)
            rows.push_back(valueRow(exportText(_language, "recorded"),
                                    ::recordings::recordingDate(_language, *check.startedMs),
                                    QStringLiteral("check-recorded")));
        if (check.hiding)
            rows.push_back(valueRow(exportText(_language, "credentials"),
                                    *check.hiding ? exportText(_language, "hidingOn") +
                                            QString::number(check.hiddenCount.value_or(0)) +
                                            exportText(_language, "placesHidden")
                                                  : exportText(_language, "hidingOff"),
                                    QStringLiteral("check-credentials")));
        if (check.typedLines)
            rows.push_back(valueRow(exportText(_language, "typedLines"),
                                    exportText(_language, *check.typedLines ? "linesRecorded" : "linesNotRecorded"),
                                    QStringLiteral("check-typed")));
        rows.push_back(valueRow(exportText(_language, "blocks"), QString::number(check.blocksChecked),
                                QStringLiteral("check-blocks")));
        if (check.signedBy)
            rows.push_back(valueRow(exportText(_language, "signedBy"),
                                    check.signedHere ? exportText(_language, "thisDevice")
                                                     : core::shownFromServer(QString::fromStdString(*check.signedBy)),
                                    QStringLiteral("check-signer")));
        if (::recordings::signerUnknown(check)) {
            auto *unknown = new TextBlock(exportText(_language, "unknownSigner"), Ws::footnote, Ws::warning, 4);
            unknown->setContentsMargins(16, 10, 16, 10);
            unknown->setObjectName(QStringLiteral("check-unknown-signer"));
            rows.push_back(unknown);
        }
    }
    Section::Options resultSection;
    if (report) resultSection.footer = exportText(_language, "signatureText");
    auto *section = new Section(rows, resultSection);
    section->setObjectName(check.intact ? QStringLiteral("check-good") : QStringLiteral("check-bad"));
    _resultBox->addWidget(section);
}

} // namespace mobile::recordings
