#include "app/connections/history/HistoryPicker.h"

#include "app/connections/history/HistoryPage.h"
#include "app/connections/service/HistoryActions.h"
#include "app/connections/service/HistoryTexts.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/ModelColumn.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/T.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/Tabs.h"
#include "core_api/ShownText.h"
#include "data/vault/Host.h"
#include "terminal/session/TerminalSession.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace connhistory {

namespace {

using kit::T;

constexpr char32_t pickGlyph = 0xe037;

// What a row shows.
struct PickerLine {
    QString command;
    QString when;
    bool selected = false;
    bool operator==(const PickerLine &) const = default;
};

// One row: the command on one line, its time, and the run button.
class PickerRow final : public kit::HoverBox {
public:
    PickerRow(const PickerLine &line, const QString &runTip, std::function<void()> onInsert,
              std::function<void()> onRun)
        : kit::HoverBox(Actions{.onTap = std::move(onInsert), .onDoubleTap = {}, .onSecondaryTap = {}}), _line(line)
    {
        setObjectName(QStringLiteral("history-picker-row"));
        setFixedHeight(32);
        auto *content = new QWidget;
        auto *row = new QHBoxLayout(content);
        row->setContentsMargins(10, 0, 4, 0);
        row->setSpacing(10);
        // A line read from a server's shell history may carry escapes and controls.
        auto *text = new kit::ElidedText(core::shownFromServer(line.command), T::monoFont(12.5),
                                         [] { return T::text(); });
        text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(text, 1);
        _when = new kit::ElidedText(line.when, T::font(11.5), [] { return T::textMuted(); });
        row->addWidget(_when);
        auto *run = new kit::ButtonFrame(kit::ButtonTone::ghost, std::move(onRun), 24);
        run->setLabel(QString(), pickGlyph);
        run->setToolTip(runTip);
        run->setObjectName(QStringLiteral("history-picker-run"));
        row->addWidget(run);
        setContent(content);
    }

    // Takes a new time or selection in place; a row of another command is made again.
    bool setLine(const PickerLine &line)
    {
        if (line.command != _line.command) return false;
        if (line.when != _line.when) _when->setText(line.when);
        _line = line;
        update();
        return true;
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (_line.selected || underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(_line.selected ? T::amberWash() : T::hover());
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        }
        kit::HoverBox::paintEvent(event);
    }

private:
    PickerLine _line;
    kit::ElidedText *_when = nullptr;
};

QString rowId(const app::HistoryEntry &entry) { return entry.serverId + QLatin1Char('\n') + entry.command; }

void closeRoute(QWidget *inside, bool withValue)
{
    for (QWidget *w = inside; w; w = w->parentWidget())
        if (auto *layer = qobject_cast<kit::ModalLayer *>(w)) {
            for (const auto &route : kit::ModalHost::of(layer)->routes())
                if (route && route->layer() == layer) {
                    if (withValue) route->close(true);
                    else route->dismiss();
                    return;
                }
        }
}

} // namespace

HistoryPicker::HistoryPicker(app::OpenVault &controller, std::shared_ptr<app::TerminalPane> pane, QWidget *parent)
    : QWidget(parent), _controller(controller), _pane(std::move(pane)), _serverId(paneServerId(*_pane))
{
    setObjectName(QStringLiteral("history-picker"));
    setFixedSize(560, 380);
    const HistoryTexts texts(controller.language());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    kit::Field::Options options;
    options.hint = texts.t("searchCommands");
    options.prefixIcon = kit::QvGlyph::search;
    options.autofocus = true;
    _search = new kit::Field(options);
    _search->setObjectName(QStringLiteral("history-picker-search"));
    connect(_search, &kit::Field::changed, this, &HistoryPicker::setSearch);
    if (_search->editor()) _search->editor()->installEventFilter(this);
    installEventFilter(this);
    column->addWidget(_search);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    _scroll = scroll;
    auto *list = new QWidget;
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    _empty = new kit::ElidedText(QString(), T::font(13), [] { return T::textMuted(); });
    _empty->setObjectName(QStringLiteral("history-picker-empty"));
    listColumn->addWidget(_empty);
    // Each command keeps its row while others come, go or are selected: the pointer's hover and
    // the place scrolled to stay.
    const QString runTip = texts.t("run") + QStringLiteral(" (") + QStringLiteral("Ctrl+↩") + QLatin1Char(')');
    _shown = new kit::ModelColumn(_lines, [this, runTip](const kit::RowsModel &rows, int row) -> QWidget * {
        const QString id = rows.at(row).id;
        return new PickerRow(
            rows.value<PickerLine>(row), runTip, [this, id] { choose(Choice::insert, placeOf(id)); },
            [this, id] { choose(Choice::run, placeOf(id)); });
    });
    _shown->setUpdate([](QWidget *widget, const kit::RowsModel &rows, int row) {
        return static_cast<PickerRow *>(widget)->setLine(rows.value<PickerLine>(row));
    });
    listColumn->addWidget(_shown);
    listColumn->addStretch(1);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    auto *hint = new QLabel(texts.t("insertHint"));
    hint->setWordWrap(true);
    hint->setObjectName(QStringLiteral("history-picker-hint"));
    column->addWidget(hint);

    connect(&historyOf(controller), &app::CommandHistory::changed, this, &HistoryPicker::refresh);
    refresh();
}

void HistoryPicker::setSearch(const QString &text)
{
    _text = text;
    _selectedId.clear();
    _selected = 0;
    refresh();
}

int HistoryPicker::placeOf(const QString &id) const
{
    for (int i = 0; i < int(_rows.size()); ++i)
        if (rowId(_rows[size_t(i)]) == id) return i;
    return -1;
}

QString HistoryPicker::emptyText() const
{
    const HistoryTexts texts(_controller.language());
    return _text.trimmed().isEmpty() ? texts.t("noCommandsServer") : texts.t("nothingMatches");
}

void HistoryPicker::refresh()
{
    _rows = historyOf(_controller).entries(_text.trimmed(), _serverId);
    // The selection stays on its command as others come and go; one gone leaves it at its place.
    if (const int at = placeOf(_selectedId); at >= 0) _selected = at;
    if (_selected >= int(_rows.size())) _selected = _rows.empty() ? 0 : int(_rows.size()) - 1;
    _selectedId = _rows.empty() ? QString() : rowId(_rows[size_t(_selected)]);
    std::vector<kit::RowsModel::Row> lines;
    lines.reserve(_rows.size());
    for (int i = 0; i < int(_rows.size()); ++i) {
        const app::HistoryEntry &entry = _rows[size_t(i)];
        lines.push_back({rowId(entry),
                         QVariant::fromValue(PickerLine{entry.command, historyWhen(_controller.language(), entry.time),
                                                        i == _selected})});
    }
    _lines.setRows(std::move(lines));
    _empty->setText(emptyText());
    _empty->setVisible(_rows.empty());
    if (QWidget *selected = _shown->rowWidget(_selectedId)) _scroll->ensureWidgetVisible(selected, 0, 0);
}

bool HistoryPicker::handleKey(const QKeyEvent &event)
{
    const int key = event.key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (key != Qt::Key_Down && key != Qt::Key_Up && !enter) return false;
    if (_rows.empty()) return true;
    if (key == Qt::Key_Down) _selected = std::min(_selected + 1, int(_rows.size()) - 1);
    else if (key == Qt::Key_Up) _selected = std::max(_selected - 1, 0);
    else {
        // On this platform the command key of the original chord is Ctrl.
        const bool run = event.modifiers().testFlag(Qt::ControlModifier);
        choose(run ? Choice::run : Choice::insert, std::clamp(_selected, 0, int(_rows.size()) - 1));
        return true;
    }
    _selectedId = rowId(_rows[size_t(_selected)]);
    refresh();
    return true;
}

bool HistoryPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && handleKey(*static_cast<QKeyEvent *>(event))) return true;
    return QWidget::eventFilter(watched, event);
}

void HistoryPicker::choose(Choice choice, int index)
{
    if (index < 0 || index >= int(_rows.size())) return;
    _choice = choice;
    _choiceIndex = index;
    _chosenFrom = _rows;
    if (onChosen) onChosen();
    closeRoute(this, true);
}

std::optional<std::pair<HistoryPicker::Choice, app::HistoryEntry>> HistoryPicker::chosen() const
{
    if (!_choice || !_choiceIndex) return std::nullopt;
    return std::make_pair(*_choice, _chosenFrom[size_t(*_choiceIndex)]);
}

QCoro::Task<void> showHistoryPicker(QWidget *context, app::Uses<app::OpenVault, app::TabLayouts, app::Openers> services,
                                    std::shared_ptr<app::TerminalPane> pane)
{
    app::OpenVault &controller = services;
    if (!pane) co_return;
    app::CommandHistory &history = historyOf(controller);
    [](app::CommandHistory &h) -> QCoro::Task<void> {
        if (!co_await h.prepare()) qDebug() << "History not read";
    }(history);
    const HistoryTexts texts(controller.language());
    const QString title = texts.t(
        "historyOf",
        {{QStringLiteral("name"),
          pane->host() ? pane->host()->title(controller.language()) : texts.t("localTerminal")}});
    auto *picker = new HistoryPicker(controller, pane);
    std::optional<std::pair<HistoryPicker::Choice, app::HistoryEntry>> choice;
    picker->onChosen = [picker, &choice] { choice = picker->chosen(); };
    auto *close = new kit::ButtonFrame(
        kit::ButtonTone::secondary, [picker] { closeRoute(picker, false); }, 32);
    close->setLabel(texts.t("close"), std::nullopt);
    close->setObjectName(QStringLiteral("history-picker-close"));
    auto *card = new kit::DialogCard(title, picker, {close});
    app::Guarded<app::Openers> guard(services.get<app::Openers>());
    const kit::ModalOptions options;
    co_await kit::openDialog(context, card, options);
    if (!guard) co_return;
    if (choice) {
        if (choice->first == HistoryPicker::Choice::insert)
            HistoryActions::insertHere(*guard, *pane, choice->second.command);
        else co_await HistoryActions::rerunHere(services, pane, choice->second.command, choice->second.typed);
    }
    if (guard && !pane->disposed() && pane->session().state() == terminal::SessionState::connected)
        guard->requestFocus(pane.get());
}

} // namespace connhistory
