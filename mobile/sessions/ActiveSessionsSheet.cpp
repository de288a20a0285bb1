#include "mobile/sessions/ActiveSessionsSheet.h"

#include "app/sessions/service/ActiveSessionsModel.h"
#include "app/sessions/service/KeptText.h"
#include "data/ServerText.h"
#include "l10n/KeptTexts.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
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
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    // Queued: a row's press changes the model, and the rebuild deletes that row.
    connect(_model, &app::ActiveSessionsModel::changed, this, &ActiveSessionsSheet::rebuild, Qt::QueuedConnection);
    rebuild();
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

void ActiveSessionsSheet::rebuild()
{
    const appdata::KeptTexts kt(_language);
    const auto t = [&](const char *key) { return kt.t(QString::fromLatin1(key)); };
    const QString onServer = kt.t(QStringLiteral("activeServer"), {{QStringLiteral("server"), _server}});
    const bool loading = _model->loading();
    QPointer<app::ActiveSessionsModel> model(_model);
    const auto load = [model] {
        if (model) model->load();
    };
    const auto refresh = [&] {
        return section({actionRow(t("refresh"), loading ? std::function<void()>() : load,
                                  QStringLiteral("active-refresh"), refreshIcon, false, loading)},
                       {});
    };
    const auto newSession = [this, &t] {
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
    };

    std::vector<QWidget *> sections;
    const auto &sessions = _model->sessions();
    if (loading && sessions.empty() && !_model->tmuxMissing()) {
        sections.push_back(
            section({actionRow(t("activeLoading"), {}, QStringLiteral("active-loading"), std::nullopt, false, true)},
                    onServer));
    } else if (_model->error()) {
        sections.push_back(section({actionRow(t("refresh"), loading ? std::function<void()>() : load,
                                              QStringLiteral("active-refresh"), refreshIcon, false, loading)},
                                   onServer,
                                   kt.t(QStringLiteral("activeFailed"),
                                        {{QStringLiteral("error"), appdata::shownFromServer(*_model->error())}}),
                                   true));
    } else if (_model->tmuxMissing()) {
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
        a.check = load;
        sections = tmuxMissingSections(_language, _server, _model->askAdmin(), loading, _model->installCommand(),
                                       _model->os(), std::move(a));
    } else if (sessions.empty()) {
        ValueRow::Options none;
        none.chevron = false;
        none.key = QStringLiteral("active-empty");
        auto *empty = new ValueRow(t("activeEmpty"), none);
        empty->setObjectName(none.key);
        sections.push_back(section({empty, newSession()}, onServer, t("keepNote")));
        sections.push_back(refresh());
    } else {
        for (int i = 0; i < int(sessions.size()); ++i) {
            const wire::TmuxSessionInfo &s = sessions[size_t(i)];
            const RoleColor where = _model->openHere(s) ? Ws::green : s.attached == 0 ? Ws::secondary : Ws::blue;
            auto *name = new MonoText(appdata::shownFromServer(QString::fromStdString(s.name)), 15, 600, Ws::label, 2);
            name->setObjectName(QStringLiteral("active-name"));
            auto *detail = new TextBlock(_model->detail(kt, s), Ws::footnote, Ws::secondary, 3);
            detail->setObjectName(QStringLiteral("active-detail"));
            auto *head = iconRow(new RoleIcon(layersIcon, where, 22), name, detail, QStringLiteral("active-session"));
            auto *resume = actionRow(
                t("resume"),
                [this, s] {
                    QPointer<app::ActiveSessionsModel> m(_model);
                    const auto open = _actions.openTerminal;
                    leave([m, s, open] {
                        app::TmuxLink *link = m ? m->resume(s) : nullptr;
                        if (open) open(link);
                    });
                },
                QStringLiteral("active-resume"), playIcon);
            auto *close = actionRow(
                t("closeSession"), [this, i] { askClose(i); }, QStringLiteral("active-close"), closeIcon, true);
            sections.push_back(section({head, resume, close}, i == 0 ? onServer : QString()));
        }
        sections.push_back(section({newSession()}, {}, t("keepNote")));
        sections.push_back(refresh());
    }

    QString title = t("activeSessions");
    if (title.endsWith(QChar(0x2026))) title.chop(1);
    auto *page = new LargePage(title, std::move(sections), {});
    page->setObjectName(QStringLiteral("active-sessions-page"));
    if (_page) {
        _column->removeWidget(_page);
        _page->hide();
        _page->deleteLater();
    }
    _page = page;
    _column->addWidget(page);
}

QCoro::Task<void> ActiveSessionsSheet::askClose(int index)
{
    if (index >= int(_model->sessions().size())) co_return;
    const wire::TmuxSessionInfo session = _model->sessions()[size_t(index)];
    const appdata::KeptTexts kt(_language);
    const QString name = appdata::shownFromServer(QString::fromStdString(session.name));
    QPointer<app::ActiveSessionsModel> model(_model);
    SheetAction confirm;
    confirm.label = kt.t(QStringLiteral("closeSession"));
    confirm.value = true;
    confirm.danger = true;
    confirm.key = QStringLiteral("active-close-confirm");
    std::vector<SheetAction> actions(1, confirm);
    const QString title = kt.t(QStringLiteral("closeTitle"), {{QStringLiteral("name"), name}});
    const QString text = kt.t(QStringLiteral("closeText"), {{QStringLiteral("server"), _server}});
    const QVariant chosen = co_await PhoneDialogs::chooseAction(this, std::move(actions), title, text);
    if (chosen.isValid() && chosen.toBool() && model) co_await model->close(session);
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
