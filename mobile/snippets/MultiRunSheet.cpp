#include "mobile/snippets/MultiRunSheet.h"

#include "app/kit/T.h"
#include "app/sessions/ToolConnections.h"
#include "data/snippets/SnippetVars.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Snippet.h"
#include "mobile/files/sheets/Spinner.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhonePress.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/TextAreaRow.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"
#include "mobile/sessions/SessionParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace mobile::snippets {

namespace {

using ::snippets::RunItem;
using ::snippets::runPluralText;
using ::snippets::RunState;
using ::snippets::runText;

// A state's mark: a filled check, a crossed circle, or a clock.
class StateMark final : public QWidget {
public:
    explicit StateMark(RunState state) : _state(state) { setFixedSize(24, 24); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const bool good = _state == RunState::succeeded;
        const bool bad = _state == RunState::failed || _state == RunState::timedOut;
        const char32_t icon = good ? 0xe86c : bad ? 0xe5c9 : 0xe8b5; // check circle, cancel, schedule
        const QColor colour = (good ? Ws::success : bad ? Ws::danger : Ws::secondary).resolve(this);
        phoneicon::paint(painter, icon, QRectF(rect()), 20, colour);
    }

private:
    RunState _state;
};

// A chevron pointing down, or up while its row is open.
class Chevron final : public QWidget {
public:
    explicit Chevron(bool up) : _up(up) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        phoneicon::paint(painter, _up ? char32_t(0xe5ce) : phoneicon::expandMore, QRectF(rect()), 20,
                         Ws::tertiary.resolve(this));
    }

private:
    bool _up;
};

QLabel *plainLabel(const QString &text, const RoleColor &colour, const QWidget *context, bool mono = false,
                   bool struck = false)
{
    auto *label = new QLabel(text);
    QFont font = mono ? kit::T::monoFont(15) : Ws::body.font();
    font.setStrikeOut(struck);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour.resolve(context));
    label->setPalette(p);
    return label;
}

QWidget *padded(QWidget *inside, QMargins margins)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(margins);
    layout->addWidget(inside);
    return row;
}

} // namespace

MultiRunSheet::RunMaker &MultiRunSheet::runMaker()
{
    static RunMaker maker = [](app::ToolConnections &connections, QString command,
                               std::vector<std::shared_ptr<vault::Host>> hosts) {
        return ::snippets::newMultiRun(connections, std::move(command), std::move(hosts));
    };
    return maker;
}

MultiRunSheet::MultiRunSheet(app::ToolConnections &connections, std::vector<std::shared_ptr<vault::Host>> hosts,
                             std::shared_ptr<vault::Snippet> snippet, Close close, QWidget *parent)
    : QWidget(parent), _connections(connections), _language(connections.language()), _hosts(std::move(hosts)),
      _close(std::move(close))
{
    setObjectName(QStringLiteral("multi-run-sheet"));
    std::erase(_hosts, nullptr);
    if (snippet) _script = snippet->script;
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    rebuild();
}

MultiRunSheet::~MultiRunSheet()
{
    if (!_run) return;
    disconnect(_run.get(), nullptr, this, nullptr);
    for (RunItem *item : _run->items()) disconnect(item, nullptr, this, nullptr);
    if (!_run->finished()) _run->cancel();
}

QString MultiRunSheet::finalCommand() const { return ::snippets::fillSnippet(_script, _values); }

std::vector<std::shared_ptr<vault::Host>> MultiRunSheet::targets() const
{
    std::vector<std::shared_ptr<vault::Host>> out;
    for (const auto &host : _hosts)
        if (!_excluded.contains(host->id)) out.push_back(host);
    return out;
}

bool MultiRunSheet::ready() const
{
    if (_script.trimmed().isEmpty()) return false;
    const QStringList names = ::snippets::snippetVariables(_script);
    return std::all_of(names.begin(), names.end(), [this](const QString &n) { return !_values.value(n).isEmpty(); });
}

bool MultiRunSheet::isProduction(const vault::Host &host) const
{
    return _connections.data().effectiveEnvironment(host) == QLatin1String("production");
}

void MultiRunSheet::setScript(const QString &script)
{
    if (script == _script) return;
    const bool variablesChanged = ::snippets::snippetVariables(script) != ::snippets::snippetVariables(_script);
    _script = script;
    if (variablesChanged) refreshVariables();
    refreshBar();
}

void MultiRunSheet::setValue(const QString &name, const QString &value)
{
    _values.insert(name, value);
    refreshBar();
}

void MultiRunSheet::useSaved(const std::shared_ptr<vault::Snippet> &snippet)
{
    if (!snippet) return;
    _script = snippet->script;
    ++_fieldGeneration;
    _values.clear();
    rebuild();
}

void MultiRunSheet::toggleExcluded(const QString &hostId)
{
    if (_excluded.contains(hostId)) _excluded.remove(hostId);
    else _excluded.insert(hostId);
    rebuild();
}

void MultiRunSheet::goTo(Step step)
{
    if (step == Step::review && !ready()) return;
    _step = step;
    rebuild();
}

void MultiRunSheet::start()
{
    if (_run || targets().empty()) return;
    _run = runMaker()(_connections, finalCommand(), targets());
    connect(_run.get(), &::snippets::MultiRun::changed, this, &MultiRunSheet::scheduleRebuild);
    for (RunItem *item : _run->items()) connect(item, &RunItem::changed, this, &MultiRunSheet::scheduleRebuild);
    _step = Step::results;
    rebuild();
    _run->start();
}

void MultiRunSheet::setFilter(int filter)
{
    Haptic::select();
    _filter = filter;
    rebuild();
}

void MultiRunSheet::toggleExpanded(const QString &hostId)
{
    if (_expanded == hostId) _expanded.reset();
    else _expanded = hostId;
    rebuild();
}

void MultiRunSheet::scheduleRebuild()
{
    // Output comes in many chunks; the sheet is drawn once per turn of the event loop.
    if (_rebuildDue) return;
    _rebuildDue = true;
    QPointer<MultiRunSheet> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        self->_rebuildDue = false;
        self->rebuild();
    });
}

void MultiRunSheet::refreshBar()
{
    QPointer<MultiRunSheet> self(this);
    auto later = [self](std::function<void(MultiRunSheet &)> act) {
        return [self, act] {
            QTimer::singleShot(0, self, [self, act] {
                if (self) act(*self);
            });
        };
    };
    SheetBar::Options options;
    options.cancelLabel = runText(_language, "cancel");
    options.cancelKey = QStringLiteral("run-sheet-cancel");
    QString title;
    switch (_step) {
    case Step::compose:
        title = runText(_language, "title");
        options.onCancel = later([](MultiRunSheet &s) {
            if (s._close) s._close();
        });
        options.doneLabel = runText(_language, "review");
        options.doneKey = QStringLiteral("run-review-action");
        if (ready()) options.onDone = later([](MultiRunSheet &s) { s.goTo(Step::review); });
        break;
    case Step::review: {
        const qint64 n = qint64(targets().size());
        title = runPluralText(_language, "review", n);
        options.onCancel = later([](MultiRunSheet &s) { s.goTo(Step::compose); });
        options.doneLabel = runPluralText(_language, "run", n);
        options.doneKey = QStringLiteral("run-go");
        if (n > 0) options.onDone = later([](MultiRunSheet &s) { s.start(); });
        break;
    }
    case Step::results:
        title = runText(_language, "results");
        if (_run && !_run->finished())
            options.onCancel = [self] {
                if (self && self->_run) self->_run->cancel();
            };
        options.doneLabel = runText(_language, "close");
        options.doneKey = QStringLiteral("run-close");
        options.onDone = later([](MultiRunSheet &s) {
            if (s._close) s._close();
        });
        break;
    }
    auto *bar = new SheetBar(title, options);
    if (_bar) {
        delete _column->replaceWidget(_bar, bar);
        _bar->hide();
        _bar->deleteLater();
    } else {
        _column->insertWidget(0, bar);
    }
    _bar = bar;
}

void MultiRunSheet::rebuild()
{
    refreshBar();
    if (_body) {
        _body->hide();
        _body->deleteLater();
    }
    _variables = nullptr;
    _body = _step == Step::compose ? composeBody() : _step == Step::review ? reviewBody() : resultsBody();
    _column->addWidget(_body, 1);
}

void MultiRunSheet::refreshVariables()
{
    if (!_variables) return;
    QPointer<MultiRunSheet> self(this);
    while (QLayoutItem *item = _variables->layout()->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    std::vector<QWidget *> rows;
    for (const QString &name : ::snippets::snippetVariables(_script)) {
        FieldRow::Options options;
        options.monospace = true;
        options.key = QStringLiteral("run-var-") + name;
        rows.push_back(new FieldRow(
            runText(_language, "valueOf", {{QStringLiteral("name"), name}}), _values.value(name),
            [self, name](const QString &text) {
                if (self) self->setValue(name, text);
            },
            options));
    }
    if (!rows.empty()) _variables->layout()->addWidget(new Section(rows, Section::Options{}));
    _variables->setVisible(!rows.empty());
}

QWidget *MultiRunSheet::composeBody()
{
    QPointer<MultiRunSheet> self(this);
    std::vector<QWidget *> parts;
    auto *command = new TextAreaRow(
        _script,
        [self](const QString &text) {
            if (self) self->setScript(text);
        },
        QStringLiteral("uptime"), 4, true);
    command->setObjectName(QStringLiteral("run-command-") + QString::number(_fieldGeneration));
    command->setFont(kit::T::monoFont(15));
    command->setMaximumHeight(command->heightForLines(10));
    std::vector<QWidget *> commandRows{command};
    if (!_connections.data().snippets.empty()) {
        ValueRow::Options saved;
        saved.key = QStringLiteral("run-saved");
        saved.onTap = [self] {
            if (self) self->pickSaved();
        };
        commandRows.push_back(new ValueRow(runText(_language, "useSaved"), saved));
    }
    Section::Options commandSection;
    commandSection.header = runText(_language, "command");
    parts.push_back(new Section(commandRows, commandSection));

    _variables = new QWidget;
    new QVBoxLayout(_variables);
    _variables->layout()->setContentsMargins(0, 0, 0, 0);
    parts.push_back(_variables);
    refreshVariables();

    std::vector<QWidget *> hostRows;
    for (const auto &host : _hosts) {
        ValueRow::Options row;
        row.chevron = false;
        row.key = QStringLiteral("run-target-") + host->id;
        if (isProduction(*host))
            row.trailing = new TextBlock(runText(_language, "production"), Ws::subhead, Ws::danger, 1, 600);
        hostRows.push_back(new ValueRow(host->title(_language), row));
    }
    Section::Options targetsSection;
    targetsSection.header = runText(_language, "goesTo");
    targetsSection.footer = runText(_language, "note");
    parts.push_back(new Section(hostRows, targetsSection));
    auto *list = new SheetList(parts, 24);
    list->setObjectName(QStringLiteral("run-compose"));
    return list;
}

QCoro::Task<void> MultiRunSheet::pickSaved()
{
    QPointer<MultiRunSheet> self(this);
    std::vector<SheetAction> actions;
    std::vector<std::shared_ptr<vault::Snippet>> snippets;
    for (const auto &snippet : _connections.data().snippets) {
        SheetAction action;
        action.label = snippet->label.isEmpty() ? snippet->script : snippet->label;
        action.value = QVariant(int(snippets.size()));
        actions.push_back(action);
        snippets.push_back(snippet);
    }
    const QString title = runText(_language, "useSaved");
    auto choosing = PhoneDialogs::chooseAction(this, std::move(actions), title);
    const QVariant chosen = co_await std::move(choosing);
    if (!self || !chosen.isValid()) co_return;
    const int index = chosen.toInt();
    if (index >= 0 && index < int(snippets.size())) useSaved(snippets[size_t(index)]);
}

QWidget *MultiRunSheet::reviewBody()
{
    QPointer<MultiRunSheet> self(this);
    const QString command = finalCommand();
    const QStringList warnings = ::snippets::runWarnings(_language, command);
    const auto to = targets();
    const auto production = std::count_if(to.begin(), to.end(), [this](const auto &h) { return isProduction(*h); });
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (production > 0 || !warnings.isEmpty()) {
        auto *strip = new QWidget;
        strip->setObjectName(QStringLiteral("run-danger-strip"));
        strip->setFixedHeight(3);
        strip->setAutoFillBackground(true);
        QPalette p = strip->palette();
        p.setColor(QPalette::Window, Ws::danger.resolve(this));
        strip->setPalette(p);
        column->addWidget(strip);
    }
    std::vector<QWidget *> parts;
    auto *text = plainLabel(command, Ws::label, this, true);
    text->setObjectName(QStringLiteral("run-final-command"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Section::Options commandSection;
    commandSection.header = runText(_language, "command");
    parts.push_back(new Section({padded(text, {16, 11, 16, 11})}, commandSection));

    std::vector<QWidget *> rows;
    for (const auto &host : _hosts) {
        const bool out = _excluded.contains(host->id);
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("run-review-") + host->id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 6, 8, 6);
        line->setSpacing(8);
        line->addWidget(plainLabel(host->title(_language), out ? Ws::tertiary : Ws::label, this, false, out), 1);
        if (isProduction(*host))
            line->addWidget(new TextBlock(runText(_language, "production"), Ws::subhead, Ws::danger, 1, 600));
        const QString id = host->id;
        line->addWidget(new BarText(
            runText(_language, out ? "include" : "exclude"),
            [self, id] {
                QTimer::singleShot(0, self, [self, id] {
                    if (self) self->toggleExcluded(id);
                });
            },
            false, QStringLiteral("run-exclude-") + id));
        rows.push_back(row);
    }
    QStringList footer = warnings;
    if (production > 0) footer << runPluralText(_language, "production", production);
    Section::Options targetsSection;
    targetsSection.header = runText(_language, "goesTo");
    targetsSection.footer = footer.join(QLatin1Char('\n'));
    targetsSection.footerIsError = true;
    auto *targetsPart = new Section(rows, targetsSection);
    targetsPart->setObjectName(QStringLiteral("run-review-targets"));
    parts.push_back(targetsPart);
    auto *list = new SheetList(parts, 24);
    list->setObjectName(QStringLiteral("run-review"));
    column->addWidget(list, 1);
    return box;
}

QWidget *MultiRunSheet::resultsBody()
{
    QPointer<MultiRunSheet> self(this);
    std::vector<QWidget *> parts;
    if (!_run) return new SheetList(parts, 24);
    auto *progress = new TextBlock(runText(_language, "progress",
                                           {{QStringLiteral("a"), QString::number(_run->finishedCount())},
                                            {QStringLiteral("b"), QString::number(_run->items().size())},
                                            {QStringLiteral("c"), QString::number(_run->succeeded())},
                                            {QStringLiteral("d"), QString::number(_run->failed())}}),
                                   Ws::subhead, Ws::label, 2, 600);
    progress->setObjectName(QStringLiteral("run-progress"));
    parts.push_back(padded(progress, {20, 12, 20, 0}));
    if (const auto summary = ::snippets::exitSummary(_language, _run->items())) {
        auto *line = new TextBlock(*summary, Ws::footnote, Ws::secondary, 2);
        line->setObjectName(QStringLiteral("run-exit-summary"));
        parts.push_back(padded(line, {20, 4, 20, 0}));
    }
    auto *filter = new SegmentedChoice(
        {runText(_language, "all"), runText(_language, "filterSucceeded"), runText(_language, "filterFailed")}, _filter,
        [self](int chosen) {
            QTimer::singleShot(0, self, [self, chosen] {
                if (self) self->setFilter(chosen);
            });
        },
        QStringLiteral("run-filter"));
    parts.push_back(padded(filter, {16, 10, 16, 0}));

    std::vector<QWidget *> rows;
    for (RunItem *item : _run->items()) {
        const RunState state = item->state();
        const bool pass = _filter == 0 || (_filter == 1 && state == RunState::succeeded) ||
            (_filter == 2 && (state == RunState::failed || state == RunState::timedOut));
        if (!pass || !item->host()) continue;
        const QString id = item->host()->id;
        const bool open = _expanded == id;
        QString subtitle = ::snippets::runStateText(_language, *item);
        if (item->elapsed)
            subtitle += QStringLiteral(", ") + QString::number(double(item->elapsed->count()) / 1000.0, 'f', 1) +
                QStringLiteral(" s");
        ValueRow::Options row;
        row.subtitle = subtitle;
        row.leading = new StateMark(state);
        row.trailing = new Chevron(open);
        row.chevron = false;
        row.key = QStringLiteral("run-item-") + id;
        row.onTap = [self, id] {
            QTimer::singleShot(0, self, [self, id] {
                if (self) self->toggleExpanded(id);
            });
        };
        auto *view = new ValueRow(item->host()->title(_language), row);
        rows.push_back(view);
        if (open) {
            QString text = ::snippets::itemOutputText(_language, *item);
            if (text.isEmpty()) text = runText(_language, "noOutput");
            auto *output = plainLabel(text, Ws::label, this, true);
            output->setObjectName(QStringLiteral("run-output-") + id);
            output->setTextInteractionFlags(Qt::TextSelectableByMouse);
            output->setContentsMargins(16, 8, 16, 8);
            auto *scroll = new QScrollArea;
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidget(output);
            output->setAutoFillBackground(false); // the scroll area fills what it is given
            scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setWidgetResizable(false);
            scroll->setFixedHeight(std::min(output->sizeHint().height() + 16, 260));
            scroll->viewport()->setAutoFillBackground(false);
            rows.push_back(scroll);
        }
    }
    parts.push_back(new Section(rows, Section::Options{}));
    auto *list = new SheetList(parts, 24);
    list->setObjectName(QStringLiteral("run-results"));
    return list;
}

QCoro::Task<void> showMultiRunPhone(QWidget *context, app::ToolConnections &connections,
                                    std::vector<std::shared_ptr<vault::Host>> hosts,
                                    std::shared_ptr<vault::Snippet> snippet)
{
    if (!context) co_return;
    auto sheetRef = std::make_shared<QPointer<FittedSheet>>();
    auto *page = new MultiRunSheet(connections, std::move(hosts), std::move(snippet), [sheetRef] {
        if (*sheetRef) (*sheetRef)->close();
    });
    FittedSheet *sheet = FittedSheet::open(context, page);
    sheet->setObjectName(QStringLiteral("multi-run-sheet-frame"));
    *sheetRef = sheet;
    co_await files::untilClosed(sheet);
}

} // namespace mobile::snippets
