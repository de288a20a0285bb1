#include "mobile/sessions/ActiveSessionsSheet.h"

#include "app/sessions/service/ActiveSessionsModel.h"
#include "app/sessions/service/KeptText.h"
#include "data/ServerText.h"
#include "l10n/KeptTexts.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/ModelSections.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetFrame.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/sessions/SessionParts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace mobile {

namespace {

// Material Icons code points.
constexpr char32_t refreshIcon = 0xe5d5;
constexpr char32_t layersIcon = 0xe53b;
constexpr char32_t copyIcon = 0xe14d;
constexpr char32_t warningIcon = 0xe002;
constexpr char32_t terminalIcon = 0xeb8e;
constexpr char32_t addIcon = 0xe145;
constexpr char32_t playIcon = 0xe037;
constexpr char32_t closeIcon = 0xe5cd;
constexpr char32_t linkIcon = 0xe157;

ActionRow *actionRow(const QString &label, std::function<void()> onPressed, const QString &key,
                     std::optional<char32_t> icon = std::nullopt, bool destructive = false, bool busy = false)
{
    ActionRow::Options o;
    o.key = key;
    o.destructive = destructive;
    o.busy = busy;
    if (icon) o.icon = kit::AnyIcon::Source(*icon);
    auto *row = new ActionRow(label, std::move(onPressed), o);
    row->setObjectName(key);
    return row;
}

// An icon beside a title and a text, padded like a row.
QWidget *iconRow(QWidget *icon, QWidget *title, QWidget *text, const QString &key)
{
    auto *row = new QWidget;
    row->setObjectName(key);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(16, 12, 16, 12);
    h->setSpacing(12);
    h->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(title);
    if (text) texts->addWidget(text);
    h->addLayout(texts, 1);
    return row;
}

Section *section(std::vector<QWidget *> rows, QString header, QString footer = {}, bool footerIsError = false)
{
    Section::Options o;
    o.header = std::move(header);
    o.footer = std::move(footer);
    o.footerIsError = footerIsError;
    return new Section(std::move(rows), o);
}

// What a row of the sheet shows: the asking row, Refresh, the empty line, New session, or one of
// a session's three rows (its name and detail, Resume, Close).
struct ActiveLine {
    enum Kind { asking, refresh, empty, newSession, head, resume, close };
    Kind kind = asking;
    // The session's name as tmux has it, and as shown.
    QString session;
    QString name;
    QString detail;
    // Open here, idle, or open elsewhere.
    int where = 0;
    bool busy = false;
    bool operator==(const ActiveLine &) const = default;
};

} // namespace

std::vector<QWidget *> tmuxMissingSections(const QString &language, const QString &server, bool askAdmin, bool loading,
                                           const std::optional<QString> &installCommand, const QString &osId,
                                           TmuxMissingActions actions)
{
    const appdata::KeptTexts kt(language);
    const auto t = [&](const char *key) { return kt.t(QString::fromLatin1(key)); };
    std::vector<QWidget *> out;

    auto *title = new TextBlock(kt.t(QStringLiteral("missingTitle"), {{QStringLiteral("server"), server}}), Ws::body,
                                Ws::label, 2, 600);
    title->setObjectName(QStringLiteral("tmux-missing-title"));
    auto *lead = new TextBlock(app::tmuxMissingLead(language, installCommand.has_value(), askAdmin), Ws::footnote,
                               Ws::secondary, 8);
    lead->setObjectName(QStringLiteral("tmux-missing-text"));
    out.push_back(section(
        {iconRow(new RoleIcon(warningIcon, Ws::warning, 22), title, lead, QStringLiteral("tmux-missing-warning"))},
        {}));

    if (installCommand) {
        const QString os = app::tmuxMissingOs(osId);
        auto *command = new MonoText(*installCommand, 14, 500, Ws::label, 6);
        command->setObjectName(QStringLiteral("tmux-install-command"));
        auto *commandRow = new QWidget;
        auto *pad = new QVBoxLayout(commandRow);
        pad->setContentsMargins(16, 12, 16, 12);
        pad->addWidget(command);
        out.push_back(section({commandRow, actionRow(t("copy"), actions.copy, QStringLiteral("tmux-copy"), copyIcon),
                               actionRow(t("missingRun"), actions.run, QStringLiteral("tmux-run"), terminalIcon)},
                              os.isEmpty() ? t("missingHeader")
                                           : kt.t(QStringLiteral("missingFor"), {{QStringLiteral("os"), os}}),
                              t("missingRunNote")));
    }
    out.push_back(section({actionRow(t("missingPlain"), actions.plain, QStringLiteral("tmux-plain"), linkIcon),
                           actionRow(t("missingCheck"), loading ? std::function<void()>() : actions.check,
                                     QStringLiteral("tmux-check"), refreshIcon, false, loading)},
                          {}, t("missingPlainNote")));
    return out;
}

ActiveSessionsSheet::ActiveSessionsSheet(app::ActiveSessionsModel *model, const QString &server,
                                         const QString &language, ActiveSessionsActions actions, QWidget *parent)
    : QWidget(parent), _model(model), _server(server), _language(language), _actions(std::move(actions))
{
    setObjectName(QStringLiteral("active-sessions-sheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Each session keeps its rows as listings come and go: a row under the finger stays, and the
    // sheet keeps the place it is scrolled to.
    _sections = new ModelSections([this](const kit::RowsModel &rows, int at) { return row(rows, at); });
    _missing = new QWidget;
    auto *missing = new QVBoxLayout(_missing);
    missing->setContentsMargins(0, 0, 0, 0);
    missing->setSpacing(0);
    const appdata::KeptTexts kt(_language);
    QString title = kt.t(QStringLiteral("activeSessions"));
    if (title.endsWith(QChar(0x2026))) title.chop(1);
    _page = new LargePage(title, {_sections, _missing}, {});
    _page->setObjectName(QStringLiteral("active-sessions-page"));
    column->addWidget(_page);
    // Queued: a row's press changes the model, and the change may take that row.
    connect(_model, &app::ActiveSessionsModel::changed, this, &ActiveSessionsSheet::refresh, Qt::QueuedConnection);
    refresh();
    QPointer<app::ActiveSessionsModel> m(_model);
    [](QPointer<app::ActiveSessionsModel> m) -> QCoro::Task<void> {
        if (m) co_await m->load();
    }(m);
}

void ActiveSessionsSheet::leave(std::function<void()> then)
{
    if (SheetFrame *frame = SheetFrame::of(this)) frame->done();
    else hide();
    if (then) then();
}

void ActiveSessionsSheet::refresh()
{
    const appdata::KeptTexts kt(_language);
    const auto t = [&](const char *key) { return kt.t(QString::fromLatin1(key)); };
    const QString onServer = kt.t(QStringLiteral("activeServer"), {{QStringLiteral("server"), _server}});
    const bool loading = _model->loading();
    const auto line = [](ActiveLine::Kind kind, const QString &id, bool busy = false) {
        ActiveLine l;
        l.kind = kind;
        l.busy = busy;
        return kit::RowsModel::Row{id, QVariant::fromValue(l)};
    };
    const auto part = [](const QString &id, QString header, std::vector<kit::RowsModel::Row> rows, QString footer = {},
                         bool footerIsError = false) {
        ModelSections::Part p;
        p.id = id;
        p.header = std::move(header);
        p.footer = std::move(footer);
        p.footerIsError = footerIsError;
        p.rows = std::move(rows);
        return p;
    };
    const auto refreshPart = [&] {
        return part(QStringLiteral("refresh"), {}, {line(ActiveLine::refresh, QStringLiteral("refresh"), loading)});
    };

    std::vector<ModelSections::Part> parts;
    const auto &sessions = _model->sessions();
    const bool missing = !(loading && sessions.empty() && !_model->tmuxMissing()) && !_model->error() &&
        _model->tmuxMissing();
    if (loading && sessions.empty() && !_model->tmuxMissing()) {
        parts.push_back(part(QStringLiteral("asking"), onServer, {line(ActiveLine::asking, QStringLiteral("asking"))}));
    } else if (_model->error()) {
        parts.push_back(part(QStringLiteral("failed"), onServer,
                             {line(ActiveLine::refresh, QStringLiteral("refresh"), loading)},
                             kt.t(QStringLiteral("activeFailed"),
                                  {{QStringLiteral("error"), appdata::shownFromServer(*_model->error())}}),
                             true));
    } else if (missing) {
        // No rows: the install help below.
    } else if (sessions.empty()) {
        parts.push_back(part(
            QStringLiteral("empty"), onServer,
            {line(ActiveLine::empty, QStringLiteral("empty")), line(ActiveLine::newSession, QStringLiteral("new"))},
            t("keepNote")));
        parts.push_back(refreshPart());
    } else {
        for (size_t i = 0; i < sessions.size(); ++i) {
            const wire::TmuxSessionInfo &s = sessions[i];
            ActiveLine head;
            head.kind = ActiveLine::head;
            head.session = QString::fromStdString(s.name);
            head.name = appdata::shownFromServer(head.session);
            head.detail = _model->detail(kt, s);
            head.where = _model->openHere(s) ? 0 : s.attached == 0 ? 1 : 2;
            ActiveLine resume = head, close = head;
            resume.kind = ActiveLine::resume;
            close.kind = ActiveLine::close;
            parts.push_back(part(QStringLiteral("session-") + head.session, i == 0 ? onServer : QString(),
                                 {{QStringLiteral("head"), QVariant::fromValue(head)},
                                  {QStringLiteral("resume"), QVariant::fromValue(resume)},
                                  {QStringLiteral("close"), QVariant::fromValue(close)}}));
        }
        parts.push_back(
            part(QStringLiteral("new"), {}, {line(ActiveLine::newSession, QStringLiteral("new"))}, t("keepNote")));
        parts.push_back(refreshPart());
    }
    _sections->setSections(std::move(parts));
    showMissing(missing);
}

void ActiveSessionsSheet::showMissing(bool missing)
{
    auto *column = static_cast<QVBoxLayout *>(_missing->layout());
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    _missing->setVisible(missing);
    if (!missing) return;
    TmuxMissingActions a;
    const QString command = _model->installCommand().value_or(QString());
    a.copy = [this, command] {
        QGuiApplication::clipboard()->setText(command);
        Haptic::success();
        ToastRequest toast;
        toast.text = appdata::KeptTexts(_language).t(QStringLiteral("copied"));
        PhoneToast::show(this, std::move(toast));
    };
    a.run = [this, command] {
        const auto go = _actions.connectPlain;
        leave([go, command] {
            if (go) go(command);
        });
    };
    a.plain = [this] {
        const auto go = _actions.connectPlain;
        leave([go] {
            if (go) go(std::nullopt);
        });
    };
    QPointer<app::ActiveSessionsModel> model(_model);
    a.check = [model] {
        if (model) model->load();
    };
    for (QWidget *section : tmuxMissingSections(_language, _server, _model->askAdmin(), _model->loading(),
                                                _model->installCommand(), _model->os(), std::move(a)))
        column->addWidget(section);
}

const wire::TmuxSessionInfo *ActiveSessionsSheet::session(const QString &name) const
{
    for (const wire::TmuxSessionInfo &s : _model->sessions())
        if (QString::fromStdString(s.name) == name) return &s;
    return nullptr;
}

QWidget *ActiveSessionsSheet::row(const kit::RowsModel &rows, int at)
{
    const appdata::KeptTexts kt(_language);
    const auto t = [&](const char *key) { return kt.t(QString::fromLatin1(key)); };
    const ActiveLine line = rows.value<ActiveLine>(at);
    QPointer<app::ActiveSessionsModel> model(_model);
    switch (line.kind) {
    case ActiveLine::asking:
        return actionRow(t("activeLoading"), {}, QStringLiteral("active-loading"), std::nullopt, false, true);
    case ActiveLine::refresh: {
        std::function<void()> load;
        if (!line.busy)
            load = [model] {
                if (model) model->load();
            };
        return actionRow(t("refresh"), load, QStringLiteral("active-refresh"), refreshIcon, false, line.busy);
    }
    case ActiveLine::empty: {
        ValueRow::Options none;
        none.chevron = false;
        none.key = QStringLiteral("active-empty");
        auto *empty = new ValueRow(t("activeEmpty"), none);
        empty->setObjectName(none.key);
        return empty;
    }
    case ActiveLine::newSession:
        return actionRow(
            t("activeNew"),
            [this] {
                const ActiveSessionsActions a = _actions;
                leave([a] {
                    app::TmuxLink *link = a.newSession ? a.newSession() : nullptr;
                    if (a.openTerminal) a.openTerminal(link);
                });
            },
            QStringLiteral("active-new"), addIcon);
    case ActiveLine::head: {
        const RoleColor where = line.where == 0 ? Ws::green : line.where == 1 ? Ws::secondary : Ws::blue;
        auto *name = new MonoText(line.name, 15, 600, Ws::label, 2);
        name->setObjectName(QStringLiteral("active-name"));
        auto *detail = new TextBlock(line.detail, Ws::footnote, Ws::secondary, 3);
        detail->setObjectName(QStringLiteral("active-detail"));
        return iconRow(new RoleIcon(layersIcon, where, 22), name, detail, QStringLiteral("active-session"));
    }
    case ActiveLine::resume:
        return actionRow(
            t("resume"),
            [this, name = line.session] {
                const auto found = session(name);
                if (!found) return;
                QPointer<app::ActiveSessionsModel> m(_model);
                const auto open = _actions.openTerminal;
                leave([m, s = *found, open] {
                    app::TmuxLink *link = m ? m->resume(s) : nullptr;
                    if (open) open(link);
                });
            },
            QStringLiteral("active-resume"), playIcon);
    case ActiveLine::close:
        break;
    }
    return actionRow(
        t("closeSession"), [this, name = line.session] { askClose(name); }, QStringLiteral("active-close"), closeIcon,
        true);
}

QCoro::Task<void> ActiveSessionsSheet::askClose(QString name)
{
    const auto found = session(name);
    if (!found) co_return;
    const wire::TmuxSessionInfo chosen = *found;
    const appdata::KeptTexts kt(_language);
    const QString shown = appdata::shownFromServer(name);
    QPointer<app::ActiveSessionsModel> model(_model);
    SheetAction confirm;
    confirm.label = kt.t(QStringLiteral("closeSession"));
    confirm.value = true;
    confirm.danger = true;
    confirm.key = QStringLiteral("active-close-confirm");
    std::vector<SheetAction> actions(1, confirm);
    const QString title = kt.t(QStringLiteral("closeTitle"), {{QStringLiteral("name"), shown}});
    const QString text = kt.t(QStringLiteral("closeText"), {{QStringLiteral("server"), _server}});
    const QVariant answer = co_await PhoneDialogs::chooseAction(this, std::move(actions), title, text);
    if (answer.isValid() && answer.toBool() && model) co_await model->close(chosen);
}

QCoro::Task<void> showActiveSessionsSheet(QWidget *context, app::ActiveSessionsModel *model, const QString &server,
                                          const QString &language, ActiveSessionsActions actions)
{
    FittedSheet *sheet = FittedSheet::open(context,
                                           new ActiveSessionsSheet(model, server, language, std::move(actions)));
    QPointer<FittedSheet> guard(sheet);
    if (!guard || guard->isClosed()) co_return;
    co_await qCoro(sheet, &FittedSheet::finished);
}

} // namespace mobile
