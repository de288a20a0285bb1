#include "mobile/connections/history/PanelHistoryPage.h"

#include "app/connections/service/HistoryActions.h"
#include "app/connections/service/HistoryTexts.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/QvGlyph.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/TerminalLook.h"
#include "core_api/ShownText.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Snippet.h"
#include "mobile/connections/history/PhoneHistoryPage.h"
#include "mobile/kit/CodeLines.h"
#include "mobile/kit/FieldFrame.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/HoldRow.h"
#include "mobile/kit/ModelRows.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/RolePalette.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mobile {

namespace {

using connhistory::HistoryTexts;
using connhistory::HistoryActions::commandNameFrom;

constexpr char32_t playIcon = 0xe037, copyIcon = 0xe14d, bookmarkIcon = 0xe867;

// A command in the monospace face on at most two lines, the last cut with an ellipsis.
QWidget *commandText(const QString &command)
{
    auto *text = new CodeLines(command, 2, Ws::label, 13 * 1.4);
    text->setObjectName(QStringLiteral("tools-history-command"));
    return text;
}

// A search glyph in the field's placeholder colour.
class SearchMark final : public QWidget {
public:
    SearchMark() { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        kit::AnyIcon::paint(p, kit::QvGlyph::search, QRectF(rect()), Ws::placeholder.resolve(this));
    }
};

void panelToast(QWidget *context, const QString &text)
{
    ToastRequest request;
    request.text = text;
    PhoneToast::show(context, request);
}

} // namespace

QWidget *TerminalPanelHost::searchField(const QString &placeholder, const QString &key,
                                        std::function<void(const QString &)> onChanged)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(key);
    plainTextInput(edit, false);
    edit->setPlaceholderText(placeholder);
    edit->setFont(Ws::body.font());
    followRoles(edit, {{QPalette::Text, Ws::label}, {QPalette::PlaceholderText, Ws::placeholder}});
    QObject::connect(edit, &QLineEdit::textChanged, edit, [onChanged = std::move(onChanged)](const QString &text) {
        if (onChanged) onChanged(text);
    });
    auto *field = new QWidget;
    auto *line = new QHBoxLayout(field);
    line->setContentsMargins(8, 0, 8, 0);
    line->setSpacing(6);
    line->addWidget(new SearchMark);
    line->addWidget(edit, 1);
    auto *frame = new FieldFrame(field);
    frame->setFixedHeight(36);
    return frame;
}

PanelHistoryPage::PanelHistoryPage(connhistory::HistoryServices services,
                                   const std::shared_ptr<app::TerminalPane> &pane, TerminalPanelHost &panel,
                                   QWidget *parent)
    : QWidget(parent), _controller(services), _vault(services), _tabs(services), _pane(pane), _panel(panel),
      _serverId(connhistory::paneServerId(*pane))
{
    setObjectName(QStringLiteral("tools-history"));
    const HistoryTexts texts(_vault.language());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *searchBox = new QWidget;
    auto *searchLine = new QHBoxLayout(searchBox);
    searchLine->setContentsMargins(16, 12, 16, 4);
    searchLine->addWidget(_panel.searchField(texts.t("searchCommands"), QStringLiteral("tools-history-search"),
                                             [this](const QString &text) { setSearch(text); }));
    column->addWidget(searchBox);
    _empty = new TextBlock(QString(), Ws::subhead, Ws::secondary, 3, 0, Qt::AlignHCenter);
    _empty->setObjectName(QStringLiteral("tools-history-empty"));
    _emptyBox = new QWidget;
    auto *emptyLine = new QVBoxLayout(_emptyBox);
    emptyLine->setContentsMargins(24, 32, 24, 24);
    emptyLine->addWidget(_empty);
    column->addWidget(_emptyBox);
    // A row keeps its widget while other rows come and go, so a press held on it stays put.
    auto *shown = new ModelRows(_lines, [this](const kit::RowsModel &rows, int row) { return rowWidget(rows, row); });
    // Keys follow the place: the newest is tools-history-0.
    shown->setPlaced([](QWidget *row, int place) {
        if (auto *hold = qobject_cast<HoldRow *>(row))
            hold->row()->setObjectName(QStringLiteral("tools-history-") + QString::number(place));
    });
    _listSection = new Section({shown}, Section::Options{});
    column->addWidget(_listSection);
    QPointer<PanelHistoryPage> self(this);
    Tile::Parts all;
    all.title = new TextBlock(texts.t("allHistory"), Ws::body, Ws::label);
    all.trailing = new TileChevron;
    all.key = QStringLiteral("tools-history-all");
    all.onTap = [self] {
        if (self) self->showAll();
    };
    column->addWidget(new Section({new Tile(all)}, Section::Options{}));
    // Room below the last row for the bottom inset of the sheet.
    column->addSpacing(32);
    column->addStretch(1);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    app::CommandHistory &history = connhistory::historyOf(_vault);
    connect(&history, &app::CommandHistory::changed, this, &PanelHistoryPage::refresh);
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, &PanelHistoryPage::refresh);
    [](app::CommandHistory &h) -> QCoro::Task<void> {
        if (!co_await h.prepare()) qDebug() << "History not read";
    }(history);
    refresh();
}

PanelHistoryPage::~PanelHistoryPage() { *_alive = false; }

void PanelHistoryPage::applyColours()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Ws::page.resolve(this));
    palette.setColor(QPalette::WindowText, Ws::label.resolve(this));
    setPalette(palette);
    setAutoFillBackground(true);
}

void PanelHistoryPage::showEvent(QShowEvent *) { applyColours(); }

void PanelHistoryPage::setSearch(const QString &text)
{
    _query = text;
    refresh();
}

QString PanelHistoryPage::emptyText() const
{
    const HistoryTexts texts(_vault.language());
    if (!_query.trimmed().isEmpty()) return texts.t("nothingMatches");
    return appdata::DevicePrefs::shared().commandHistory ? texts.t("noCommandsServer") : texts.t("historyOff");
}

QString PanelHistoryPage::rowId(const app::HistoryEntry &entry)
{
    return entry.serverId + QLatin1Char('\n') + entry.command;
}

void PanelHistoryPage::refresh()
{
    _rows = connhistory::historyOf(_controller).entries(_query.trimmed(), _serverId);
    std::vector<kit::RowsModel::Row> lines;
    lines.reserve(_rows.size());
    for (const app::HistoryEntry &entry : _rows)
        lines.push_back(
            {rowId(entry),
             QVariant::fromValue(Line{entry.command, connhistory::historyWhen(_vault.language(), entry.time)})});
    _lines.setRows(std::move(lines));
    _empty->setText(emptyText());
    _emptyBox->setVisible(_rows.empty());
    _listSection->setVisible(!_rows.empty());
}

std::optional<app::HistoryEntry> PanelHistoryPage::entry(const QString &id) const
{
    for (const app::HistoryEntry &entry : _rows)
        if (rowId(entry) == id) return entry;
    return std::nullopt;
}

QWidget *PanelHistoryPage::rowWidget(const kit::RowsModel &rows, int at)
{
    const QString id = rows.at(at).id;
    const Line line = rows.value<Line>(at);
    QPointer<PanelHistoryPage> self(this);
    // The row acts on its command as the history holds it when pressed: one gone meanwhile is left
    // alone.
    return new HoldRow(
        [&](HoldRow::Consume consume) -> QWidget * {
            Tile::Parts parts;
            parts.title = commandText(line.command);
            parts.subtitle = new TextBlock(line.when, Ws::footnote, Ws::secondary);
            parts.padding = QMargins(16, 8, 14, 8);
            parts.onTap = [self, id, consume] {
                // The release that ends a hold is not a tap.
                if (consume() || !self) return;
                if (auto found = self->entry(id)) self->insert(*found);
            };
            return new Tile(parts);
        },
        [self, id] {
            if (!self) return;
            if (auto found = self->entry(id)) self->menu(*found);
        });
}

void PanelHistoryPage::insert(const app::HistoryEntry &entry)
{
    // Closing the panel may take the page with it: what the insert needs is held first.
    const connhistory::HistoryServices controller = _controller;
    const auto pane = _pane.lock();
    Haptic::light();
    _panel.close();
    // A pane that is no longer connected takes nothing; the panel is closed all the same.
    if (pane) connhistory::HistoryActions::insertHere(controller, *pane, entry.command);
}

void PanelHistoryPage::showAll()
{
    if (PhoneNavigator *navigator = PhoneNavigator::of(this)) navigator->push(new PhoneHistoryPage(_controller));
}

QCoro::Task<void> PanelHistoryPage::menu(app::HistoryEntry entry)
{
    const HistoryTexts texts(_vault.language());
    const auto action = [](const QString &label, kit::AnyIcon::Source icon, const char *value, bool danger = false) {
        SheetAction a;
        a.label = label;
        a.icon = icon;
        a.value = QString::fromLatin1(value);
        a.key = QStringLiteral("tools-history-menu-") + QString::fromLatin1(value);
        a.danger = danger;
        return a;
    };
    std::vector<SheetAction> actions{
        action(texts.t("run"), playIcon, "run"),
        action(texts.t("copy"), copyIcon, "copy"),
        action(texts.t("saveAsCommand"), bookmarkIcon, "save"),
        action(texts.t("delete"), kit::QvGlyph::trash, "delete", true),
    };
    const auto alive = _alive;
    // The hold menu: a medium haptic, then the sheet titled with the command.
    Haptic::medium();
    // A command may come from a shell history file read on the server.
    const QString chosen = (co_await PhoneDialogs::chooseAction(this, std::move(actions),
                                                                core::shownFromServer(entry.command)))
                               .toString();
    if (!*alive || chosen.isEmpty()) co_return;
    if (chosen == QLatin1String("run")) {
        const connhistory::HistoryServices controller = _controller;
        const std::weak_ptr<app::TerminalPane> pane = _pane;
        _panel.close();
        co_await connhistory::HistoryActions::rerunHere(controller, pane, entry.command, entry.typed);
    } else if (chosen == QLatin1String("copy")) {
        QApplication::clipboard()->setText(entry.command);
        Haptic::success();
        panelToast(this, texts.t("copied"));
    } else if (chosen == QLatin1String("save")) {
        const QString suggested = commandNameFrom(entry.command);
        const QString title = texts.t("saveAsCommand"), field = texts.t("name"), accept = texts.t("save");
        const auto name = co_await PhoneDialogs::askText(this, title, field, suggested, accept);
        if (!name || !*alive) co_return;
        const auto snippet = connhistory::HistoryActions::saveAsCommand(_controller, entry.command,
                                                                        name->trimmed().isEmpty() ? suggested : *name);
        const bool saved = co_await _vault.data().saveNow(snippet->id);
        if (*alive) panelToast(this, texts.t(saved ? "savedInCommands" : "notSaved"));
    } else if (chosen == QLatin1String("delete")) {
        connhistory::historyOf(_controller).remove(entry);
    }
}

} // namespace mobile
