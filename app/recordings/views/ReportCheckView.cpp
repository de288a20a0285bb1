#include "app/recordings/views/ReportCheckView.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/KitText.h"
#include "app/kit/T.h"
#include "app/recordings/service/RecordingService.h"
#include "app/recordings/views/ExportDialog.h"
#include "app/recordings/views/ExportTexts.h"
#include "app/recordings/views/RecordingFormats.h"
#include "core_api/ShownText.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace recordings {

namespace {

using kit::T;

constexpr char32_t kSealIcon = 0xef76;   // "verified"
constexpr char32_t kErrorIcon = 0xe000;  // "error"
constexpr char32_t kFolderIcon = 0xe2c7; // "folder_open"

kit::KitLabel *valueText(const QString &text, const QString &key = {})
{
    auto *label = new kit::KitLabel(text, T::font(13), &T::text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (!key.isEmpty()) label->setObjectName(key);
    return label;
}

QString stamp(const QString &language, int64_t ms) { return recordingDate(language, ms); }

} // namespace

bool notAReport(const wire::ReportCheck &check)
{
    return std::any_of(check.problems.begin(), check.problems.end(),
                       [](const std::string &p) { return p == "not_a_report" || p == "bad_manifest"; });
}

bool signerUnknown(const wire::ReportCheck &check)
{
    return std::find(check.problems.begin(), check.problems.end(), "unknown_signer") != check.problems.end();
}

QString reportCheckTitle(const QString &language, const wire::ReportCheck &check)
{
    if (notAReport(check)) return exportText(language, "notReport");
    return exportText(language, check.intact ? "intact" : "changed");
}

ReportCheckView::ReportCheckView(const wire::ReportCheck &check, QString language, QWidget *parent) : QWidget(parent)
{
    setObjectName(check.intact ? QStringLiteral("check-good") : QStringLiteral("check-bad"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const kit::ColourRole tone = check.intact ? kit::ColourRole(&T::good) : kit::ColourRole(&T::danger);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    auto *icon = new kit::AnyIcon(kit::AnyIcon::Source(check.intact ? kSealIcon : kErrorIcon), 18, tone);
    titleLine->addWidget(icon, 0, Qt::AlignTop);
    auto *title = new kit::KitLabel(reportCheckTitle(language, check), T::font(14, 600), tone);
    title->setWordWrap(true);
    title->setObjectName(QStringLiteral("check-title"));
    titleLine->addWidget(title, 1);
    column->addLayout(titleLine);

    if (check.firstBadBlock)
        column->addWidget(valueText(exportText(language, "firstBad") + QString::number(*check.firstBadBlock + 1),
                                    QStringLiteral("check-first-bad")));
    if (notAReport(check)) return;

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    grid->setColumnMinimumWidth(0, 150);
    grid->setColumnStretch(1, 1);
    int row = 0;
    const auto add = [&](const char *label, const QString &value, const QString &key) {
        auto *name = new kit::KitLabel(exportText(language, label), T::font(12.5), &T::textMuted);
        name->setFixedWidth(150);
        grid->addWidget(name, row, 0, Qt::AlignTop);
        grid->addWidget(valueText(value, key), row, 1);
        ++row;
    };
    // The server's name was written by whoever made the report: shown without controls.
    add("server",
        check.server ? core::shownFromServer(QString::fromStdString(*check.server)) : exportText(language, "notNamed"),
        QStringLiteral("check-server"));
    if (check.startedMs)
        add("recorded",
            stamp(language, *check.startedMs) + QStringLiteral(" - ") +
                stamp(language, check.endedMs.value_or(*check.startedMs)),
            QStringLiteral("check-recorded"));
    if (check.hiding)
        add("credentials",
            *check.hiding ? exportText(language, "hidingOn") + QString::number(check.hiddenCount.value_or(0)) +
                    exportText(language, "placesHidden")
                          : exportText(language, "hidingOff"),
            QStringLiteral("check-credentials"));
    if (check.typedLines)
        add("typedLines", exportText(language, *check.typedLines ? "linesRecorded" : "linesNotRecorded"),
            QStringLiteral("check-typed"));
    add("blocks", QString::number(check.blocksChecked), QStringLiteral("check-blocks"));
    if (check.signedBy) {
        const QString signer = core::shownFromServer(QString::fromStdString(*check.signedBy));
        add("signedBy",
            check.signedHere ? exportText(language, "thisDevice") + QStringLiteral(" (") + signer + QLatin1Char(')')
                             : signer,
            QStringLiteral("check-signer"));
    }
    column->addLayout(grid);
    if (signerUnknown(check)) {
        auto *unknown = new kit::KitLabel(exportText(language, "unknownSigner"), T::font(12.5), &T::warning);
        unknown->setWordWrap(true);
        unknown->setObjectName(QStringLiteral("check-unknown-signer"));
        column->addWidget(unknown);
    }
    if (check.notKept.value_or(0) > 0) {
        auto *lost = new kit::KitLabel(exportText(language, "notKept"), T::font(12.5), &T::warning);
        lost->setWordWrap(true);
        lost->setObjectName(QStringLiteral("check-not-kept"));
        column->addWidget(lost);
    }
    auto *footer = new kit::KitLabel(exportText(language, "signatureText"), T::font(12), &T::textMuted);
    footer->setWordWrap(true);
    column->addWidget(footer);
}

ReportCheckPane::ReportCheckPane(RecordingService &service, QString language, QWidget *parent)
    : QWidget(parent), _service(&service), _language(std::move(language))
{
    setObjectName(QStringLiteral("recordings-check-pane"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto *noteText = new kit::KitLabel(exportText(_language, "checkNote"), T::font(12.5), &T::textMuted);
    noteText->setWordWrap(true);
    column->addWidget(noteText);
    kit::FlatButton::Options options;
    options.icon = kit::AnyIcon::Source(kFolderIcon);
    options.tone = kit::ButtonTone::secondary;
    _choose = new kit::FlatButton(
        exportText(_language, "choose"), [this] { choose(); }, options);
    _choose->setObjectName(QStringLiteral("check-choose"));
    auto *line = new QHBoxLayout;
    line->addWidget(_choose);
    line->addStretch(1);
    column->addLayout(line);
    _resultBox = new QVBoxLayout;
    _resultBox->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_resultBox);
    column->addStretch(1);
}

void ReportCheckPane::choose()
{
    if (_checking) return;
    run();
}

QCoro::Task<void> ReportCheckPane::run()
{
    QPointer<ReportCheckPane> self(this);
    const auto pick = exportHooks().chooseZip;
    const std::optional<QString> path = co_await pick(this);
    if (!self || !path || !_service) co_return;
    _checking = true;
    _choose->setOnPressed(nullptr);
    _choose->setBusy(true);
    QPointer<RecordingService> service = _service;
    const QString file = *path;
    std::optional<wire::ReportCheck> check;
    QString failure;
    try {
        check = co_await service->verify(file);
    } catch (const std::exception &e) {
        failure = core::shownError(e);
        qDebug() << "Report not checked:" << e.what();
    }
    if (!self) co_return;
    _checking = false;
    _choose->setBusy(false);
    _choose->setOnPressed([this] { choose(); });
    if (check) {
        _result = std::move(check);
        _failure.clear();
    } else {
        _failure = failure;
    }
    refresh();
}

void ReportCheckPane::refresh()
{
    while (QLayoutItem *item = _resultBox->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (!_failure.isEmpty()) {
        auto *error = new kit::KitLabel(exportText(_language, "checkFailed") + QLatin1Char(' ') + _failure,
                                        T::font(12.5), &T::danger);
        error->setWordWrap(true);
        error->setObjectName(QStringLiteral("check-error"));
        _resultBox->addWidget(error);
    }
    if (_result) _resultBox->addWidget(new ReportCheckView(*_result, _language));
}

} // namespace recordings
