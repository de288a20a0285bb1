#include "app/connections/history/SideHistoryPage.h"

#include "app/connections/history/HistoryPage.h"
#include "app/connections/history/HistoryPicker.h"
#include "app/connections/service/HistoryActions.h"
#include "app/connections/service/HistoryTexts.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/KitText.h"
#include "app/kit/ModelColumn.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/Tabs.h"
#include "app/workspace/DesktopMenu.h"
#include "core_api/ShownText.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Snippet.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace connhistory {

namespace {

using kit::T;

constexpr char32_t sideRunGlyph = 0xe037;

QCoro::Task<void> saveAsking(QWidget *context, app::OpenVault &controller, QString command)
{
    const HistoryTexts texts(controller.language());
    QPointer<QWidget> page(context);
    const QString suggested = HistoryActions::commandNameFrom(command);
    const auto saveAsCommandText = texts.t("saveAsCommand");
    const auto answer = co_await kit::dialogs::askName(context, saveAsCommandText, suggested);
    if (!answer || !page) co_return;
    const auto snippet = HistoryActions::saveAsCommand(controller, command,
                                                       answer->trimmed().isEmpty() ? suggested : *answer);
    co_await controller.data().saveNow(snippet->id);
}

// What a row shows and acts on.
struct SideLine {
    QString serverId;
    QString command;
    QDateTime time;
    bool typed = false;
    bool operator==(const SideLine &) const = default;
};

} // namespace

SideHistoryPage::SideHistoryPage(HistoryActions::RunServices services, std::shared_ptr<app::TerminalPane> pane,
                                 QWidget *parent)
    : QWidget(parent), _controller(services), _vault(services), _tabs(services), _pane(pane),
      _serverId(paneServerId(*pane))
{
    setObjectName(QStringLiteral("side-history"));
    const HistoryTexts texts(_vault.language());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 10);
    column->setSpacing(8);
    kit::Field::Options options;
    options.hint = texts.t("searchCommands");
    options.prefixIcon = kit::QvGlyph::search;
    auto *search = new kit::Field(options);
    search->setObjectName(QStringLiteral("side-history-search"));
    connect(search, &kit::Field::changed, this, &SideHistoryPage::setSearch);
    column->addWidget(search);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(2);
    _empty = new QLabel;
    _empty->setWordWrap(true);
    _empty->setObjectName(QStringLiteral("side-history-empty"));
    kit::followTokens(_empty, {{QPalette::WindowText, &T::textMuted}});
    list->addWidget(_empty);
    auto *rows = new kit::ModelColumn(_model, [this](const kit::RowsModel &model, int at) { return row(model, at); });
    rows->layout()->setSpacing(2);
    list->addWidget(rows);
    list->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    auto *all = new kit::ButtonFrame(
        kit::ButtonTone::secondary, [this] { _tabs.showVault(app::VaultSection::logs); }, 30);
    all->setLabel(texts.t("allHistory"), kit::QvGlyph::history);
    all->setObjectName(QStringLiteral("side-history-all"));
    column->addWidget(all);

    app::CommandHistory &history = historyOf(_vault);
    connect(&history, &app::CommandHistory::changed, this, &SideHistoryPage::refresh);
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, &SideHistoryPage::refresh);
    [](app::CommandHistory &h) -> QCoro::Task<void> {
        if (!co_await h.prepare()) qDebug() << "History not read";
    }(history);
    refresh();
}

void SideHistoryPage::setSearch(const QString &text)
{
    _text = text;
    refresh();
}

QString SideHistoryPage::emptyText() const
{
    const HistoryTexts texts(_vault.language());
    if (!_text.trimmed().isEmpty()) return texts.t("nothingMatches");
    return appdata::DevicePrefs::shared().commandHistory ? texts.t("noCommandsServer") : texts.t("historyOff");
}

void SideHistoryPage::refresh()
{
    _rows = historyOf(_controller).entries(_text.trimmed(), _serverId);
    std::vector<kit::RowsModel::Row> rows;
    rows.reserve(_rows.size());
    for (const auto &entry : _rows)
        rows.push_back({entry.serverId + QLatin1Char('\n') + entry.command,
                        QVariant::fromValue(SideLine{entry.serverId, entry.command, entry.time, entry.typed})});
    _model.setRows(std::move(rows));
    _empty->setVisible(_rows.empty());
    if (_rows.empty()) _empty->setText(emptyText());
}

QWidget *SideHistoryPage::row(const kit::RowsModel &model, int at)
{
    const SideLine line = model.value<SideLine>(at);
    app::HistoryEntry entry;
    entry.serverId = line.serverId;
    entry.command = line.command;
    entry.time = line.time;
    entry.typed = line.typed;
    kit::HoverBox::Actions actions;
    actions.onTap = [this, entry] { insert(entry); };
    actions.onSecondaryTap = [this, entry](QPoint global, QPoint) { openMenu(entry, global); };
    auto *row = new kit::HoverBox(actions);
    row->setObjectName(QStringLiteral("side-history-row"));
    auto *content = new QWidget;
    auto *lines = new QVBoxLayout(content);
    lines->setContentsMargins(8, 5, 8, 5);
    lines->setSpacing(2);
    // A line read from a server's shell history may carry escapes and controls.
    auto *command = new QLabel(core::shownFromServer(entry.command));
    command->setTextFormat(Qt::PlainText);
    command->setFont(T::monoFont(12));
    command->setWordWrap(true);
    command->setMaximumHeight(QFontMetrics(T::monoFont(12)).lineSpacing() * 2 + 2);
    kit::followTokens(command, {{QPalette::WindowText, &T::text}});
    lines->addWidget(command);
    lines->addWidget(
        new kit::ElidedText(historyWhen(_vault.language(), entry.time), T::font(11), [] { return T::textMuted(); }));
    row->setContent(content);
    return row;
}

void SideHistoryPage::insert(const app::HistoryEntry &entry)
{
    if (const auto pane = _pane.lock()) HistoryActions::insertHere(_controller, *pane, entry.command);
}

void SideHistoryPage::openMenu(const app::HistoryEntry &entry, QPoint global)
{
    const HistoryTexts texts(_vault.language());
    workspace::DeskEntries entries;
    workspace::DeskMenuItem run;
    run.label = texts.t("run");
    run.icon = sideRunGlyph;
    run.key = QStringLiteral("side-history-run");
    run.onPressed = [this, entry] { HistoryActions::rerunHere(_controller, _pane, entry.command, entry.typed); };
    entries.push_back(run);
    workspace::DeskMenuItem copy;
    copy.label = texts.t("copy");
    copy.key = QStringLiteral("side-history-copy");
    copy.onPressed = [command = entry.command] { QApplication::clipboard()->setText(command); };
    entries.push_back(copy);
    workspace::DeskMenuItem save;
    save.label = texts.t("saveAsCommand");
    save.key = QStringLiteral("side-history-save");
    save.onPressed = [this, command = entry.command] { saveAsking(this, _controller, command); };
    entries.push_back(save);
    entries.push_back(workspace::DeskMenuDivider{});
    workspace::DeskMenuItem remove;
    remove.label = texts.t("delete");
    remove.danger = true;
    remove.key = QStringLiteral("side-history-delete");
    remove.onPressed = [this, entry] { historyOf(_controller).remove(entry); };
    entries.push_back(remove);
    workspace::showDeskMenu(this, global, std::move(entries));
}

} // namespace connhistory
