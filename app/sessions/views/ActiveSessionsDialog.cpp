#include "app/sessions/views/ActiveSessionsDialog.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/ModelColumn.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/sessions/service/ActiveSessionsModel.h"
#include "app/sessions/service/KeptText.h"
#include "data/ServerText.h"
#include "l10n/KeptTexts.h"
#include "l10n/TextTable.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// Material Icons code points.
constexpr char32_t refreshIcon = 0xe5d5;
constexpr char32_t layersIcon = 0xe53b;
constexpr char32_t copyIcon = 0xe14d;
constexpr char32_t hourglassIcon = 0xe88b;

constexpr int normalWidth = 560;
constexpr int missingWidth = 680;
constexpr int sideMargins = 48; // the dialog card's 24 at each side

// "Done" has its own word per language, not the kit's.
constexpr l10n::TextRow doneRows[] = {{"done", "Done", "Listo", "OK", "Fine"}};

QString doneText(const QString &language)
{
    static const l10n::TextTable table(doneRows);
    return table.text(language, QStringLiteral("done"));
}

kit::KitLabel *wrapped(const QString &text, QFont font, kit::ColourRole colour, int width)
{
    auto *label = new kit::KitLabel(text, std::move(font), std::move(colour));
    label->setWordWrap(true);
    label->setFixedWidth(width);
    return label;
}

// The dialog route a widget sits in.
kit::ModalRoute *routeOf(QWidget *inside)
{
    for (QWidget *w = inside; w; w = w->parentWidget())
        if (auto *layer = qobject_cast<kit::ModalLayer *>(w))
            for (const auto &route : kit::ModalHost::of(layer)->routes())
                if (route && route->layer() == layer) return route;
    return nullptr;
}

kit::FlatButton::Options buttonOptions(std::optional<kit::AnyIcon::Source> icon, kit::ColourRole colour,
                                       kit::ColourRole foreground, double height = 32)
{
    kit::FlatButton::Options o;
    o.icon = std::move(icon);
    o.colour = std::move(colour);
    o.foreground = std::move(foreground);
    o.height = height;
    return o;
}

QString closeTitle(const QString &language, const QString &name)
{
    return appdata::KeptTexts(language).t(QStringLiteral("closeTitle"), {{QStringLiteral("name"), name}});
}

QString closeText(const QString &language, const QString &server)
{
    return appdata::KeptTexts(language).t(QStringLiteral("closeText"), {{QStringLiteral("server"), server}});
}

QString kt1(const QString &language, const char *key)
{
    return appdata::KeptTexts(language).t(QString::fromLatin1(key));
}

kit::DialogCard *activeCard(const QString &language, const QString &server, QWidget *view)
{
    const appdata::KeptTexts kt(language);
    return new kit::DialogCard(kt.t(QStringLiteral("activeTitle"), {{QStringLiteral("server"), server}}), view, {});
}

} // namespace

// --- the tmux-missing panel ---

TmuxMissingPanel::TmuxMissingPanel(const QString &language, std::optional<QString> installCommand, const QString &os,
                                   bool askAdmin, int width, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tmux-missing"));
    const appdata::KeptTexts kt(language);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *lead = wrapped(tmuxMissingLead(language, installCommand.has_value(), askAdmin), kit::T::font(13),
                         &kit::T::text, width);
    lead->setObjectName(QStringLiteral("tmux-missing-text"));
    lead->setLineHeight(1.4);
    column->addWidget(lead);
    if (!installCommand) return;

    if (const QString shownOs = tmuxMissingOs(os); !shownOs.isEmpty()) {
        auto *forOs = new kit::KitLabel(kt.t(QStringLiteral("missingFor"), {{QStringLiteral("os"), shownOs}}),
                                        kit::T::font(12, 600), &kit::T::textMuted);
        forOs->setObjectName(QStringLiteral("tmux-missing-os"));
        column->addWidget(forOs);
    }
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("tmux-command-box"));
    kit::followStyleSheet(box, [] {
        return QStringLiteral("QFrame#tmux-command-box { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(kit::T::ink().name(), kit::T::line().name());
    });
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(10);
    auto *command = new kit::KitLabel(*installCommand, kit::T::monoFont(12.5), &kit::T::inkText);
    command->setObjectName(QStringLiteral("tmux-install-command"));
    command->setWordWrap(true);
    command->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    row->addWidget(command, 1);
    auto *copy = new kit::FlatButton(kt.t(QStringLiteral("copy")), nullptr,
                                     buttonOptions(kit::AnyIcon::Source(copyIcon), &kit::T::line, {}, 28));
    copy->setObjectName(QStringLiteral("tmux-copy"));
    copy->setOnPressed([this, copy, cmd = *installCommand, done = kt.t(QStringLiteral("copied"))] {
        QGuiApplication::clipboard()->setText(cmd);
        _copied = true;
        copy->setLabel(done, kit::AnyIcon::Source(char32_t(0xe5ca)));
        copy->updateGeometry();
    });
    row->addWidget(copy, 0, Qt::AlignTop);
    column->addWidget(box);
    auto *note = wrapped(kt.t(QStringLiteral("missingRunNote")), kit::T::font(12), &kit::T::textMuted, width);
    note->setLineHeight(1.4);
    column->addWidget(note);
}

// --- the dialog ---

ActiveSessionsDialog::ActiveSessionsDialog(ActiveSessionsModel *model, const QString &server, const QString &language,
                                           QWidget *parent)
    : QWidget(parent), _model(model), _server(server), _language(language)
{
    setObjectName(QStringLiteral("active-sessions"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const appdata::KeptTexts kt(language);
    _note = wrapped(kt.t(QStringLiteral("keepNote")), kit::T::font(13), &kit::T::textMuted, normalWidth - sideMargins);
    _note->setObjectName(QStringLiteral("active-note"));
    _note->setLineHeight(1.4);
    column->addWidget(_note);
    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("active-body"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    column->addWidget(_scroll);
    _body = new QWidget;
    _bodyColumn = new QVBoxLayout(_body);
    _bodyColumn->setContentsMargins(0, 0, 0, 0);
    _bodyColumn->setSpacing(8);
    auto *rows = new kit::ModelColumn(_rows,
                                      [this](const kit::RowsModel &model, int at) { return sessionRow(model, at); });
    rows->layout()->setSpacing(8);
    _bodyColumn->addWidget(rows);
    _bodyColumn->addStretch(1);
    _scroll->setWidget(_body);
    _footer = new QHBoxLayout;
    _footer->setContentsMargins(0, 6, 0, 0);
    _footer->setSpacing(6);
    column->addLayout(_footer);
    // Queued: Refresh's press changes the model, and the footer it makes again deletes that button.
    connect(_model, &ActiveSessionsModel::changed, this, &ActiveSessionsDialog::refresh, Qt::QueuedConnection);
    refresh();
    QPointer<ActiveSessionsModel> m(_model);
    [](QPointer<ActiveSessionsModel> m) -> QCoro::Task<void> {
        if (m) co_await m->load();
    }(m);
}

QString ActiveSessionsDialog::bodyText() const
{
    QStringList out;
    if (_body)
        for (auto *label : _body->findChildren<QLabel *>())
            if (!label->text().isEmpty() && label->isVisibleTo(_body)) out << label->text();
    return out.join(QLatin1Char('\n'));
}

void ActiveSessionsDialog::closeDialog()
{
    if (kit::ModalRoute *route = routeOf(this)) route->close(true);
    else hide();
}

void ActiveSessionsDialog::refresh()
{
    const appdata::KeptTexts kt(_language);
    // Making the footer again deletes the focused button; focus goes to the footer's last button then.
    QWidget *focused = QApplication::focusWidget();
    const bool hadFocus = focused && isAncestorOf(focused);
    const bool missing = _model->tmuxMissing() && !_model->error();
    const int width = (missing ? missingWidth : normalWidth) - sideMargins;
    setFixedWidth(width);
    _note->setVisible(!missing);

    const auto &sessions = _model->sessions();
    // What the state line shows: none while the sessions are listed (also during a reload).
    QStringList state;
    if (_model->loading() && sessions.empty()) state = {QStringLiteral("loading")};
    else if (_model->error()) state = {QStringLiteral("error"), *_model->error()};
    else if (missing)
        state = {QStringLiteral("missing"), _model->installCommand().value_or(QString()), _model->os(),
                 _model->askAdmin() ? QStringLiteral("admin") : QString()};
    else if (sessions.empty()) state = {QStringLiteral("empty")};
    std::vector<kit::RowsModel::Row> rows;
    if (state.isEmpty())
        for (const auto &s : sessions) {
            const QString where = _model->openHere(s) ? QStringLiteral("here")
                : s.attached == 0                     ? QStringLiteral("nowhere")
                                                      : QStringLiteral("elsewhere");
            rows.push_back(
                {QString::fromStdString(s.name),
                 QStringList{appdata::shownFromServer(QString::fromStdString(s.name)), _model->detail(kt, s), where}});
        }
    _rows.setRows(std::move(rows));

    if (state != _stateShown) {
        if (_state) {
            _bodyColumn->removeWidget(_state);
            _state->hide();
            _state->deleteLater();
            _state = nullptr;
        }
        _stateShown = state;
        const auto line = [&](const QString &text, kit::ColourRole colour, const QString &key) {
            auto *label = wrapped(text, kit::T::font(13), std::move(colour), width - 4);
            label->setObjectName(key);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            return label;
        };
        const QString kind = state.value(0);
        if (kind == QLatin1String("loading")) {
            _state = new QWidget;
            auto *row = new QHBoxLayout(_state);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(8);
            row->addWidget(new kit::AnyIcon(hourglassIcon, 16, &kit::T::textMuted));
            auto *label = new kit::KitLabel(kt.t(QStringLiteral("activeLoading")), kit::T::font(13),
                                            &kit::T::textMuted);
            label->setObjectName(QStringLiteral("active-loading"));
            row->addWidget(label, 1);
        } else if (kind == QLatin1String("error")) {
            _state = line(kt.t(QStringLiteral("activeFailed"),
                               {{QStringLiteral("error"), appdata::shownFromServer(*_model->error())}}),
                          &kit::T::danger, QStringLiteral("active-error"));
        } else if (kind == QLatin1String("missing")) {
            _state = new TmuxMissingPanel(_language, _model->installCommand(), _model->os(), _model->askAdmin(),
                                          width - 4);
        } else if (kind == QLatin1String("empty")) {
            _state = line(kt.t(QStringLiteral("activeEmpty")), &kit::T::textMuted, QStringLiteral("active-empty"));
        }
        if (_state) _bodyColumn->insertWidget(0, _state);
    }
    _body->adjustSize();
    _scroll->setFixedHeight(std::min(420, _body->sizeHint().height()));

    while (QLayoutItem *item = _footer->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto *refresh = new kit::FlatButton(
        kt.t(missing ? QStringLiteral("missingCheck") : QStringLiteral("refresh")),
        _model->loading() ? kit::ButtonFrame::Action() : [this] { _model->load(); },
        buttonOptions(kit::AnyIcon::Source(refreshIcon), {}, {}));
    refresh->setObjectName(QStringLiteral("active-refresh"));
    _footer->addWidget(refresh);
    _footer->addStretch(1);
    if (missing) {
        auto *cancel = new kit::FlatButton(kt.t(QStringLiteral("cancel")), [this] { closeDialog(); });
        cancel->setObjectName(QStringLiteral("active-cancel"));
        _footer->addWidget(cancel);
        auto *plain = new kit::FlatButton(kt.t(QStringLiteral("missingPlain")), nullptr,
                                          buttonOptions(std::nullopt, &kit::T::line, {}));
        plain->setObjectName(QStringLiteral("active-plain"));
        plain->setOnPressed([this] {
            auto go = connectPlain;
            closeDialog();
            if (go) go(std::nullopt);
        });
        _footer->addWidget(plain);
        if (const auto &command = _model->installCommand()) {
            auto *run = new kit::PrimaryButton(kt.t(QStringLiteral("missingRun")), nullptr);
            run->setObjectName(QStringLiteral("active-run"));
            run->setOnPressed([this, cmd = *command] {
                auto go = connectPlain;
                closeDialog();
                if (go) go(cmd);
            });
            _footer->addWidget(run);
        }
    } else {
        auto *done = new kit::PrimaryButton(doneText(_language), [this] { closeDialog(); });
        done->setObjectName(QStringLiteral("active-done"));
        _footer->addWidget(done);
    }
    // A button the footer just took is shown by a queued call, and a hidden one takes no focus:
    // shown here, so that the keys reach it at once.
    if (hadFocus && !(QApplication::focusWidget() && isAncestorOf(QApplication::focusWidget())))
        if (QLayoutItem *last = _footer->itemAt(_footer->count() - 1); last && last->widget()) {
            last->widget()->show();
            last->widget()->setFocus(Qt::OtherFocusReason);
        }
    adjustSize();
}

QWidget *ActiveSessionsDialog::sessionRow(const kit::RowsModel &rows, int at)
{
    const appdata::KeptTexts kt(_language);
    const QString name = rows.at(at).id;
    const QStringList shown = rows.at(at).value.toStringList();
    auto *row = new QFrame;
    row->setObjectName(QStringLiteral("active-row"));
    kit::followStyleSheet(row, [] {
        return QStringLiteral("QFrame#active-row { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(kit::T::field().name(), kit::T::line().name());
    });
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(12, 10, 10, 10);
    h->setSpacing(10);
    const QString &place = shown.value(2);
    const kit::ColourRole where = place == QLatin1String("here") ? &kit::T::good
        : place == QLatin1String("nowhere")                      ? &kit::T::textMuted
                                                                 : &kit::T::info;
    h->addWidget(new kit::AnyIcon(layersIcon, 20, where), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *label = new kit::KitLabel(shown.value(0), kit::T::monoFont(13, 600), &kit::T::text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setObjectName(QStringLiteral("active-name"));
    texts->addWidget(label);
    auto *detail = new kit::KitLabel(shown.value(1), kit::T::font(12), &kit::T::textMuted);
    detail->setObjectName(QStringLiteral("active-detail"));
    detail->setWordWrap(true);
    detail->setMaximumHeight(QFontMetrics(detail->font()).lineSpacing() * 2 + 2);
    texts->addWidget(detail);
    h->addLayout(texts, 1);
    auto *close = new kit::FlatButton(
        kt.t(QStringLiteral("closeSession")), [this, name] { askClose(name); },
        buttonOptions(std::nullopt, {}, &kit::T::danger, 28));
    close->setObjectName(QStringLiteral("active-close"));
    auto *resume = new kit::FlatButton(kt.t(QStringLiteral("resume")), nullptr,
                                       buttonOptions(std::nullopt, &kit::T::line, {}, 28));
    resume->setObjectName(QStringLiteral("active-resume"));
    resume->setOnPressed([this, name] {
        QPointer<ActiveSessionsModel> model(_model);
        std::optional<wire::TmuxSessionInfo> session;
        for (const auto &s : _model->sessions())
            if (QString::fromStdString(s.name) == name) session = s;
        closeDialog();
        if (model && session) model->resume(*session);
    });
    h->addWidget(close, 0, Qt::AlignVCenter);
    h->addWidget(resume, 0, Qt::AlignVCenter);
    return row;
}

QCoro::Task<void> ActiveSessionsDialog::askClose(QString name)
{
    // The session as the model holds it now: one gone meanwhile is left alone.
    const auto &sessions = _model->sessions();
    const auto found = std::find_if(sessions.begin(), sessions.end(),
                                    [&](const auto &s) { return QString::fromStdString(s.name) == name; });
    if (found == sessions.end()) co_return;
    const wire::TmuxSessionInfo session = *found;
    const QString shownName = appdata::shownFromServer(name);
    QPointer<ActiveSessionsModel> model(_model);
    const QString title = closeTitle(_language, shownName);
    const QString message = closeText(_language, _server);
    const auto closeSession = kt1(_language, "closeSession");
    const bool yes = co_await kit::dialogs::askYesNo(this, title, message, closeSession, kit::dialogs::Danger::yes);
    if (yes && model) co_await model->close(session);
}

QCoro::Task<void> showActiveSessions(QWidget *context, ActiveSessionsModel *model, const QString &server,
                                     const QString &language, std::function<void(std::optional<QString>)> connectPlain)
{
    auto *view = new ActiveSessionsDialog(model, server, language);
    view->connectPlain = std::move(connectPlain);
    kit::ModalOptions options;
    options.onEnter = [] { return QVariant(true); };
    const auto card = activeCard(language, server, view);
    co_await kit::openDialog(context, card, options);
}

} // namespace app
