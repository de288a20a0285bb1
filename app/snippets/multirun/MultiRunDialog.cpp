#include "app/snippets/multirun/MultiRunDialog.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/sessions/ToolConnections.h"
#include "app/snippets/CodeBox.h"
#include "app/workspace/ServerPicker.h"
#include "core_api/ShownText.h"
#include "data/snippets/SnippetVars.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Snippet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace snippets {

namespace {

using kit::T;

QScrollArea *scrolling(QWidget *content, int maxHeight)
{
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setMaximumHeight(maxHeight);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    area->setWidget(content);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return area;
}

// A result row: the whole row answers a click, highlighted while the pointer is over it.
class ResultRow final : public QWidget {
public:
    explicit ResultRow(std::function<void()> onClick) : _onClick(std::move(onClick))
    {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(28);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onClick) {
            auto click = _onClick; // the click may rebuild the list this row is in
            click();
        }
    }
    void paintEvent(QPaintEvent *) override
    {
        if (!underMouse()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(T::hover());
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }

private:
    std::function<void()> _onClick;
};

QComboBox *choices(const QString &name, const std::vector<std::pair<QString, int>> &options, int current)
{
    auto *box = new QComboBox;
    box->setObjectName(name);
    box->setFont(T::font(13));
    for (const auto &[label, value] : options) {
        box->addItem(label, value);
        if (value == current) box->setCurrentIndex(box->count() - 1);
    }
    return box;
}

QWidget *envBar(const QColor &colour)
{
    auto *bar = new QWidget;
    bar->setFixedSize(3, 14);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px;").arg(colour.name(QColor::HexArgb)));
    return bar;
}

} // namespace

MultiRunDialog::RunMaker &MultiRunDialog::runMaker()
{
    static RunMaker maker = [](app::ToolConnections &connections, QString command,
                               std::vector<std::shared_ptr<vault::Host>> hosts, int concurrency,
                               std::optional<std::chrono::seconds> timeout) {
        return newMultiRun(connections, std::move(command), std::move(hosts), concurrency, timeout);
    };
    return maker;
}

MultiRunDialog::MultiRunDialog(app::ToolConnections &connections, std::vector<std::shared_ptr<vault::Host>> hosts,
                               std::shared_ptr<vault::Snippet> snippet, QWidget *parent)
    : QWidget(parent), _connections(connections), _alive(&connections.lifetime()), _language(connections.language())
{
    setObjectName(QStringLiteral("multi-run-dialog"));
    setFixedWidth(640);
    for (const auto &host : hosts)
        if (host) _chosen.insert(host->id);
    _openedWithHosts = !_chosen.isEmpty();
    if (snippet) {
        _snippetId = snippet->id;
        _command = snippet->script;
        if (!_openedWithHosts)
            for (const auto &host : _connections.data().snippetTargets(*snippet)) _chosen.insert(host->id);
    }
    QPointer<MultiRunDialog> self(this);
    _back = new kit::FlatButton(runText(_language, "cancel"), nullptr);
    _back->setObjectName(QStringLiteral("run-back"));
    _next = new kit::PrimaryButton(runText(_language, "review"), nullptr);
    _next->setObjectName(QStringLiteral("run-next"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

MultiRunDialog::~MultiRunDialog()
{
    // Cancels the servers that have not finished; a finished run is only released.
    _run.reset();
}

std::vector<QWidget *> MultiRunDialog::actions() const { return {_back, _next}; }

void MultiRunDialog::setTitleLabel(kit::KitLabel *label)
{
    _titleLabel = label;
    if (_titleLabel) _titleLabel->setText(title());
}

QString MultiRunDialog::title() const
{
    switch (_step) {
    case Step::compose:
        return runText(_language, "title");
    case Step::review:
        return runPluralText(_language, "review", qint64(targets().size()));
    case Step::results:
        return runText(_language, "results");
    }
    return {};
}

std::vector<std::shared_ptr<vault::Host>> MultiRunDialog::allHosts() const
{
    if (!_alive) return {};
    // The hosts a server picker offers: those of every open vault, whatever scope the lists show.
    const auto pickable = workspace::pickableHosts(_connections.data());
    return {pickable.begin(), pickable.end()};
}

std::vector<std::shared_ptr<vault::Host>> MultiRunDialog::targets() const
{
    std::vector<std::shared_ptr<vault::Host>> out;
    for (const auto &host : allHosts())
        if (_chosen.contains(host->id) && !_excluded.contains(host->id)) out.push_back(host);
    return out;
}

QString MultiRunDialog::finalCommand() const { return fillSnippet(_command, _values); }

bool MultiRunDialog::ready() const
{
    if (_command.trimmed().isEmpty() || _chosen.isEmpty()) return false;
    const QStringList names = snippetVariables(_command);
    return std::all_of(names.begin(), names.end(), [this](const QString &n) { return !_values.value(n).isEmpty(); });
}

std::shared_ptr<vault::Snippet> MultiRunDialog::chosenSnippet() const
{
    if (!_snippetId || !_alive) return nullptr;
    for (const auto &snippet : _connections.data().snippets)
        if (snippet->id == *_snippetId) return snippet;
    return nullptr;
}

bool MultiRunDialog::isProduction(const vault::Host &host) const
{
    return _alive && _connections.data().effectiveEnvironment(host) == QLatin1String("production");
}

bool MultiRunDialog::canRemember() const
{
    const auto snippet = chosenSnippet();
    return snippet && _connections.data().canWriteIn(snippet->vaultId);
}

void MultiRunDialog::setCommand(const QString &command)
{
    if (command == _command) return;
    const QStringList before = snippetVariables(_command);
    _command = command;
    if (snippetVariables(_command) != before) rebuildVariables();
    refreshButtons();
}

void MultiRunDialog::setValue(const QString &name, const QString &value)
{
    _values.insert(name, value);
    refreshButtons();
}

void MultiRunDialog::chooseSnippet(const std::optional<QString> &snippetId)
{
    _snippetId = snippetId;
    const auto snippet = chosenSnippet();
    _command = snippet ? snippet->script : QString();
    _values.clear();
    if (snippet && snippet->targetIds && !snippet->targetIds->isEmpty() && !_openedWithHosts) {
        _chosen.clear();
        for (const auto &host : _connections.data().snippetTargets(*snippet)) _chosen.insert(host->id);
    }
    // The command field is made again to show the new script.
    rebuild();
}

void MultiRunDialog::choose(const QString &hostId, bool on)
{
    if (on) _chosen.insert(hostId);
    else _chosen.remove(hostId);
    refreshButtons();
}

void MultiRunDialog::addGroup(const QString &groupId)
{
    const auto &data = _connections.data();
    const auto hosts = allHosts();
    QSet<QString> visited;
    std::function<void(const QString &)> visit = [&](const QString &id) {
        if (visited.contains(id)) return;
        visited.insert(id);
        for (const auto &host : hosts)
            if (host->groupId == id) _chosen.insert(host->id);
        for (const auto &group : data.groups)
            if (group->parentId == id) visit(group->id);
    };
    visit(groupId);
    rebuildHostList();
    refreshButtons();
}

void MultiRunDialog::selectAll()
{
    for (const auto &host : allHosts()) _chosen.insert(host->id);
    rebuildHostList();
    refreshButtons();
}

void MultiRunDialog::setExcluded(const QString &hostId, bool out)
{
    if (out) _excluded.insert(hostId);
    else _excluded.remove(hostId);
    rebuild();
}

void MultiRunDialog::setFilter(Filter filter)
{
    _filter = filter;
    rebuild();
}

void MultiRunDialog::expand(const QString &hostId)
{
    if (_expanded == hostId) _expanded.reset();
    else _expanded = hostId;
    rebuild();
}

void MultiRunDialog::goTo(Step step)
{
    if (step == Step::review && !ready()) return;
    _step = step;
    rebuild();
}

void MultiRunDialog::saveTargets()
{
    const auto snippet = chosenSnippet();
    if (!_remember || !snippet || !_connections.data().canWriteIn(snippet->vaultId)) return;
    // Excluded hosts stay among the saved ones: they were left out of this run only.
    QStringList ids;
    for (const auto &host : allHosts())
        if (_chosen.contains(host->id)) ids << host->id;
    snippet->targetIds = ids;
    _connections.data().changed(snippet->id);
}

void MultiRunDialog::start()
{
    if (_run || targets().empty() || !_alive) return;
    saveTargets();
    std::optional<std::chrono::seconds> timeout;
    if (_timeoutSeconds > 0) timeout = std::chrono::seconds(_timeoutSeconds);
    _run = runMaker()(_connections, finalCommand(), targets(), _concurrency, timeout);
    _step = Step::results;
    connect(_run.get(), &MultiRun::changed, this, &MultiRunDialog::scheduleRebuild);
    for (RunItem *item : _run->items()) connect(item, &RunItem::changed, this, &MultiRunDialog::scheduleRebuild);
    rebuild();
    _run->start();
}

void MultiRunDialog::cancelRun()
{
    if (_run) _run->cancel();
}

void MultiRunDialog::close() { kit::closeDialogWith(this, QVariant()); }

void MultiRunDialog::scheduleRebuild()
{
    // Output comes in many chunks; the results are drawn once per turn of the event loop.
    if (_rebuildDue) return;
    _rebuildDue = true;
    QPointer<MultiRunDialog> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        self->_rebuildDue = false;
        self->rebuild();
    });
}

void MultiRunDialog::refreshButtons()
{
    QPointer<MultiRunDialog> self(this);
    auto call = [self](void (MultiRunDialog::*member)()) {
        return [self, member] {
            if (self) (self.data()->*member)();
        };
    };
    if (_titleLabel) _titleLabel->setText(title());
    switch (_step) {
    case Step::compose:
        _back->setVisible(true);
        _back->setLabel(runText(_language, "cancel"), std::nullopt, 13, 500);
        _back->setOnPressed(call(&MultiRunDialog::close));
        _next->setLabel(runText(_language, "review"), std::nullopt, 13, 600);
        _next->setTone(kit::ButtonTone::primary);
        if (ready())
            _next->setOnPressed([self] {
                if (self) self->goTo(Step::review);
            });
        else _next->setOnPressed(nullptr);
        break;
    case Step::review: {
        const auto to = targets();
        const bool production = std::any_of(to.begin(), to.end(), [this](const auto &h) { return isProduction(*h); });
        _back->setVisible(true);
        _back->setLabel(runText(_language, "back"), std::nullopt, 13, 500);
        _back->setOnPressed([self] {
            if (self) self->goTo(Step::compose);
        });
        _next->setLabel(runPluralText(_language, "run", qint64(to.size())), std::nullopt, 13, 600);
        _next->setTone(production || !runWarnings(_language, finalCommand()).isEmpty() ? kit::ButtonTone::danger
                                                                                       : kit::ButtonTone::primary);
        if (to.empty()) _next->setOnPressed(nullptr);
        else _next->setOnPressed(call(&MultiRunDialog::start));
        break;
    }
    case Step::results:
        _back->setVisible(_run && !_run->finished());
        _back->setObjectName(QStringLiteral("run-cancel"));
        _back->setLabel(runText(_language, "cancel"), std::nullopt, 13, 500);
        _back->setForeground(kit::ColourRole(&T::danger));
        _back->setOnPressed(call(&MultiRunDialog::cancelRun));
        _next->setObjectName(QStringLiteral("run-close"));
        _next->setLabel(runText(_language, "close"), std::nullopt, 13, 600);
        _next->setTone(kit::ButtonTone::primary);
        _next->setOnPressed(call(&MultiRunDialog::close));
        break;
    }
}

void MultiRunDialog::rebuild()
{
    int scroll = -1;
    if (_body) {
        if (auto *list = _body->findChild<QScrollArea *>(QStringLiteral("run-result-list")))
            scroll = list->verticalScrollBar() ? list->verticalScrollBar()->value() : -1;
        _body->hide();
        _body->deleteLater();
    }
    _variables = nullptr;
    _hostList = nullptr;
    _body = _step == Step::compose ? composeStep() : _step == Step::review ? reviewStep() : resultsStep();
    _column->addWidget(_body);
    if (scroll >= 0)
        if (auto *list = _body->findChild<QScrollArea *>(QStringLiteral("run-result-list")))
            list->verticalScrollBar()->setValue(scroll);
    refreshButtons();
}

QWidget *MultiRunDialog::composeStep()
{
    QPointer<MultiRunDialog> self(this);
    const auto &data = _connections.data();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("run-compose"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    const auto &snippets = data.snippets;
    if (!snippets.empty()) {
        column->addWidget(new kit::FormLabel(runText(_language, "savedCommand")));
        auto *pick = new QComboBox;
        pick->setObjectName(QStringLiteral("run-snippet"));
        pick->setFont(T::font(13));
        pick->addItem(runText(_language, "writtenHere"), QString());
        for (const auto &snippet : snippets) {
            const QString name = snippet->label.isEmpty() ? snippet->script.section(QLatin1Char('\n'), 0, 0)
                                                          : snippet->label;
            pick->addItem(core::shownFromServer(name), snippet->id);
            if (_snippetId == snippet->id) pick->setCurrentIndex(pick->count() - 1);
        }
        connect(pick, &QComboBox::activated, this, [self, pick](int index) {
            if (!self) return;
            const QString id = pick->itemData(index).toString();
            // Deferred: choosing rebuilds the step this box is in.
            QTimer::singleShot(0, self, [self, id] {
                if (self) self->chooseSnippet(id.isEmpty() ? std::nullopt : std::optional(id));
            });
        });
        column->addWidget(pick);
    }

    kit::Field::Options options;
    options.label = runText(_language, "command");
    options.value = _command;
    options.monospace = true;
    options.maxLines = 4;
    options.autofocus = !_snippetId;
    auto *field = new kit::Field(options);
    field->setObjectName(QStringLiteral("run-command-") + _snippetId.value_or(QStringLiteral("null")));
    connect(field, &kit::Field::changed, this, [self](const QString &text) {
        if (self) self->setCommand(text);
    });
    column->addWidget(field);

    _variables = new QWidget;
    new QVBoxLayout(_variables);
    _variables->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_variables);
    rebuildVariables();

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new kit::KitLabel(runText(_language, "servers"), T::font(13, 600), &T::text));
    header->addStretch(1);
    if (!data.groups.empty()) {
        auto *addGroup = new kit::FlatButton(runText(_language, "addGroup"), nullptr);
        addGroup->setObjectName(QStringLiteral("run-add-group"));
        QPointer<kit::FlatButton> button(addGroup);
        addGroup->setOnPressed([self, button] {
            if (!self || !button) return;
            QMenu menu(button);
            for (const auto &group : self->_connections.data().groups) {
                const QString name = group->label.isEmpty() ? runText(self->_language, "newGroup") : group->label;
                const QString id = group->id;
                menu.addAction(core::shownFromServer(name), self, [self, id] {
                    if (self) self->addGroup(id);
                });
            }
            menu.exec(button->mapToGlobal(QPoint(0, button->height())));
        });
        header->addWidget(addGroup);
    }
    auto *all = new kit::FlatButton(runText(_language, "selectAll"), [self] {
        if (self) self->selectAll();
    });
    all->setObjectName(QStringLiteral("run-select-all"));
    header->addWidget(all);
    column->addLayout(header);

    _hostList = new QWidget;
    new QVBoxLayout(_hostList);
    _hostList->layout()->setContentsMargins(0, 0, 0, 0);
    _hostList->layout()->setSpacing(2);
    column->addWidget(scrolling(_hostList, 190));
    rebuildHostList();

    if (canRemember()) {
        const auto snippet = chosenSnippet();
        auto *remember = new QCheckBox(runText(_language, "rememberTargets"));
        remember->setObjectName(QStringLiteral("run-remember-targets"));
        remember->setFont(T::font(13));
        remember->setChecked(_remember);
        connect(remember, &QCheckBox::toggled, this, [self](bool on) {
            if (self) self->setRememberTargets(on);
        });
        column->addWidget(remember);
        if (snippet->targetIds && !snippet->targetIds->isEmpty()) {
            const qint64 n = qint64(data.snippetTargets(*snippet).size());
            auto *saved = new kit::KitLabel(
                runText(_language, "savedTargets", {{QStringLiteral("n"), QString::number(n)}}), T::font(12),
                &T::textMuted);
            saved->setObjectName(QStringLiteral("run-saved-targets"));
            saved->setContentsMargins(24, 0, 0, 0);
            column->addWidget(saved);
        }
    }

    auto *limits = new QHBoxLayout;
    limits->setSpacing(16);
    auto *atOnce = new QVBoxLayout;
    atOnce->addWidget(new kit::FormLabel(runText(_language, "atOnce")));
    auto *concurrency = choices(QStringLiteral("run-concurrency"), {{"1", 1}, {"4", 4}, {"8", 8}, {"16", 16}},
                                _concurrency);
    connect(concurrency, &QComboBox::activated, this, [self, concurrency](int index) {
        if (self) self->setConcurrency(concurrency->itemData(index).toInt());
    });
    atOnce->addWidget(concurrency);
    limits->addLayout(atOnce, 1);
    auto *stopAfter = new QVBoxLayout;
    stopAfter->addWidget(new kit::FormLabel(runText(_language, "stopAfter")));
    auto *timeout = choices(QStringLiteral("run-timeout"),
                            {{runText(_language, "s30"), 30},
                             {runText(_language, "m2"), 120},
                             {runText(_language, "m10"), 600},
                             {runText(_language, "m60"), 3600},
                             {runText(_language, "noLimit"), 0}},
                            _timeoutSeconds);
    connect(timeout, &QComboBox::activated, this, [self, timeout](int index) {
        if (self) self->setTimeoutSeconds(timeout->itemData(index).toInt());
    });
    stopAfter->addWidget(timeout);
    limits->addLayout(stopAfter, 1);
    column->addLayout(limits);
    return box;
}

void MultiRunDialog::rebuildVariables()
{
    if (!_variables) return;
    QPointer<MultiRunDialog> self(this);
    while (QLayoutItem *item = _variables->layout()->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    for (const QString &name : snippetVariables(_command)) {
        kit::Field::Options options;
        options.label = runText(_language, "valueOf", {{QStringLiteral("name"), name}});
        options.value = _values.value(name);
        options.monospace = true;
        auto *field = new kit::Field(options);
        field->setObjectName(QStringLiteral("run-var-") + name);
        connect(field, &kit::Field::changed, this, [self, name](const QString &text) {
            if (self) self->setValue(name, text);
        });
        _variables->layout()->addWidget(field);
    }
    _variables->setVisible(!snippetVariables(_command).isEmpty());
}

void MultiRunDialog::rebuildHostList()
{
    if (!_hostList) return;
    QPointer<MultiRunDialog> self(this);
    while (QLayoutItem *item = _hostList->layout()->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    const auto hosts = allHosts();
    for (const auto &host : hosts) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        const QString title = host->title(_language);
        auto *check = new QCheckBox(core::shownFromServer(title));
        check->setObjectName(QStringLiteral("run-host-") + title);
        check->setFont(T::font(13));
        check->setChecked(_chosen.contains(host->id));
        const QString id = host->id;
        connect(check, &QCheckBox::toggled, this, [self, id](bool on) {
            if (self) self->choose(id, on);
        });
        line->addWidget(check, 1);
        if (isProduction(*host))
            line->addWidget(new kit::KitLabel(runText(_language, "production"), T::font(12, 500), &T::production));
        _hostList->layout()->addWidget(row);
    }
    static_cast<QVBoxLayout *>(_hostList->layout())->addStretch(1);
    if (auto *area = qobject_cast<QScrollArea *>(_hostList->parentWidget() ? _hostList->parentWidget()->parentWidget()
                                                                           : nullptr))
        area->setMinimumHeight(std::min(190, int(hosts.size()) * 28));
}

QWidget *MultiRunDialog::reviewStep()
{
    QPointer<MultiRunDialog> self(this);
    const auto &data = _connections.data();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("run-review"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    const QString command = finalCommand();
    auto *text = new kit::KitLabel(command, T::monoFont(13), &T::text);
    text->setObjectName(QStringLiteral("run-final-command"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setWordWrap(true);
    auto *commandArea = scrolling(new CodeBox(text), 130);
    commandArea->setMinimumHeight(std::min(130, text->sizeHint().height() + 22));
    column->addWidget(commandArea);

    column->addWidget(new kit::KitLabel(runText(_language, "goesTo"), T::font(13, 600), &T::text));
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    int shown = 0;
    for (const auto &host : allHosts()) {
        if (!_chosen.contains(host->id)) continue;
        ++shown;
        const QString title = host->title(_language);
        const bool out = _excluded.contains(host->id);
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("run-review-") + title);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        const vault::Environment environment = kit::widgets::environmentOf(data, host.get());
        line->addWidget(envBar(kit::widgets::environmentColour(environment).value_or(T::lineStrong())));
        QFont font = T::font(13);
        font.setStrikeOut(out);
        line->addWidget(new kit::KitLabel(core::shownFromServer(title), font,
                                          out ? kit::ColourRole(&T::textFaint) : kit::ColourRole(&T::text)));
        if (isProduction(*host))
            line->addWidget(new kit::KitLabel(runText(_language, "production"), T::font(12, 500), &T::production));
        line->addStretch(1);
        const QString id = host->id;
        auto *toggle = new kit::FlatButton(runText(_language, out ? "include" : "exclude"), [self, id, out] {
            if (!self) return;
            QTimer::singleShot(0, self, [self, id, out] {
                if (self) self->setExcluded(id, !out);
            });
        });
        toggle->setObjectName(QStringLiteral("run-exclude-") + title);
        line->addWidget(toggle);
        rows->addWidget(row);
    }
    rows->addStretch(1);
    auto *area = scrolling(list, 230);
    area->setMinimumHeight(std::min(230, shown * 36));
    column->addWidget(area);

    for (const QString &warning : runWarnings(_language, command)) {
        auto *label = new kit::KitLabel(warning, T::font(13), &T::danger);
        label->setObjectName(QStringLiteral("run-warning"));
        label->setWordWrap(true);
        column->addWidget(label);
    }
    const auto to = targets();
    const auto production = std::count_if(to.begin(), to.end(), [this](const auto &h) { return isProduction(*h); });
    if (production > 0) {
        auto *label = new kit::KitLabel(runPluralText(_language, "production", production), T::font(13, 500),
                                        &T::danger);
        label->setObjectName(QStringLiteral("run-production"));
        column->addWidget(label);
    }
    auto *note = new kit::KitLabel(runText(_language, "note"), T::font(12), &T::textMuted);
    note->setWordWrap(true);
    column->addWidget(note);
    return box;
}

QWidget *MultiRunDialog::resultsStep()
{
    QPointer<MultiRunDialog> self(this);
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("run-results"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (!_run) return box;

    auto *progress = new kit::KitLabel(runText(_language, "progress",
                                               {{QStringLiteral("a"), QString::number(_run->finishedCount())},
                                                {QStringLiteral("b"), QString::number(_run->items().size())},
                                                {QStringLiteral("c"), QString::number(_run->succeeded())},
                                                {QStringLiteral("d"), QString::number(_run->failed())}}),
                                       T::font(13, 500), &T::text);
    progress->setObjectName(QStringLiteral("run-progress"));
    column->addWidget(progress);
    if (const auto summary = exitSummary(_language, _run->items())) {
        auto *label = new kit::KitLabel(*summary, T::font(12), &T::textMuted);
        label->setObjectName(QStringLiteral("run-exit-summary"));
        column->addWidget(label);
    }

    auto *filters = new QHBoxLayout;
    filters->setSpacing(6);
    const std::pair<Filter, const char *> kinds[] = {
        {Filter::all, "all"}, {Filter::succeeded, "succeeded"}, {Filter::failed, "failed"}};
    for (const auto &[filter, name] : kinds) {
        const char *key = filter == Filter::all ? "all"
            : filter == Filter::succeeded       ? "filterSucceeded"
                                                : "filterFailed";
        kit::FlatButton::Options options;
        if (filter == _filter) {
            options.colour = &T::amberWash;
            options.tone = kit::ButtonTone::secondary;
        }
        const Filter f = filter;
        auto *button = new kit::FlatButton(
            runText(_language, key),
            [self, f] {
                if (!self) return;
                QTimer::singleShot(0, self, [self, f] {
                    if (self) self->setFilter(f);
                });
            },
            options);
        button->setObjectName(QStringLiteral("run-filter-") + QLatin1String(name));
        filters->addWidget(button);
    }
    filters->addStretch(1);
    column->addLayout(filters);

    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    int height = 0;
    for (RunItem *item : _run->items()) {
        const RunState state = item->state();
        const bool pass = _filter == Filter::all || (_filter == Filter::succeeded && state == RunState::succeeded) ||
            (_filter == Filter::failed && (state == RunState::failed || state == RunState::timedOut));
        if (!pass || !item->host()) continue;
        const QString id = item->host()->id;
        const QString title = item->host()->title(_language);
        const bool open = _expanded == id;
        auto *row = new ResultRow([self, id] {
            if (!self) return;
            QTimer::singleShot(0, self, [self, id] {
                if (self) self->expand(id);
            });
        });
        row->setObjectName(QStringLiteral("run-item-") + title);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(6, 0, 6, 0);
        line->setSpacing(8);
        line->addWidget(
            new kit::KitLabel(open ? QStringLiteral("▾") : QStringLiteral("▸"), T::font(12), &T::textMuted));
        auto *name = new kit::CellText(core::shownFromServer(title));
        line->addWidget(name, 1);
        const kit::ColourRole colour = state == RunState::succeeded      ? kit::ColourRole(&T::good)
            : (state == RunState::failed || state == RunState::timedOut) ? kit::ColourRole(&T::danger)
                                                                         : kit::ColourRole(&T::textMuted);
        auto *stateText = new kit::KitLabel(runStateText(_language, *item), T::font(12, 500), colour);
        stateText->setObjectName(QStringLiteral("run-state-") + title);
        line->addWidget(stateText);
        const QString time = item->elapsed
            ? QString::number(double(item->elapsed->count()) / 1000.0, 'f', 1) + QStringLiteral(" s")
            : QString();
        auto *timeText = new kit::KitLabel(time, T::font(12), &T::textMuted);
        timeText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        timeText->setMinimumWidth(56);
        line->addWidget(timeText);
        rows->addWidget(row);
        height += 28;
        if (open) {
            auto *output = new QPlainTextEdit;
            output->setObjectName(QStringLiteral("run-output-") + title);
            output->setReadOnly(true);
            output->setFont(T::monoFont(12));
            output->setLineWrapMode(QPlainTextEdit::NoWrap);
            output->setFrameShape(QFrame::NoFrame);
            output->setPlainText(itemOutputText(_language, *item));
            output->setMaximumHeight(200);
            output->setMinimumHeight(120);
            QPalette p = output->palette();
            p.setColor(QPalette::Base, Qt::transparent);
            p.setColor(QPalette::Text, T::text());
            output->setPalette(p);
            output->viewport()->setAutoFillBackground(false);
            auto *outputBox = new CodeBox(output);
            rows->addWidget(outputBox);
            height += 200;
        }
    }
    rows->addStretch(1);
    auto *area = scrolling(list, 340);
    area->setObjectName(QStringLiteral("run-result-list"));
    area->setMinimumHeight(std::min(340, height));
    column->addWidget(area);
    return box;
}

void showMultiRun(QWidget *context, app::ToolConnections &connections, std::vector<std::shared_ptr<vault::Host>> hosts,
                  std::shared_ptr<vault::Snippet> snippet)
{
    auto *dialog = new MultiRunDialog(connections, std::move(hosts), std::move(snippet));
    auto *card = new kit::DialogCard(dialog->title(), dialog, dialog->actions());
    card->setObjectName(QStringLiteral("multi-run-card"));
    dialog->setTitleLabel(card->title());
    [](QWidget *context, QWidget *card) -> QCoro::Task<void> {
        kit::ModalOptions options;
        options.dismissible = false;
        auto opening = kit::openDialog(context, card, options);
        co_await std::move(opening);
    }(context, card);
}

} // namespace snippets
