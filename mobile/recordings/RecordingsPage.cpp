#include "mobile/recordings/RecordingsPage.h"

#include "app/kit/QvGlyph.h"
#include "app/recordings/service/RecordingService.h"
#include "app/recordings/views/RecordingFormats.h"
#include "app/recordings/views/RecordingTexts.h"
#include "app/sessions/TerminalLook.h"
#include "core_api/ShownText.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/GroupHeader.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/ModelSections.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/Ws.h"
#include "mobile/recordings/CheckPage.h"
#include "mobile/recordings/PhoneTexts.h"
#include "mobile/recordings/PlayerPage.h"
#include "mobile/recordings/SettingsPage.h"

#include <QDebug>
#include <QStringList>
#include <QVBoxLayout>

namespace mobile::recordings {

using ::recordings::recordingText;

namespace {
// Material Icons' sliders.
constexpr char32_t kTuneIcon = 0xe429;
} // namespace

QString phoneNote(const QString &language, const wire::RecordingItem &item)
{
    if (item.active) return recordingText(language, "now");
    QStringList parts{::recordings::playerClock(int64_t(item.durationMs)), ::recordings::recordingSize(item.sizeBytes)};
    if (item.part > 1) parts << recordingText(language, "part") + QString::number(item.part);
    parts << (item.redacted ? QString::number(item.hiddenCount) + recordingText(language, "hidden")
                            : recordingText(language, "notHidden"));
    return parts.join(QStringLiteral(", "));
}

RecordingsPage::RecordingsPage(::recordings::RecordingService &service, const vault::AppData &data, QString language,
                               const app::TerminalLook *look, QWidget *parent)
    : QWidget(parent), _service(&service), _data(data), _language(std::move(language)), _look(look)
{
    setObjectName(QStringLiteral("recordings-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QPointer<RecordingsPage> self(this);
    _empty = new EmptyView(kit::QvGlyph::recordings, recordingText(_language, "empty"),
                           recordingText(_language, "emptyText"));
    _empty->setObjectName(QStringLiteral("recordings-empty"));
    _list = new ModelSections([this](const kit::RowsModel &rows, int row) { return rowWidget(rows, row); });
    connect(_list, &ModelSections::countChanged, _empty, [this](int count) { _empty->setVisible(count == 0); });
    ActionRow::Options check;
    check.key = QStringLiteral("recordings-check");
    auto *checkRow = new ActionRow(
        recordingText(_language, "check"),
        [self] {
            if (!self || !self->_service) return;
            if (auto *navigator = PhoneNavigator::of(self))
                navigator->push(new ReportCheckPage(*self->_service, self->_language));
        },
        check);
    LargePage::Options pageOptions;
    pageOptions.trailing = new BarButton(
        kTuneIcon, recordingText(_language, "settingsTitle"),
        [self] {
            if (!self || !self->_service) return;
            if (auto *navigator = PhoneNavigator::of(self))
                navigator->push(new RecordingSettingsPage(*self->_service, self->_data, self->_language));
        },
        std::nullopt, QStringLiteral("recordings-settings"));
    outer->addWidget(new LargePage(recordingText(_language, "recordings"), {_empty, _list, new Section({checkRow}, {})},
                                   pageOptions));
    connect(&service, &::recordings::RecordingService::changed, this, &RecordingsPage::refresh);
    refresh();
    [](QPointer<::recordings::RecordingService> s) -> QCoro::Task<void> {
        try {
            if (s) co_await s->reload();
        } catch (const std::exception &e) {
            qDebug() << "Recordings not listed:" << e.what();
        }
    }(_service);
}

void RecordingsPage::refresh()
{
    if (!_service) return;
    std::vector<ModelSections::Part> parts;
    for (const auto &[title, group] : ::recordings::groupByTitle(_service->recordings())) {
        ModelSections::Part part;
        part.id = title;
        part.header = core::shownFromServer(title);
        for (const wire::RecordingItem *item : group)
            part.rows.push_back(
                {QString::fromStdString(item->id),
                 QVariant::fromValue(RecordingRow{::recordings::recordingDate(_language, item->startedAt),
                                                  phoneNote(_language, *item), item->active})});
        parts.push_back(std::move(part));
    }
    _list->setSections(std::move(parts));
    _empty->setVisible(_list->rowCount() == 0);
}

QWidget *RecordingsPage::rowWidget(const kit::RowsModel &rows, int at)
{
    QPointer<RecordingsPage> self(this);
    const QString id = rows.at(at).id;
    const RecordingRow shown = rows.value<RecordingRow>(at);
    Tile::Parts parts;
    parts.title = new TextBlock(shown.date, Ws::body, Ws::label);
    parts.subtitle = new TextBlock(shown.note, Ws::subhead, Ws::secondary, 2);
    parts.trailing = new TileChevron;
    if (!shown.active) {
        parts.onTap = [self, id] {
            if (!self || !self->_service) return;
            Haptic::select();
            // The recording as the service lists it now.
            for (const wire::RecordingItem &item : self->_service->recordings())
                if (QString::fromStdString(item.id) == id) return self->open(item);
        };
    }
    auto *tile = new Tile(parts);
    std::vector<SwipeAction> actions;
    if (!shown.active)
        actions.push_back(SwipeAction{phoneText(_language, "delete"), kit::QvGlyph::trash, Ws::danger,
                                      [self, id] {
                                          if (self) self->askDelete(id);
                                      },
                                      QStringLiteral("recording-delete-") + id});
    auto *row = new SwipeRow(tile, std::move(actions));
    row->setObjectName(QStringLiteral("recording-") + id);
    return row;
}

void RecordingsPage::open(const wire::RecordingItem &item)
{
    if (!_service) return;
    if (auto *navigator = PhoneNavigator::of(this))
        navigator->push(
            _look ? new RecordingPlayerPage(*_service, item, _look->font(), _look->theme(), _language)
                  : new RecordingPlayerPage(*_service, item, {}, terminal::TerminalTheme::defaultTheme(), _language));
}

QCoro::Task<void> RecordingsPage::askDelete(QString id)
{
    QPointer<RecordingsPage> self(this);
    const QString title = recordingText(_language, "deleteTitle");
    const QString message = recordingText(_language, "deleteText");
    const bool yes = co_await PhoneDialogs::confirmRemove(this, title, message);
    if (!yes || !self || !self->_service) co_return;
    try {
        co_await self->_service->remove(id);
    } catch (const std::exception &e) {
        qDebug() << "Recording not deleted:" << e.what();
    }
}

void pushRecordings(PhoneNavigator &navigator, ::recordings::RecordingService &service, const vault::AppData &data,
                    const QString &language, const app::TerminalLook &look)
{
    navigator.push(new RecordingsPage(service, data, language, &look));
}

} // namespace mobile::recordings
