#include "app/workspace/views/SavedCommandsPage.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/ModalHost.h"
#include "app/kit/ModelColumn.h"
#include "app/kit/RowsModel.h"
#include "app/kit/T.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionQueries.h"
#include "app/sessions/TabLayouts.h"
#include "app/workspace/views/PanelTexts.h"
#include "app/workspace/views/PanelViews.h"
#include "data/vault/Models.h"
#include "terminal/PasteEncoding.h"
#include "terminal/session/TerminalSession.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace workspace {

using kit::T;

namespace {

QString withoutTrailingSpace(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    return text.left(end);
}

} // namespace

SavedCommandLists savedCommandsFor(const app::OpenVault &controller, const vault::Host *host, const QString &query)
{
    const QString q = query.trimmed().toLower();
    SavedCommandLists lists;
    for (const auto &snippet : controller.data().shownSnippets()) {
        if (!q.isEmpty() && !snippet->label.toLower().contains(q) && !snippet->script.toLower().contains(q)) continue;
        if (host && snippet->targetIds && snippet->targetIds->contains(host->id))
            lists.forThisServer.push_back(snippet);
        else lists.others.push_back(snippet);
    }
    return lists;
}

std::shared_ptr<vault::Snippet> duplicateSavedCommand(app::OpenVault &controller, const vault::Snippet &snippet)
{
    auto copy = std::make_shared<vault::Snippet>();
    copy->label = snippet.label.isEmpty()
        ? QString()
        : PanelTexts(controller.language()).t(QStringLiteral("copyOf"), {{QStringLiteral("label"), snippet.label}});
    copy->script = snippet.script;
    copy->package = snippet.package;
    copy->vaultId = snippet.vaultId;
    copy->targetIds = snippet.targetIds;
    controller.data().add(copy);
    return copy;
}

QString commandToSend(const QString &script)
{
    const QString text = terminal::snippetText(script);
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool control = u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0);
        if (!control || u == '\t' || u == '\n' || u == '\r') out.append(c);
    }
    return out;
}

QCoro::Task<bool> runInPane(app::Uses<app::OpenVault, app::TabLayouts> services, std::weak_ptr<app::TerminalPane> weak,
                            QString script)
{
    app::TabLayouts &controller = services;
    const QString command = commandToSend(script);
    auto pane = weak.lock();
    if (!pane || command.trimmed().isEmpty()) co_return false;
    app::Guarded<app::TabLayouts> guard(controller);
    if (controller.isProductionPane(*pane)) {
        const PanelTexts texts(services.get<app::OpenVault>().language());
        QStringList lines{
            texts.t(QStringLiteral("onHost"), {{QStringLiteral("name"), pane->host()->title(texts.language())}})};
        try {
            // The core's command check for the session.
            if (const auto warning = app::SessionQueries::commandWarningFor(pane->session().id(), command))
                lines << QString::fromStdString(warning->title);
        } catch (const std::exception &error) {
            // An unjudged command does not reach a production host.
            qWarning() << "A saved command was not checked:" << error.what();
            co_return false;
        }
        pane.reset();
        const auto runOnProductionText = texts.t(QStringLiteral("runOnProduction"));
        const auto runItText = texts.t(QStringLiteral("runIt"));
        const bool yes = co_await controller.confirmInput(runOnProductionText, command, lines, runItText);
        if (!yes || !guard) co_return false;
        pane = weak.lock();
        if (!pane) co_return false;
    }
    terminal::TerminalSession &session = pane->session();
    if (pane->disposed() || session.state() != terminal::SessionState::connected) co_return false;
    // All lines go as one paste (bracketed when the program asked for it), then one Return.
    session.paste(command);
    session.releaseReturn();
    co_return true;
}

void pasteInPane(app::TerminalPane &pane, const QString &script)
{
    if (pane.disposed()) return;
    const QString text = commandToSend(script);
    if (text.isEmpty()) return;
    pane.session().paste(text);
}

// --- SavedCommandsPage ---

SavedCommandsPage::SavedCommandsPage(Services services, app::TerminalPane &pane, QWidget *parent)
    : QWidget(parent), _services(services), _controller(services), _pane(pane.weak_from_this())
{
    setObjectName(QStringLiteral("saved-page"));
    const PanelTexts texts(_controller.language());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    QPointer<SavedCommandsPage> self(this);
    _search = panelSearch(
        texts.t(QStringLiteral("search")),
        [self](const QString &text) {
            if (!self) return;
            self->_query = text;
            self->refresh();
        },
        QStringLiteral("saved-search"));
    top->addWidget(_search, 1);
    auto *add = new kit::FlatButton(
        QString(),
        [self] {
            if (self) self->edit();
        },
        kit::FlatButton::Options{kit::AnyIcon::Source(icon::add), {}, {}, 32, std::nullopt, false});
    add->setObjectName(QStringLiteral("saved-add"));
    add->setToolTip(texts.t(QStringLiteral("newCommand")));
    add->setSemanticLabel(texts.t(QStringLiteral("newCommand")));
    top->addWidget(add);
    column->addLayout(top);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto *innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(0, 0, 0, 8);
    innerColumn->setSpacing(2);
    _stateColumn = new QVBoxLayout;
    _stateColumn->setSpacing(2);
    innerColumn->addLayout(_stateColumn);
    // A command keeps its row while the vault changes around it (a sync, an edit elsewhere): the
    // pointer's hover, keyboard focus and the place scrolled to stay.
    _lines = new kit::RowsModel(this);
    _shown = new kit::ModelColumn(*_lines, [this](const kit::RowsModel &rows, int at) { return row(rows, at); });
    _shown->layout()->setSpacing(2);
    innerColumn->addWidget(_shown);
    innerColumn->addStretch(1);
    scroll->setWidget(inner);
    inner->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    connect(&_controller.data(), &vault::AppData::updated, this, &SavedCommandsPage::refresh);
    refresh();
}

namespace {

// What a row of the list shows: a heading, the gap before the second heading, or a command.
struct SavedLine {
    enum Kind { heading, gap, command };
    Kind kind = command;
    QString label;
    QString script;
    bool operator==(const SavedLine &) const = default;
};

} // namespace

void SavedCommandsPage::refresh()
{
    auto pane = _pane.lock();
    const PanelTexts texts(_controller.language());
    const bool none = !pane || _controller.data().shownSnippets().empty();
    const SavedCommandLists lists = none ? SavedCommandLists{}
                                         : savedCommandsFor(_controller, pane->host().get(), _query);
    std::vector<kit::RowsModel::Row> rows;
    const auto add = [&rows](const vault::ItemList<vault::Snippet> &snippets) {
        for (const auto &snippet : snippets)
            rows.push_back(
                {snippet->id, QVariant::fromValue(SavedLine{SavedLine::command, snippet->label, snippet->script})});
    };
    if (!lists.forThisServer.empty()) {
        rows.push_back({QStringLiteral("saved-heading-here"),
                        QVariant::fromValue(SavedLine{SavedLine::heading, texts.t(QStringLiteral("forThisServer"))})});
        add(lists.forThisServer);
        if (!lists.others.empty()) {
            rows.push_back({QStringLiteral("gap"), QVariant::fromValue(SavedLine{SavedLine::gap})});
            rows.push_back(
                {QStringLiteral("saved-heading-all"),
                 QVariant::fromValue(SavedLine{SavedLine::heading, texts.t(QStringLiteral("allCommands"))})});
        }
    }
    add(lists.others);
    const bool listed = !rows.empty();
    _lines->setRows(std::move(rows));
    _shown->setVisible(listed);
    showState(!pane ? State::listed : none ? State::empty : listed ? State::listed : State::nothing);
}

void SavedCommandsPage::showState(State state)
{
    if (state == _state) return;
    _state = state;
    clearLayout(_stateColumn);
    const PanelTexts texts(_controller.language());
    if (state == State::empty) {
        auto *empty = new kit::KitLabel(texts.t(QStringLiteral("savedEmpty")), T::font(13),
                                        [] { return T::textMuted(); });
        empty->setObjectName(QStringLiteral("saved-empty"));
        empty->setWordWrap(true);
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(16, 40, 16, 8);
        _stateColumn->addWidget(empty);
        QPointer<SavedCommandsPage> self(this);
        auto *make = new kit::FlatButton(
            texts.t(QStringLiteral("newCommand")),
            [self] {
                if (self) self->edit();
            },
            kit::FlatButton::Options{kit::AnyIcon::Source(icon::add), {}, {}, 32, std::nullopt, false});
        make->setObjectName(QStringLiteral("saved-new"));
        _stateColumn->addWidget(make, 0, Qt::AlignHCenter);
    } else if (state == State::nothing) {
        auto *none = panelText(texts.t(QStringLiteral("nothingMatches")), 13, 400, [] { return T::textMuted(); });
        none->setObjectName(QStringLiteral("saved-nothing"));
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, 24, 0, 0);
        _stateColumn->addWidget(none);
    }
}

QWidget *SavedCommandsPage::row(const kit::RowsModel &rows, int at)
{
    const QString id = rows.at(at).id;
    const SavedLine saved = rows.value<SavedLine>(at);
    if (saved.kind == SavedLine::heading) return panelHeading(saved.label, id);
    if (saved.kind == SavedLine::gap) {
        // With the column's spacing on both sides, as the space before the second heading was.
        auto *gap = new QWidget;
        gap->setFixedHeight(8);
        return gap;
    }
    const PanelTexts texts(_controller.language());
    QPointer<SavedCommandsPage> self(this);
    // The row acts on the command as the vault holds it when used: one gone meanwhile is left alone.
    const auto current = [self, id]() -> std::shared_ptr<vault::Snippet> {
        return self ? self->_controller.data().snippet(id) : nullptr;
    };
    auto *box = new TintBox({[self, current] {
                                 if (const auto snippet = current()) self->paste(*snippet);
                             },
                             {},
                             [self, current](QPoint global, QPoint) {
                                 if (const auto snippet = current()) self->openMenu(snippet, global);
                             },
                             false},
                            6);
    box->setObjectName(QStringLiteral("saved-") + id);
    auto *content = new QWidget;
    auto *line = new QHBoxLayout(content);
    line->setContentsMargins(8, 6, 6, 6);
    line->setSpacing(8);
    auto *words = new QVBoxLayout;
    words->setSpacing(2);
    const bool labelled = !saved.label.isEmpty();
    if (labelled) {
        auto *label = panelText(saved.label, 13, 600, [] { return T::text(); });
        label->setObjectName(QStringLiteral("label"));
        words->addWidget(label);
    }
    QStringList lines = withoutTrailingSpace(saved.script).split(QLatin1Char('\n'));
    const bool cut = lines.size() > 3;
    if (cut) lines = lines.mid(0, 3);
    for (int i = 0; i < lines.size(); ++i) {
        QString shown = lines[i];
        if (cut && i == 2) shown += QStringLiteral(" …");
        auto *script = panelText(shown, 12, 400,
                                 labelled ? kit::ColourRole([] { return T::textMuted(); })
                                          : kit::ColourRole([] { return T::text(); }),
                                 true);
        script->setObjectName(QStringLiteral("script"));
        words->addWidget(script);
    }
    line->addLayout(words, 1);
    auto *runButton = new kit::ButtonFrame(
        kit::ButtonTone::ghost,
        [self, current] {
            if (const auto snippet = current()) self->run(snippet);
        },
        26);
    runButton->setObjectName(QStringLiteral("saved-run-") + id);
    runButton->setLabel(QString(), kit::AnyIcon::Source(icon::play), 17);
    runButton->setFixedSize(26, 26);
    runButton->setCorners(13, 13, 13, 13);
    runButton->setToolTip(texts.t(QStringLiteral("run")));
    runButton->setSemanticLabel(texts.t(QStringLiteral("run")));
    line->addWidget(runButton, 0, Qt::AlignVCenter);
    box->setContent(content);
    return box;
}

void SavedCommandsPage::focusTerminal()
{
    if (auto pane = _pane.lock()) _services.get<app::Openers>().requestFocus(pane.get());
}

void SavedCommandsPage::paste(const vault::Snippet &snippet)
{
    auto pane = _pane.lock();
    if (!pane) return;
    pasteInPane(*pane, snippet.script);
    focusTerminal();
}

QCoro::Task<void> SavedCommandsPage::run(std::shared_ptr<vault::Snippet> snippet)
{
    QPointer<SavedCommandsPage> self(this);
    co_await runInPane(_services, _pane, snippet->script);
    if (self) self->focusTerminal();
}

void SavedCommandsPage::openMenu(std::shared_ptr<vault::Snippet> snippet, QPoint global)
{
    const PanelTexts texts(_controller.language());
    const bool writable = _controller.data().canWriteIn(snippet->vaultId);
    QMenu *menu = kit::makeMenu(this);
    menu->setObjectName(QStringLiteral("saved-menu"));
    QPointer<SavedCommandsPage> self(this);
    QObject::connect(kit::addMenuItem(menu, QStringLiteral("run"), texts.t(QStringLiteral("run")), true,
                                      QStringLiteral("saved-menu-run")),
                     &QAction::triggered, this, [self, snippet] {
                         if (self) self->run(snippet);
                     });
    if (writable)
        QObject::connect(kit::addMenuItem(menu, QStringLiteral("edit"), texts.t(QStringLiteral("edit")), true,
                                          QStringLiteral("saved-menu-edit")),
                         &QAction::triggered, this, [self, snippet] {
                             if (self) self->edit(snippet);
                         });
    QObject::connect(kit::addMenuItem(menu, QStringLiteral("duplicate"), texts.t(QStringLiteral("duplicate")), true,
                                      QStringLiteral("saved-menu-duplicate")),
                     &QAction::triggered, this, [self, snippet] {
                         if (self) duplicateSavedCommand(self->_controller, *snippet);
                     });
    if (writable) {
        menu->addSeparator();
        QAction *del = kit::addMenuItem(menu, QStringLiteral("delete"), texts.t(QStringLiteral("delete")), true,
                                        QStringLiteral("saved-menu-delete"));
        del->setProperty("destructive", true);
        QObject::connect(del, &QAction::triggered, this, [self, snippet] {
            if (self) self->remove(snippet);
        });
    }
    menu->popup(kit::menuAt(this, global));
}

QCoro::Task<void> SavedCommandsPage::remove(std::shared_ptr<vault::Snippet> snippet)
{
    const PanelTexts texts(_controller.language());
    QPointer<SavedCommandsPage> self(this);
    vault::AppData *data = &_controller.data();
    QPointer<vault::AppData> dataGuard(data);
    const auto removeCommandText = texts.t(QStringLiteral("removeCommand"));
    const auto removeMessageText = texts.t(QStringLiteral("removeMessage"));
    const bool yes = co_await kit::dialogs::confirmRemove(this, removeCommandText, removeMessageText);
    if (!yes || !dataGuard) co_return;
    if (data->snippet(snippet->id)) data->trash(snippet);
}

QCoro::Task<void> SavedCommandsPage::edit(std::shared_ptr<vault::Snippet> snippet)
{
    const PanelTexts texts(_controller.language());
    const bool fresh = !snippet;
    kit::Field::Options nameOptions;
    nameOptions.label = texts.t(QStringLiteral("name"));
    nameOptions.value = fresh ? QString() : snippet->label;
    nameOptions.autofocus = fresh;
    auto *name = new kit::Field(nameOptions);
    name->setObjectName(QStringLiteral("saved-form-name"));
    kit::Field::Options scriptOptions;
    scriptOptions.label = texts.t(QStringLiteral("command"));
    scriptOptions.value = fresh ? QString() : snippet->script;
    scriptOptions.maxLines = 4;
    scriptOptions.monospace = true;
    auto *script = new kit::Field(scriptOptions);
    script->setObjectName(QStringLiteral("saved-form-script"));
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("saved-form"));
    form->setFixedWidth(420);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(name);
    column->addWidget(script);
    auto *cancel = new kit::FlatButton(texts.t(QStringLiteral("cancel")), nullptr);
    cancel->setObjectName(QStringLiteral("saved-form-cancel"));
    cancel->setOnPressed([cancel] { kit::closeDialogWith(cancel, false); });
    auto *save = new kit::PrimaryButton(texts.t(QStringLiteral("save")), nullptr);
    save->setObjectName(QStringLiteral("saved-form-save"));
    // The texts are read when Save is pressed, while the fields still exist.
    auto answer = std::make_shared<std::pair<QString, QString>>();
    save->setOnPressed([save, name, script, answer] {
        *answer = {name->text(), script->text()};
        kit::closeDialogWith(save, true);
    });
    auto *card = new kit::DialogCard(fresh ? texts.t(QStringLiteral("newCommand")) : texts.t(QStringLiteral("edit")),
                                     form, {cancel, save});
    QPointer<SavedCommandsPage> self(this);
    const kit::ModalOptions options;
    const std::optional<QVariant> result = co_await kit::openDialog(this, card, options);
    if (!self || !result || !result->toBool()) co_return;
    const QString command = withoutTrailingSpace(answer->second);
    if (command.trimmed().isEmpty()) co_return;
    vault::AppData &data = _controller.data();
    if (fresh) {
        snippet = std::make_shared<vault::Snippet>();
        if (const auto personal = data.personalVault()) snippet->vaultId = personal->id;
        if (auto pane = _pane.lock(); pane && pane->host()) snippet->targetIds = QStringList{pane->host()->id};
    }
    snippet->label = answer->first.trimmed();
    snippet->script = command;
    if (fresh) data.add(snippet);
    else data.changed(snippet->id);
}

} // namespace workspace
