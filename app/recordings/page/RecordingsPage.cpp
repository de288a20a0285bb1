#include "app/recordings/page/RecordingsPage.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Inspector.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/ModelColumn.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/recordings/page/SettingsPane.h"
#include "app/recordings/player/PlayerScreen.h"
#include "app/recordings/service/RecordingPlayer.h"
#include "app/recordings/service/RecordingService.h"
#include "app/recordings/views/ExportDialog.h"
#include "app/recordings/views/RecordingFormats.h"
#include "app/recordings/views/RecordingTexts.h"
#include "app/recordings/views/ReportCheckView.h"
#include "app/sessions/TerminalLook.h"
#include "core_api/ShownText.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace recordings {

namespace {

using kit::T;

constexpr char32_t kShareIcon = 0xe80d;  // "share"
constexpr char32_t kDeleteIcon = 0xe872; // "delete"

kit::ButtonFrame *flatButton(const QString &label, std::function<void()> action, const QString &key)
{
    auto *b = new kit::ButtonFrame(kit::ButtonTone::secondary, std::move(action), 28);
    b->setLabel(label, std::nullopt, 12.5);
    b->setPadding(QMarginsF(12, 0, 12, 0));
    b->setObjectName(key);
    return b;
}

kit::ButtonFrame *iconButton(char32_t icon, const QString &label, std::function<void()> action, const QString &key)
{
    auto *b = new kit::ButtonFrame(kit::ButtonTone::ghost, std::move(action), 28);
    b->setLabel(QString(), kit::AnyIcon::Source(icon), 16);
    b->setSemanticLabel(label);
    b->setToolTip(label);
    b->setObjectName(key);
    return b;
}

} // namespace

QString recordingNote(const QString &language, const wire::RecordingItem &item)
{
    if (item.active) return recordingText(language, "now");
    QStringList parts;
    if (item.part > 1) parts << recordingText(language, "part") + QString::number(item.part);
    parts << (item.redacted ? QString::number(item.hiddenCount) + recordingText(language, "hidden")
                            : recordingText(language, "notHidden"));
    return parts.join(QStringLiteral(", "));
}

RecordingsPage::RecordingsPage(RecordingService &service, QString language, const vault::AppData *data,
                               const app::TerminalLook *look, QWidget *parent)
    : QWidget(parent), _service(&service), _language(std::move(language)), _data(data), _look(look)
{
    setObjectName(QStringLiteral("recordings-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *settings = flatButton(
        recordingText(_language, "settings"), [this] { toggleSettings(); }, QStringLiteral("recordings-settings"));
    auto *check = flatButton(
        recordingText(_language, "check"), [this] { toggleCheck(); }, QStringLiteral("recordings-check"));
    column->addWidget(new kit::SectionBar(recordingText(_language, "recordings"), {check, settings}));
    auto *content = new QWidget;
    _body = new QVBoxLayout(content);
    _body->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content, 1);
    auto *rows = new kit::ModelColumn(_rows,
                                      [this](const kit::RowsModel &model, int at) { return makeRow(model, at); });
    _list = new kit::RowList({rows});
    _list->setObjectName(QStringLiteral("recordings-list"));
    connect(rows, &kit::ModelColumn::rowsShown, _list, &kit::RowList::fitEmpty);
    _body->addWidget(_list, 1);
    _empty = new kit::EmptyState(kit::QvGlyph::recordings, recordingText(_language, "empty"),
                                 recordingText(_language, "emptyText"));
    _empty->setObjectName(QStringLiteral("recordings-empty"));
    _body->addWidget(_empty, 1);
    _frame = new kit::WithInspector(page);
    outer->addWidget(_frame);

    connect(&service, &RecordingService::changed, this, &RecordingsPage::refresh);
    [](QPointer<RecordingService> s) -> QCoro::Task<void> {
        try {
            if (s) co_await s->reload();
        } catch (const std::exception &e) {
            qDebug() << "Recordings not listed:" << e.what();
        }
    }(_service);
    refresh();
}

void RecordingsPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), T::paper());
}

void RecordingsPage::toggleSettings()
{
    _settingsShown = !_settingsShown;
    if (_settingsShown) _checkShown = false;
    _frame->setInspector(_settingsShown ? settingsPane() : nullptr, QStringLiteral("recordings-settings-panel"));
}

void RecordingsPage::toggleCheck()
{
    _checkShown = !_checkShown;
    if (_checkShown) _settingsShown = false;
    _frame->setInspector(_checkShown ? checkPane() : nullptr, QStringLiteral("recordings-check-panel"));
}

void RecordingsPage::exportRecording(const wire::RecordingItem &item)
{
    if (item.active || !_service) return;
    showRecordingExport(this, *_service, item, _language);
}

QWidget *RecordingsPage::checkPane()
{
    kit::Inspector::Params params;
    params.title = recordingText(_language, "check");
    params.icon = kit::QvGlyph::recordings;
    params.sections = {new ReportCheckPane(*_service, _language)};
    params.onClose = [this] {
        if (_checkShown) toggleCheck();
    };
    auto *inspector = new kit::Inspector(params);
    inspector->setObjectName(QStringLiteral("recordings-check-panel"));
    return inspector;
}

void RecordingsPage::refresh()
{
    if (!_service) return;
    const auto &items = _service->recordings();
    // Each title's heading, then its recordings, as one list of rows.
    std::vector<kit::RowsModel::Row> rows;
    _items.clear();
    for (const auto &[title, group] : groupByTitle(items)) {
        rows.push_back({QStringLiteral("title\n") + title, QStringList{title}});
        for (const auto *item : group) {
            const QString id = QString::fromStdString(item->id);
            _items.insert(id, std::make_shared<const wire::RecordingItem>(*item));
            // What the row shows, and what its player and export read of the recording.
            rows.push_back(
                {id,
                 QStringList{QString(), recordingDate(_language, item->startedAt),
                             playerClock(int64_t(item->durationMs)), recordingSize(item->sizeBytes),
                             recordingNote(_language, *item), QString::number(item->endedAt),
                             QString::number(item->hiddenCount) + QLatin1Char('/') + QString::number(item->part) +
                                 QLatin1Char('/') + QString::number(item->droppedBytes),
                             QString::number(item->cols) + QLatin1Char('x') + QString::number(item->rows),
                             QString::fromStdString(item->title + '\n' + item->hostId.value_or(std::string())),
                             QString::number(int(item->active)) + QString::number(int(item->redacted)) +
                                 QString::number(int(item->typedInput))}});
        }
    }
    _rows.setRows(std::move(rows));
    _list->setVisible(!items.empty());
    _empty->setVisible(items.empty());
}

QWidget *RecordingsPage::makeRow(const kit::RowsModel &model, int at)
{
    const QString &id = model.at(at).id;
    if (const auto item = _items.value(id)) return row(*item);
    auto *heading = new QWidget;
    auto *line = new QVBoxLayout(heading);
    line->setContentsMargins(16, 14, 16, 0);
    line->setSpacing(6);
    // The title came from a server's name or a host's label: shown without controls.
    line->addWidget(new kit::ElidedText(core::shownFromServer(model.at(at).value.toStringList().value(0)),
                                        T::font(12, 600), [] { return T::text(); }));
    line->addWidget(new kit::Hairline);
    return heading;
}

QWidget *RecordingsPage::row(const wire::RecordingItem &item)
{
    const QString id = QString::fromStdString(item.id);
    auto *actions = new QWidget;
    auto *line = new QHBoxLayout(actions);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    line->addStretch(1);
    if (!item.active) {
        line->addWidget(iconButton(
            kShareIcon, recordingText(_language, "export"), [this, item] { exportRecording(item); },
            QStringLiteral("recording-export-") + id));
        line->addWidget(iconButton(
            kDeleteIcon, recordingText(_language, "delete"), [this, id] { askDelete(id); },
            QStringLiteral("recording-delete-") + id));
    }
    std::vector<std::pair<int, QWidget *>> cells = {
        {24, new kit::CellText(recordingDate(_language, item.startedAt))},
        {10, new kit::CellText(playerClock(int64_t(item.durationMs)), kit::CellText::muted)},
        {10, new kit::CellText(recordingSize(item.sizeBytes), kit::CellText::muted)},
        {22, new kit::CellText(recordingNote(_language, item), kit::CellText::muted)},
        {22, actions}};
    kit::DenseRow::Options options;
    if (!item.active) options.onTap = [this, item] { open(item); };
    auto *row = new kit::DenseRow(cells, options);
    row->setObjectName(QStringLiteral("recording-") + id);
    return row;
}

void RecordingsPage::open(const wire::RecordingItem &item)
{
    if (item.active || !_service) return;
    closePlayer();
    _player = _look ? new RecordingPlayer(item, _look->font(), _service, _look->theme(), this)
                    : new RecordingPlayer(item, {}, _service, terminal::TerminalTheme::defaultTheme(), this);
    _screen = new PlayerScreen(*_player, _language, [this] { closePlayer(); });
    _frame->hide();
    layout()->addWidget(_screen);
}

void RecordingsPage::closePlayer()
{
    if (!_player) return;
    _player->dispose();
    _screen->hide();
    _screen->deleteLater();
    _player->deleteLater();
    _player = nullptr;
    _screen = nullptr;
    _frame->show();
}

namespace {

// "Delete this recording?" with Cancel and Delete; dismissing it answers no.
QCoro::Task<bool> askDeleteRecording(QWidget *context, QString language)
{
    auto *cancel = new kit::FlatButton(recordingText(language, "cancel"), nullptr);
    cancel->setObjectName(QStringLiteral("recording-delete-cancel"));
    cancel->setOnPressed([cancel] { kit::closeDialogWith(cancel, false); });
    auto *remove = new kit::PrimaryButton(recordingText(language, "delete"), nullptr);
    remove->setObjectName(QStringLiteral("recording-delete-confirm"));
    remove->setOnPressed([remove] { kit::closeDialogWith(remove, true); });
    auto *card = new kit::DialogCard(recordingText(language, "deleteTitle"),
                                     kit::dialogMessage(recordingText(language, "deleteText"), 420), {cancel, remove});
    card->setObjectName(QStringLiteral("recording-delete-dialog"));
    const kit::ModalOptions options;
    const std::optional<QVariant> answer = co_await kit::openDialog(context, card, options);
    co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

} // namespace

void RecordingsPage::askDelete(const QString &id)
{
    [](QPointer<RecordingsPage> self, QString id) -> QCoro::Task<void> {
        const QString language = self->_language;
        const bool yes = co_await askDeleteRecording(self, language);
        if (!yes || !self || !self->_service) co_return;
        try {
            co_await self->_service->remove(id);
        } catch (const std::exception &e) {
            // The core refused: the list stays as it was.
            qDebug() << "Recording not deleted:" << e.what();
        }
    }(this, id);
}

QWidget *RecordingsPage::settingsPane()
{
    kit::Inspector::Params params;
    params.title = recordingText(_language, "settingsTitle");
    params.icon = kit::QvGlyph::recordings;
    params.sections = {new SettingsPane(*_service, _data, _language)};
    params.onClose = [this] {
        if (_settingsShown) toggleSettings();
    };
    auto *inspector = new kit::Inspector(params);
    inspector->setObjectName(QStringLiteral("recordings-settings-panel"));
    return inspector;
}

} // namespace recordings
