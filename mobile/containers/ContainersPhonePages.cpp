#include "mobile/containers/ContainersPhonePages.h"

#include "app/containers/model/ContainerDetail.h"
#include "app/containers/model/ContainerLog.h"
#include "app/containers/model/ContainersModel.h"
#include "app/containers/view/ContainerFacts.h"
#include "app/kit/IconFont.h"
#include "app/kit/KitText.h"
#include "app/kit/T.h"
#include "core_api/ShownText.h"
#include "data/Labels.h"
#include "data/containers/DockerList.h"
#include "l10n/gen/Texts.h"
#include "mobile/containers/DockerPhonePages.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/FieldFrame.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/HoldRow.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/ModelSections.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/ValueRow.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace mobile::containers {

using namespace ::containers;

namespace {

constexpr char32_t kPhoneNotes = 0xe26c;
constexpr char32_t kPhoneTerminal = 0xeb8e;
constexpr char32_t kPhonePlay = 0xe037;
constexpr char32_t kPhoneReplay = 0xe042;
constexpr char32_t kPhoneStop = 0xe047;
constexpr char32_t kPhonePause = 0xe034;
constexpr char32_t kPhoneResume = 0xe037;
constexpr char32_t kPhoneDelete = 0xe872;
constexpr char32_t kPhoneCopy = 0xe14d;
constexpr char32_t kPhoneUp = 0xe5ce;
constexpr char32_t kPhoneMore = 0xe5d3;
constexpr char32_t kPhoneCube = 0xe9fe; // "view_in_ar"
constexpr char32_t kPhoneLock = 0xe897;
constexpr char32_t kPhonePower = 0xe8ac;   // "power_settings_new"
constexpr char32_t kPhoneWarning = 0xe002; // "warning"

QString phoneShown(const QString &text) { return core::shownFromServer(text); }

kit::KitLabel *phoneLabel(const QString &text, double size, int weight, kit::ColourRole colour)
{
    auto *l = new kit::KitLabel(text, kit::T::font(size, weight), std::move(colour));
    l->setWordWrap(true);
    return l;
}

// A padded strip of content between the sections.
QWidget *padded(QWidget *content, int top = 4, int bottom = 4)
{
    auto *box = new QWidget;
    auto *row = new QVBoxLayout(box);
    row->setContentsMargins(20, top, 20, bottom);
    row->addWidget(content);
    return box;
}

char32_t verbIcon(ContainerVerb verb)
{
    switch (verb) {
    case ContainerVerb::start:
        return kPhonePlay;
    case ContainerVerb::stop:
        return kPhoneStop;
    case ContainerVerb::restart:
        return kPhoneReplay;
    case ContainerVerb::pause:
        return kPhonePause;
    case ContainerVerb::unpause:
        return kPhoneResume;
    case ContainerVerb::remove:
        return kPhoneDelete;
    }
    return kPhonePlay;
}

void push(QWidget *from, QWidget *page)
{
    if (auto *navigator = PhoneNavigator::of(from)) navigator->push(page);
    else delete page;
}

// The question before an action that stops or deletes; true without one.
QCoro::Task<bool> confirmPhone(QWidget *context, const Ct &texts, ContainerVerb verb, const QString &name)
{
    const auto ask = containerConfirmation(texts, verb, name);
    if (!ask) co_return true;
    auto *alert = new AlertBox(
        ask->title, ask->message,
        {AlertAction::closingWith(texts.t(QStringLiteral("cancel")), false, QStringLiteral("ask-refuse"), true),
         AlertAction::closingWith(ask->confirm, true, QStringLiteral("ask-accept"), false, true)});
    const QVariant answer = co_await PhoneDialogs::openAlert(context, alert, true);
    co_return answer.toBool();
}

QCoro::Task<void> actPhone(QWidget *context, ContainersModel &model, const Ct &texts, DockerContainer container,
                           ContainerVerb verb)
{
    QPointer<QWidget> self(context);
    QPointer<ContainersModel> m(&model);
    const QString name = phoneShown(container.name);
    if (!co_await confirmPhone(context, texts, verb, name)) co_return;
    if (!self || !m) co_return;
    const std::optional<QString> failure = co_await m->act(container, verb);
    if (!self || !failure) co_return;
    Haptic::error();
    PhoneToast::show(self,
                     ToastRequest{texts.t(QStringLiteral("didntWork"),
                                          {{QStringLiteral("label"), containerActionLabel(texts, verb)},
                                           {QStringLiteral("error"), phoneShown(*failure)}})});
}

// CPU and memory of the detail, refreshed on each reading without rebuilding the page.
class PhoneStats final : public QWidget {
public:
    PhoneStats(ContainerDetail *detail, const Ct &texts) : _detail(detail)
    {
        setObjectName(QStringLiteral("container-stats"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 12, 16, 12);
        column->setSpacing(12);
        auto meter = [&](const QString &label, const QString &key, kit::KitLabel *&value, ShareBar *&bar) {
            auto *box = new QWidget;
            box->setObjectName(key);
            auto *lines = new QVBoxLayout(box);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(6);
            auto *row = new QHBoxLayout;
            row->addWidget(phoneLabel(label, 16, 400, &kit::T::text), 1);
            value = new kit::KitLabel(QStringLiteral("-"), kit::T::font(16, 500), &kit::T::textMuted);
            value->setObjectName(key + QStringLiteral("-text"));
            row->addWidget(value);
            lines->addLayout(row);
            bar = new ShareBar(0, &kit::T::good, &kit::T::fill, 5);
            bar->setObjectName(key + QStringLiteral("-bar"));
            lines->addWidget(bar);
            column->addWidget(box);
        };
        meter(texts.t(QStringLiteral("cpu")), QStringLiteral("container-cpu"), _cpu, _cpuBar);
        meter(texts.t(QStringLiteral("memory")), QStringLiteral("container-memory"), _memory, _memoryBar);
        update();
        if (detail) QObject::connect(detail, &ContainerDetail::changed, this, [this] { update(); });
    }

private:
    void update()
    {
        const std::optional<ContainerStats> stats = _detail ? _detail->stats() : std::nullopt;
        const double cpu = stats ? stats->cpu / 100 : 0;
        const double memory = stats ? stats->memoryShare().value_or(0) : 0;
        _cpu->setText(stats ? cpuLabel(*stats) : QStringLiteral("-"));
        _memory->setText(stats ? memoryLabel(*stats) : QStringLiteral("-"));
        _cpuBar->setColour([cpu] { return cpu > 0.85 ? kit::T::warning() : kit::T::good(); });
        _memoryBar->setColour([memory] { return memory > 0.85 ? kit::T::warning() : kit::T::good(); });
        _cpuBar->setShare(cpu);
        _memoryBar->setShare(memory);
    }

    QPointer<ContainerDetail> _detail;
    kit::KitLabel *_cpu, *_memory;
    ShareBar *_cpuBar, *_memoryBar;
};

// A caption above a monospace value, inside a section.
QWidget *captioned(const QString &caption, const QString &value, bool mono = true)
{
    auto *box = new QWidget;
    auto *lines = new QVBoxLayout(box);
    lines->setContentsMargins(16, 10, 16, 10);
    lines->setSpacing(2);
    if (!caption.isEmpty()) lines->addWidget(phoneLabel(caption, 13, 400, &kit::T::textMuted));
    auto *text = new kit::KitLabel(value, mono ? kit::T::monoFont(13) : kit::T::font(15), &kit::T::text);
    text->setWordWrap(true);
    text->setTextFormat(Qt::RichText);
    lines->addWidget(text);
    return box;
}

} // namespace

RebuiltPage::RebuiltPage(QWidget *parent) : QWidget(parent), _layout(new QVBoxLayout(this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
}

void RebuiltPage::scheduleRebuild()
{
    if (_due) return;
    _due = true;
    QTimer::singleShot(0, this, [this] {
        _due = false;
        rebuildNow();
    });
}

void RebuiltPage::rebuildNow()
{
    QWidget *next = build();
    if (_page) _page->deleteLater();
    _page = next;
    _layout->addWidget(_page);
}

ContainersPhonePage::ContainersPhonePage(ContainersModel *model, const QString &language, QString hostTitle,
                                         QString backTitle, bool showHost, PhoneShellOpener shell, QWidget *parent)
    : QWidget(parent), _model(model), _texts(language), _hostTitle(std::move(hostTitle)),
      _backTitle(std::move(backTitle)), _showHost(showHost), _shell(std::move(shell))
{
    setObjectName(QStringLiteral("containers-phone"));
    _model->setParent(this);
    _field = new QLineEdit;
    _field->setObjectName(QStringLiteral("containers-search"));
    _field->setPlaceholderText(_texts.t(QStringLiteral("search")));
    _field->setFrame(false);
    _field->setText(_model->query());
    _field->setFont(kit::T::font(16));
    connect(_field, &QLineEdit::textChanged, this, [this](const QString &text) { _model->search(text); });
    auto *inner = new QWidget;
    auto *fieldRow = new QHBoxLayout(inner);
    fieldRow->setContentsMargins(8, 0, 8, 0);
    fieldRow->setSpacing(6);
    auto *glyph = new kit::KitLabel(kit::iconText(kit::icons::search), kit::iconFont(17), &kit::T::textFaint);
    fieldRow->addWidget(glyph);
    fieldRow->addWidget(_field, 1);
    auto *frame = new FieldFrame(inner);
    frame->setFixedHeight(36);
    _searchRow = frame;
    _content = new QWidget;
    _body = new QVBoxLayout(_content);
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(0);
    LargePage::Options options;
    options.back = _backTitle;
    options.search = _searchRow;
    auto *page = new LargePage(_texts.t(QStringLiteral("title")), {_content}, options);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    QPointer<ContainersModel> m = _model;
    PullToRefresh::attach(page->scrollArea(), [m] {
        if (m && !m->busy()) m->refresh();
    });
    connect(_model, &ContainersModel::changed, this, &ContainersPhonePage::scheduleRebuild);
    rebuild();
    _model->watch();
}

ContainersPhonePage::~ContainersPhonePage() { _model->dispose(); }

void ContainersPhonePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _model->setVisible(true);
}

void ContainersPhonePage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _model->setVisible(false);
}

void ContainersPhonePage::scheduleRebuild()
{
    if (_due) return;
    _due = true;
    QTimer::singleShot(0, this, [this] {
        _due = false;
        rebuild();
    });
}

void ContainersPhonePage::openContainer(const DockerContainer &container)
{
    Haptic::light();
    push(this,
         new ContainerPhonePage(*_model, _texts.language(), container.id, _texts.t(QStringLiteral("title")), _shell));
}

void ContainersPhonePage::openProjectLogs(const ComposeProject &project)
{
    push(this, new ContainerLogPhonePage(*_model, _texts.language(), project));
}

QCoro::Task<void> ContainersPhonePage::useSudo()
{
    QPointer<ContainersPhonePage> self(this);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("containers-sudo-field"));
    field->setEchoMode(QLineEdit::Password);
    column->addWidget(field);
    auto *note = phoneLabel(_texts.t(QStringLiteral("sudoNote")), 13, 400, &kit::T::textMuted);
    column->addWidget(note);
    auto *alert = new AlertBox(
        _texts.t(QStringLiteral("sudoTitle")), content,
        {AlertAction::closingWith(_texts.t(QStringLiteral("cancel")), QVariant(),
                                  QStringLiteral("containers-sudo-cancel")),
         AlertAction{_texts.t(QStringLiteral("useSudo")), [field](AlertBox &box) { box.close(field->text()); },
                     QStringLiteral("containers-sudo-ok"), true}});
    const QVariant answer = co_await PhoneDialogs::openAlert(this, alert);
    if (!self || answer.toString().isEmpty()) co_return;
    const bool worked = co_await _model->useSudo(answer.toString());
    if (!self) co_return;
    if (worked) Haptic::success();
    else {
        const QString refused = _texts.t(QStringLiteral("sudoRefused"));
        co_await PhoneDialogs::showMessage(this, refused);
    }
}

QCoro::Task<void> ContainersPhonePage::menu(DockerContainer c)
{
    QPointer<ContainersPhonePage> self(this);
    std::vector<SheetAction> actions{sheetRow(_texts.t(QStringLiteral("logs")), QStringLiteral("logs"),
                                              QStringLiteral("container-menu-logs"),
                                              kit::AnyIcon::Source(kPhoneNotes))};
    const bool readOnly = _model->readOnly();
    if (!readOnly && _shell && c.running && !c.paused)
        actions.push_back(sheetRow(_texts.t(QStringLiteral("shell")), QStringLiteral("shell"),
                                   QStringLiteral("container-menu-shell"), kit::AnyIcon::Source(kPhoneTerminal)));
    if (!readOnly)
        for (const ContainerVerb verb : containerMenuActions(c))
            actions.push_back(sheetRow(containerActionLabel(_texts, verb), verbName(verb),
                                       QStringLiteral("container-menu-") + verbName(verb),
                                       kit::AnyIcon::Source(verbIcon(verb)), verb == ContainerVerb::remove));
    // The hold menu: a medium haptic, then the sheet titled with the container.
    Haptic::medium();
    const QString title = phoneShown(c.name);
    const QString chosen = (co_await PhoneDialogs::chooseAction(this, std::move(actions), title)).toString();
    if (!self || chosen.isEmpty()) co_return;
    if (chosen == QLatin1String("logs")) {
        push(this, new ContainerLogPhonePage(*_model, _texts.language(), c));
    } else if (chosen == QLatin1String("shell")) {
        Haptic::light();
        if (_shell) _shell(this, c);
    } else {
        for (const ContainerVerb verb : containerMenuActions(c))
            if (verbName(verb) == chosen) co_await actPhone(this, *_model, _texts, c, verb);
    }
}

QCoro::Task<void> ContainersPhonePage::projectMenu(QString name)
{
    QPointer<ContainersPhonePage> self(this);
    const std::optional<ComposeProject> project = _model->project(name);
    if (!project) co_return;
    Haptic::light();
    ComposeProject offered = *project;
    // Without a way to open files here the sheet does not offer one.
    if (!_openFile) offered.files.clear();
    const bool readOnly = _model->readOnly();
    const QString chosen = (co_await composeMenuPhone(this, _texts, readOnly, offered)).toString();
    if (!self || chosen.isEmpty()) co_return;
    if (chosen == QLatin1String("logs")) {
        if (const auto now = _model->project(name)) openProjectLogs(*now);
        co_return;
    }
    if (chosen == QLatin1String("file")) {
        if (const std::optional<QString> file = project->file(); file && _openFile) _openFile(this, *file);
        co_return;
    }
    for (const ComposeVerb verb : composeMenuActions(*project)) {
        if (verbName(verb) != chosen) continue;
        if (const auto ask = composeConfirmation(_texts, verb, phoneShown(name))) {
            auto *alert = new AlertBox(ask->title, ask->message,
                                       {AlertAction::closingWith(_texts.t(QStringLiteral("cancel")), false,
                                                                 QStringLiteral("ask-refuse"), true),
                                        AlertAction::closingWith(ask->confirm, true, QStringLiteral("ask-accept"),
                                                                 false, verb != ComposeVerb::update)});
            const QVariant yes = co_await PhoneDialogs::openAlert(this, alert, true);
            if (!self || !yes.toBool()) co_return;
        }
        // The project as listed now, after the question.
        const std::optional<ComposeProject> now = _model->project(name);
        if (!now) co_return;
        const std::optional<QString> failure = co_await _model->actOnProject(*now, verb);
        if (!self || !failure) co_return;
        Haptic::error();
        PhoneToast::show(this,
                         ToastRequest{_texts.t(QStringLiteral("didntWork"),
                                               {{QStringLiteral("label"), composeActionLabel(_texts, verb)},
                                                {QStringLiteral("error"), phoneShown(*failure)}})});
        co_return;
    }
}

struct ContainersPhonePage::Line {
    QString name;
    QString under;
    ContainerState state = ContainerState::stopped;
    QString status;
    bool busy = false;
    bool operator==(const Line &) const = default;
};

struct ContainersPhonePage::GroupHead {
    std::optional<QString> project;
    int running = 0;
    int total = 0;
    bool busy = false;
    bool menu = false;
    bool operator==(const GroupHead &) const = default;
};

QWidget *ContainersPhonePage::row(const QString &id, const Line &line)
{
    QPointer<ContainersPhonePage> self(this);
    auto find = [self, id]() -> std::optional<DockerContainer> {
        if (!self) return std::nullopt;
        for (const DockerContainer &one : self->_model->containers())
            if (one.id == id) return one;
        return std::nullopt;
    };
    auto *held = new HoldRow(
        [&](HoldRow::Consume consume) -> QWidget * {
            const ContainerState state = line.state;
            Tile::Parts parts;
            if (line.busy) parts.leading = containerSpinner(10);
            else parts.leading = new StateDot(state, containerStateLabel(_texts, state), 10, 1.5);
            parts.leadingSize = 14;
            parts.padding = QMargins(16, 8, 14, 8);
            parts.leadingToTitle = 12;
            auto *title = new kit::KitLabel(line.name, kit::T::font(17), &kit::T::text);
            title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            parts.title = title;
            auto *subtitle = new kit::KitLabel(line.under, kit::T::font(13), &kit::T::textMuted);
            subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            parts.subtitle = subtitle;
            auto *status = state == ContainerState::running
                ? new kit::KitLabel(line.status, kit::T::font(15), &kit::T::textMuted)
                : new kit::KitLabel(line.status, kit::T::font(15),
                                    kit::ColourRole([state] { return containerStateColor(state); }));
            status->setObjectName(QStringLiteral("container-status"));
            status->setMaximumWidth(130);
            parts.additionalInfo = status;
            parts.trailing = new TileChevron;
            parts.key = QStringLiteral("container-") + id;
            parts.onTap = [self, find, consume] {
                // The release that ends a hold is not a tap.
                if (consume() || !self) return;
                if (const auto one = find()) self->openContainer(*one);
            };
            auto *tile = new Tile(parts);
            tile->setObjectName(parts.key);
            return tile;
        },
        [self, find] {
            if (!self) return;
            if (const auto one = find()) self->menu(*one);
        });
    held->setProperty("qv-line", QVariant::fromValue(line));
    return held;
}

bool ContainersPhonePage::updateRow(QWidget *widget, const Line &line)
{
    // In place while the row's pieces stay (its dot or spinner and the status's colour); otherwise
    // it is made again.
    const auto was = widget->property("qv-line").value<Line>();
    auto *tile = widget->findChild<Tile *>();
    if (!tile || line.state != was.state || line.busy != was.busy) return false;
    static_cast<QLabel *>(tile->title())->setText(line.name);
    static_cast<QLabel *>(tile->subtitle())->setText(line.under);
    static_cast<QLabel *>(tile->additionalInfo())->setText(line.status);
    widget->setProperty("qv-line", QVariant::fromValue(line));
    return true;
}

QWidget *ContainersPhonePage::groupHeader(const GroupHead &head)
{
    auto *box = new QWidget;
    box->setProperty("qv-head", QVariant::fromValue(head));
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    if (!head.project) {
        line->addWidget(phoneLabel(_texts.t(QStringLiteral("other")), 13, 500, &kit::T::textMuted), 1);
        return box;
    }
    const QString name = *head.project;
    auto *title = new kit::KitLabel(phoneShown(name), kit::T::font(13, 500), &kit::T::textMuted);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(title, 1);
    auto *counts = new kit::KitLabel(QString(), kit::T::font(13), &kit::T::textMuted);
    counts->setObjectName(QStringLiteral("containers-group-count-") + name);
    line->addWidget(counts);
    updateGroupHeader(box, head);
    if (head.busy) {
        line->addWidget(containerSpinner(12));
    } else if (head.menu) {
        PhoneButton::Options options;
        options.icon = kit::AnyIcon::Source(kPhoneMore);
        options.kind = PhoneButtonKind::tinted;
        options.height = 28;
        options.expand = false;
        options.semanticLabel = _texts.t(QStringLiteral("projectActions"));
        options.key = QStringLiteral("project-actions-") + name;
        QPointer<ContainersPhonePage> self(this);
        auto *more = new PhoneButton(
            QString(),
            [self, name] {
                if (self) self->projectMenu(name);
            },
            options);
        more->setObjectName(options.key);
        line->addWidget(more);
    }
    return box;
}

bool ContainersPhonePage::updateGroupHeader(QWidget *widget, const GroupHead &head)
{
    // The counts change in place; a spinner or menu that comes or goes makes the head again.
    const auto was = widget->property("qv-head").value<GroupHead>();
    if (head.project != was.project || head.busy != was.busy || head.menu != was.menu) return false;
    widget->setProperty("qv-head", QVariant::fromValue(head));
    if (!head.project) return true;
    auto *counts = widget->findChild<kit::KitLabel *>(QStringLiteral("containers-group-count-") + *head.project);
    if (!counts) return false;
    showGroupCounts(counts, head.running, head.total, &kit::T::textMuted);
    return true;
}

void ContainersPhonePage::fillSlot(QWidget *&slot, QString &signature, const QString &now,
                                   const std::function<QWidget *()> &make, int at)
{
    if (slot && signature == now) return;
    if (slot) {
        // Out of the tree at once, so that nothing finds the widget it replaced.
        _body->removeWidget(slot);
        slot->hide();
        slot->setParent(nullptr);
        slot->deleteLater();
    }
    signature = now;
    slot = make();
    _body->insertWidget(at, slot);
    slot->show();
}

void ContainersPhonePage::rebuild()
{
    const ContainersModel &m = *_model;
    if (!_groups) {
        _groups = new ModelSections(
            [this](const kit::RowsModel &rows, int at) { return row(rows.at(at).id, rows.value<Line>(at)); });
        _groups->setUpdate([](QWidget *widget, const kit::RowsModel &rows, int at) {
            return updateRow(widget, rows.value<Line>(at));
        });
        _groups->setHeadView(
            [this](const QString &, const QVariant &head) { return groupHeader(head.value<GroupHead>()); },
            [](QWidget *view, const QVariant &head) { return updateGroupHeader(view, head.value<GroupHead>()); });
        _body->addWidget(_groups);
    }
    const bool ready = m.phase() == ContainersPhase::ready;
    const bool listed = ready && !m.containers().empty();
    const bool searching = !m.query().trimmed().isEmpty();
    _searchRow->setVisible(listed);

    // Above the groups: the count line and what the page says instead of a list.
    QStringList subtitle;
    if (_showHost) subtitle << phoneShown(_hostTitle);
    if (ready)
        subtitle << l10n::containersCount(l10n::AppLocalizations(_texts.language()), m.runningCount(),
                                          m.stoppedCount());
    if (m.readOnly()) subtitle << _texts.t(QStringLiteral("viewOnly"));
    struct Notice {
        QString key, title, text, hint;
        bool sudo = false;
        // The notice's icon; none: a spinner, while the page is still looking.
        std::optional<char32_t> icon;
    };
    std::optional<Notice> notice;
    switch (m.phase()) {
    case ContainersPhase::checking:
        notice = Notice{QStringLiteral("containers-checking"), _texts.t(QStringLiteral("checking")), {}, {}};
        break;
    case ContainersPhase::missing:
        notice = Notice{QStringLiteral("containers-missing"),
                        _texts.t(QStringLiteral("missing")),
                        _texts.t(QStringLiteral("missingText")),
                        {}};
        notice->icon = kPhoneCube;
        break;
    case ContainersPhase::denied:
        notice = Notice{QStringLiteral("containers-denied"), _texts.t(QStringLiteral("denied")),
                        _texts.t(m.sudoAsks() ? QStringLiteral("deniedSudo") : QStringLiteral("deniedNoSudo")),
                        _texts.t(QStringLiteral("groupHint")), m.sudoAsks()};
        notice->icon = kPhoneLock;
        break;
    case ContainersPhase::notRunning:
        notice = Notice{QStringLiteral("containers-not-running"),
                        _texts.t(QStringLiteral("notRunning")),
                        _texts.t(QStringLiteral("notRunningText")),
                        {}};
        notice->icon = kPhonePower;
        break;
    case ContainersPhase::failed:
        notice = Notice{QStringLiteral("containers-failed"),
                        _texts.t(QStringLiteral("failed")),
                        phoneShown(m.error().value_or(QString())),
                        {}};
        notice->icon = kPhoneWarning;
        break;
    case ContainersPhase::ready:
        if (m.containers().empty())
            notice = Notice{
                QStringLiteral("containers-none"), _texts.t(QStringLiteral("none")), {}, {}, false, kPhoneCube};
        else if (m.shownGroups().empty() && searching)
            notice = Notice{QStringLiteral("containers-no-match"),
                            _texts.t(QStringLiteral("noMatch")),
                            {},
                            {},
                            false,
                            kit::icons::search};
        break;
    }
    const bool sudoBusy = notice && notice->sudo && m.busy();
    const QString above = QStringList{subtitle.join(QStringLiteral("   ")),
                                      notice ? QStringList{notice->key, notice->title, notice->text, notice->hint,
                                                           QString::number(int(notice->sudo) + int(sudoBusy))}
                                                   .join(QChar(0))
                                             : QString()}
                              .join(QChar(1));
    fillSlot(
        _above, _aboveShown, above,
        [&]() -> QWidget * {
            auto *box = new QWidget;
            auto *column = new QVBoxLayout(box);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            if (!subtitle.isEmpty()) {
                auto *count = new kit::KitLabel(subtitle.join(QStringLiteral("   ")), kit::T::font(15),
                                                &kit::T::textMuted);
                count->setObjectName(QStringLiteral("containers-count"));
                column->addWidget(padded(count, 0, 8));
            }
            if (!notice) return box;
            auto *shown = new QWidget;
            shown->setObjectName(notice->key);
            auto *lines = new QVBoxLayout(shown);
            lines->setContentsMargins(28, 40, 28, 12);
            lines->setSpacing(8);
            // The icon over the title, or a spinner while the page is still looking.
            QWidget *mark = nullptr;
            if (notice->icon) {
                auto *glyph = new kit::KitLabel(kit::iconText(*notice->icon), kit::iconFont(44), &kit::T::textFaint);
                glyph->setAlignment(Qt::AlignCenter);
                mark = glyph;
            } else {
                mark = containerSpinner(22);
            }
            mark->setObjectName(notice->key + QStringLiteral("-mark"));
            lines->addWidget(mark, 0, Qt::AlignHCenter);
            auto *heading = phoneLabel(notice->title, 20, 600, &kit::T::text);
            heading->setAlignment(Qt::AlignCenter);
            lines->addWidget(heading);
            if (!notice->text.isEmpty()) {
                auto *body = phoneLabel(notice->text, 15, 400, &kit::T::textMuted);
                body->setObjectName(notice->key + QStringLiteral("-text"));
                body->setAlignment(Qt::AlignCenter);
                lines->addWidget(body);
            }
            if (notice->sudo) {
                PhoneButton::Options options;
                options.key = QStringLiteral("containers-use-sudo");
                options.busy = sudoBusy;
                auto *button = new PhoneButton(
                    _texts.t(QStringLiteral("useSudo")), [this] { useSudo(); }, options);
                button->setObjectName(options.key);
                lines->addWidget(button);
            }
            if (!notice->hint.isEmpty()) {
                auto *small = phoneLabel(notice->hint, 13, 400, &kit::T::textFaint);
                small->setObjectName(QStringLiteral("containers-group-hint"));
                small->setAlignment(Qt::AlignCenter);
                lines->addWidget(small);
            }
            column->addWidget(shown);
            return box;
        },
        0);

    // The groups, each with its head, and their rows.
    std::vector<ModelSections::Part> parts;
    if (listed) {
        const std::vector<ContainerGroup> all = groupByProject(m.containers());
        const bool headers = std::any_of(all.begin(), all.end(), [](const ContainerGroup &g) { return g.project; });
        for (const ContainerGroup &group : m.shownGroups()) {
            ModelSections::Part part;
            part.id = group.project ? QStringLiteral("project:") + *group.project : QStringLiteral("none");
            part.key = QStringLiteral("containers-group-") + group.project.value_or(QString());
            if (headers) {
                // Counted over the whole list: hidden stopped containers too.
                const ContainerGroup *whole = &group;
                for (const ContainerGroup &g : all)
                    if (g.project == group.project) whole = &g;
                GroupHead head;
                head.project = group.project;
                head.total = int(whole->containers.size());
                head.running = int(std::count_if(whole->containers.begin(), whole->containers.end(),
                                                 [](const DockerContainer &c) { return c.running && !c.paused; }));
                head.busy = group.project && m.projectBusy(*group.project);
                head.menu = group.project && m.project(*group.project);
                part.head = QVariant::fromValue(head);
            }
            for (const DockerContainer &c : group.containers) {
                Line line;
                line.name = phoneShown(c.name);
                QStringList under{phoneShown(c.shortImage())};
                for (const QString &port : c.ports) under << phoneShown(port);
                line.under = under.join(QStringLiteral("   "));
                line.state = c.state();
                line.status = line.state == ContainerState::running ? phoneShown(c.shortStatus())
                                                                    : containerStateLabel(_texts, line.state);
                line.busy = m.working().count(c.id) != 0;
                part.rows.push_back({c.id, QVariant::fromValue(line)});
            }
            parts.push_back(std::move(part));
        }
    }
    _groups->setSections(std::move(parts));
    _groups->setVisible(listed);

    // Under the groups: the stopped ones shown or hidden, and the runtime's other pages.
    const bool stopped = listed && m.stoppedCount() > 0 && !searching;
    const int n = m.stoppedCount();
    const QString stoppedText = !stopped ? QString()
        : m.showStopped()                ? _texts.t(QStringLiteral("hideStopped"))
        : n == 1                         ? _texts.t(QStringLiteral("showStopped.one"))
                 : _texts.t(QStringLiteral("showStopped"), {{QStringLiteral("n"), QString::number(n)}});
    fillSlot(
        _below, _belowShown, listed ? QStringLiteral("listed") + stoppedText : QString(),
        [&]() -> QWidget * {
            auto *box = new QWidget;
            auto *column = new QVBoxLayout(box);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            if (!listed) return box;
            if (stopped) {
                ActionRow::Options options;
                options.key = QStringLiteral("containers-show-stopped");
                auto *button = new ActionRow(
                    stoppedText,
                    [this] {
                        Haptic::select();
                        _model->setShowStopped(!_model->showStopped());
                    },
                    options);
                button->setObjectName(options.key);
                column->addWidget(new Section({button}, {}));
            }
            std::vector<QWidget *> more;
            const std::pair<const char *, std::optional<DockerKind>> links[] = {{"images", DockerKind::images},
                                                                                {"volumes", DockerKind::volumes},
                                                                                {"networks", DockerKind::networks},
                                                                                {"cleanup", std::nullopt}};
            for (const auto &[name, kind] : links) {
                ValueRow::Options options;
                options.key = QStringLiteral("docker-") + QLatin1String(name);
                const QString language = _texts.language();
                options.onTap = [this, kind = kind, language] {
                    if (kind) openDockerResourcesPhone(this, *_model, *kind, language);
                    else openDockerCleanupPhone(this, *_model, language);
                };
                auto *link = new ValueRow(_texts.t(QLatin1String(name)), options);
                link->setObjectName(options.key);
                more.push_back(link);
            }
            Section::Options moreOptions;
            moreOptions.header = _texts.t(QStringLiteral("more"));
            column->addWidget(new Section(more, moreOptions));
            return box;
        },
        _body->indexOf(_groups) + 1);
}

ContainerPhonePage::ContainerPhonePage(ContainersModel &model, const QString &language, QString id, QString backTitle,
                                       PhoneShellOpener shell, QWidget *parent)
    : RebuiltPage(parent), _model(&model), _texts(language), _id(std::move(id)), _backTitle(std::move(backTitle)),
      _shell(std::move(shell))
{
    setObjectName(QStringLiteral("container-phone-") + _id);
    if (const auto c = current()) {
        _detail = model.detail(*c, this);
        // The facts arriving or failing change the page; readings update the meters alone.
        connect(_detail, &ContainerDetail::changed, this, [this, had = std::make_shared<std::pair<bool, bool>>()] {
            if (!_detail) return;
            const std::pair<bool, bool> now{_detail->inspect().has_value(), _detail->error().has_value()};
            if (now != *had) {
                *had = now;
                scheduleRebuild();
            }
        });
        _detail->watch();
    }
    connect(&model, &ContainersModel::changed, this, &ContainerPhonePage::scheduleRebuild);
    rebuildNow();
}

ContainerDetail *ContainerPhonePage::detail() const { return _detail.data(); }

ContainerPhonePage::~ContainerPhonePage()
{
    if (_detail) _detail->dispose();
}

void ContainerPhonePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_detail) _detail->setVisible(true);
}

void ContainerPhonePage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (_detail) _detail->setVisible(false);
}

std::optional<DockerContainer> ContainerPhonePage::current() const
{
    if (!_model) return std::nullopt;
    for (const DockerContainer &c : _model->containers())
        if (c.id == _id) return c;
    return std::nullopt;
}

QCoro::Task<void> ContainerPhonePage::act(DockerContainer container, ContainerVerb verb)
{
    if (!_model) co_return;
    co_await actPhone(this, *_model, _texts, std::move(container), verb);
}

QWidget *ContainerPhonePage::build()
{
    const std::optional<DockerContainer> found = current();
    LargePage::Options pageOptions;
    pageOptions.back = _backTitle;
    if (!found || !_model) {
        auto *gone = phoneLabel(_texts.t(QStringLiteral("none")), 17, 500, &kit::T::textMuted);
        gone->setObjectName(QStringLiteral("containers-none"));
        gone->setAlignment(Qt::AlignCenter);
        return new LargePage(_texts.t(QStringLiteral("title")), {padded(gone, 40)}, pageOptions);
    }
    const DockerContainer c = *found;
    if (_detail) _detail->follow(c);
    const ContainersModel &m = *_model;
    const bool busy = m.working().count(c.id) != 0;
    const bool up = c.running && !c.paused;
    const ContainerState state = c.state();
    std::vector<QWidget *> sections;

    auto *stateLine = new QWidget;
    auto *stateRow = new QHBoxLayout(stateLine);
    stateRow->setContentsMargins(20, 0, 20, 8);
    stateRow->setSpacing(8);
    stateRow->addWidget(new StateDot(state, containerStateLabel(_texts, state), 10, 1.5));
    auto *stateText = phoneLabel(containerStateLabel(_texts, state), 15, 600,
                                 state == ContainerState::stopped
                                     ? kit::ColourRole(&kit::T::textMuted)
                                     : kit::ColourRole([state] { return containerStateColor(state); }));
    stateText->setObjectName(QStringLiteral("container-state"));
    stateRow->addWidget(stateText, 1);
    sections.push_back(stateLine);

    const ContainerVerb primary = c.running ? ContainerVerb::restart : ContainerVerb::start;
    auto *bigRow = new QWidget;
    auto *big = new QHBoxLayout(bigRow);
    big->setContentsMargins(16, 0, 16, 8);
    big->setSpacing(8);
    auto bigAction = [&](const QString &label, char32_t icon, const QString &key, std::function<void()> action) {
        PhoneButton::Options options;
        options.icon = kit::AnyIcon::Source(icon);
        options.kind = PhoneButtonKind::tinted;
        options.height = 68;
        options.key = key;
        auto *button = new PhoneButton(label,
                                       action ? std::function<void()>([action] {
                                           Haptic::select();
                                           action();
                                       })
                                              : std::function<void()>(),
                                       options);
        button->setObjectName(key);
        big->addWidget(button, 1);
    };
    const QPointer<ContainersModel> model = _model;
    const QString language = _texts.language();
    bigAction(_texts.t(QStringLiteral("logs")), kPhoneNotes, QStringLiteral("container-logs"),
              [this, model, c, language] {
                  if (model) push(this, new ContainerLogPhonePage(*model, language, c));
              });
    if (!m.readOnly()) {
        if (_shell)
            bigAction(_texts.t(QStringLiteral("shell")), kPhoneTerminal, QStringLiteral("container-shell"),
                      up ? std::function<void()>([this, c] {
                          Haptic::light();
                          _shell(this, c);
                      })
                         : std::function<void()>());
        bigAction(containerActionLabel(_texts, primary), verbIcon(primary),
                  QStringLiteral("container-") + verbName(primary),
                  busy ? std::function<void()>() : std::function<void()>([this, c, primary] { act(c, primary); }));
    }
    sections.push_back(bigRow);

    std::vector<QWidget *> values;
    auto value = [&](const QString &label, const QString &text, const QString &key) {
        ValueRow::Options options;
        options.value = text;
        options.chevron = false;
        options.key = key;
        auto *row = new ValueRow(label, options);
        row->setObjectName(key);
        values.push_back(row);
    };
    value(_texts.t(QStringLiteral("status")), phoneShown(c.shortStatus()), QStringLiteral("container-status-text"));
    value(_texts.t(QStringLiteral("image")), phoneShown(c.shortImage()), QStringLiteral("container-image"));
    if (!c.ports.isEmpty())
        value(_texts.t(QStringLiteral("ports")), phoneShown(c.ports.join(QStringLiteral(", "))),
              QStringLiteral("container-ports"));
    sections.push_back(new Section(values, {}));

    if (up && _detail) sections.push_back(new Section({new PhoneStats(_detail, _texts)}, {}));

    if (_detail) {
        ActionRow::Options toggle;
        toggle.key = QStringLiteral("container-more");
        toggle.icon = kit::AnyIcon::Source(_more.open ? kPhoneUp : kit::icons::expandMore);
        auto *more = new ActionRow(
            _texts.t(_more.open ? QStringLiteral("showLess") : QStringLiteral("showMore")),
            [this] {
                Haptic::select();
                _more.open = !_more.open;
                scheduleRebuild();
            },
            toggle);
        more->setObjectName(toggle.key);
        auto *moreSection = new Section({more}, {});
        moreSection->setObjectName(QStringLiteral("container-more-") + c.id);
        sections.push_back(moreSection);
        if (_more.open && !_detail->inspect()) {
            QWidget *waiting = _detail->error()
                ? static_cast<QWidget *>(
                      new kit::KitLabel(phoneShown(*_detail->error()), kit::T::monoFont(12), &kit::T::textMuted))
                : containerSpinner(14);
            waiting->setObjectName(_detail->error() ? QStringLiteral("container-more-error")
                                                    : QStringLiteral("container-more-loading"));
            if (auto *l = qobject_cast<QLabel *>(waiting)) l->setWordWrap(true);
            sections.push_back(padded(waiting));
        } else if (_more.open) {
            const ContainerInspect &inspect = *_detail->inspect();
            std::vector<QWidget *> facts;
            auto fact = [&](const QString &label, const QString &text) {
                ValueRow::Options options;
                options.value = text;
                options.chevron = false;
                facts.push_back(new ValueRow(label, options));
            };
            if (inspect.created) fact(_texts.t(QStringLiteral("created")), createdLabel(language, *inspect.created));
            fact(_texts.t(QStringLiteral("restarts")), restartPolicyLabel(_texts, phoneShown(inspect.restart)));
            if (!inspect.command.isEmpty())
                facts.push_back(
                    captioned(_texts.t(QStringLiteral("command")), phoneShown(inspect.command).toHtmlEscaped()));
            auto *factSection = new Section(facts, {});
            factSection->setObjectName(QStringLiteral("container-more-facts"));
            sections.push_back(factSection);
            const QString faint = kit::T::textMuted().name();
            if (!inspect.networks.empty()) {
                std::vector<QWidget *> rows;
                for (const auto &[name, address] : inspect.networks) {
                    ValueRow::Options options;
                    options.value = phoneShown(address);
                    options.chevron = false;
                    rows.push_back(new ValueRow(phoneShown(name), options));
                }
                Section::Options options;
                options.header = _texts.t(QStringLiteral("networks"));
                sections.push_back(new Section(rows, options));
            }
            if (!inspect.mounts.empty()) {
                std::vector<QWidget *> rows;
                for (const ContainerMount &mount : inspect.mounts) {
                    QString under = phoneShown(mount.name.value_or(mount.source)).toHtmlEscaped();
                    if (mount.readOnly)
                        under += QStringLiteral("&nbsp;&nbsp;&nbsp;") + _texts.t(QStringLiteral("readOnlyMount"));
                    rows.push_back(
                        captioned({},
                                  phoneShown(mount.destination).toHtmlEscaped() +
                                      QStringLiteral("<br><span style=\"color:%1\">%2</span>").arg(faint, under)));
                }
                Section::Options options;
                options.header = _texts.t(QStringLiteral("mounts"));
                sections.push_back(new Section(rows, options));
            }
            if (!inspect.env.isEmpty()) {
                QStringList html;
                for (const QString &entry : inspect.env) {
                    const EnvLine line = envLine(phoneShown(entry), _more.showValues);
                    html << line.name.toHtmlEscaped() +
                            (line.masked ? QStringLiteral("<span style=\"color:%1\">%2</span>").arg(faint, line.rest)
                                         : line.rest.toHtmlEscaped());
                }
                auto *lines = captioned({}, html.join(QStringLiteral("<br>")));
                lines->setObjectName(QStringLiteral("container-env-lines"));
                ActionRow::Options toggleValues;
                toggleValues.key = QStringLiteral("container-env-toggle");
                toggleValues.icon = kit::AnyIcon::Source(_more.showValues ? kit::icons::visibilityOff
                                                                          : kit::icons::visibility);
                auto *flip = new ActionRow(
                    _texts.t(_more.showValues ? QStringLiteral("hideValues") : QStringLiteral("showValues")),
                    [this] {
                        _more.showValues = !_more.showValues;
                        scheduleRebuild();
                    },
                    toggleValues);
                flip->setObjectName(toggleValues.key);
                Section::Options options;
                options.header = _texts.t(QStringLiteral("environment"));
                auto *env = new Section({lines, flip}, options);
                env->setObjectName(QStringLiteral("container-env"));
                sections.push_back(env);
            }
        }
    }

    if (!m.readOnly()) {
        std::vector<QWidget *> rows;
        for (const ContainerVerb verb : containerMenuActions(c)) {
            if (verb == primary) continue;
            ActionRow::Options options;
            options.key = QStringLiteral("container-") + verbName(verb);
            options.icon = kit::AnyIcon::Source(verbIcon(verb));
            options.destructive = verb == ContainerVerb::remove;
            auto *row = new ActionRow(
                containerActionLabel(_texts, verb),
                busy ? std::function<void()>() : std::function<void()>([this, c, verb] { act(c, verb); }), options);
            row->setObjectName(options.key);
            rows.push_back(row);
        }
        if (!rows.empty()) sections.push_back(new Section(rows, {}));
    }
    return new LargePage(phoneShown(c.name), sections, pageOptions);
}

ContainerLogPhonePage::ContainerLogPhonePage(ContainersModel &model, const QString &language,
                                             const DockerContainer &container, QWidget *parent)
    : RebuiltPage(parent), _texts(language), _log(model.logs(container, this))
{
    setObjectName(QStringLiteral("container-log"));
    rebuildNow();
}

ContainerLogPhonePage::ContainerLogPhonePage(ContainersModel &model, const QString &language,
                                             const ComposeProject &project, QWidget *parent)
    : RebuiltPage(parent), _texts(language), _log(model.projectLogs(project, this)), _project(true)
{
    setObjectName(QStringLiteral("container-log"));
    rebuildNow();
}

ContainerLog *ContainerLogPhonePage::log() const { return _log.data(); }

ContainerLogPhonePage::~ContainerLogPhonePage()
{
    if (_log) _log->dispose();
}

QWidget *ContainerLogPhonePage::build()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(8);
    auto *live = phoneLabel(QStringLiteral("● ") + _texts.t(QStringLiteral("live")), 13, 500, &kit::T::good);
    live->setObjectName(QStringLiteral("container-log-live"));
    column->addWidget(live);
    auto *lines = new QPlainTextEdit;
    lines->setObjectName(QStringLiteral("container-log-lines"));
    lines->setReadOnly(true);
    lines->setLineWrapMode(QPlainTextEdit::NoWrap);
    lines->setFont(kit::T::monoFont(12));
    lines->setFrameShape(QFrame::NoFrame);
    lines->setMinimumHeight(420);
    QPalette palette = lines->palette();
    palette.setColor(QPalette::Base, kit::T::ink());
    palette.setColor(QPalette::Text, kit::T::inkText());
    lines->setPalette(palette);
    column->addWidget(lines);
    auto *empty = phoneLabel(QString(), 15, 400, &kit::T::textMuted);
    empty->setObjectName(QStringLiteral("container-log-empty"));
    empty->setAlignment(Qt::AlignCenter);
    column->addWidget(empty);
    auto fill = [this, live, lines, empty] {
        if (!_log) return;
        const QString end = !_log->ended() ? QString()
            : _log->error()                ? phoneShown(*_log->error())
                                           : _texts.t(QStringLiteral("logStopped"));
        live->setVisible(_log->running());
        const bool any = !_log->lines().empty();
        lines->setVisible(any);
        empty->setVisible(!any);
        empty->setText(end.isEmpty() ? _texts.t(QStringLiteral("logEmpty")) : end);
        if (any) {
            // The end note after a small gap.
            showLogLines(lines, _log->lines(), end, 1);
            lines->verticalScrollBar()->setValue(lines->verticalScrollBar()->maximum());
        }
    };
    fill();
    // Pieces that come together are shown together: a chatty log brings thousands a second.
    auto *due = new QTimer(body);
    due->setSingleShot(true);
    due->setInterval(50);
    connect(due, &QTimer::timeout, body, fill);
    if (_log)
        connect(_log, &ContainerLog::changed, due, [due] {
            if (!due->isActive()) due->start();
        });
    PhoneButton::Options copy;
    copy.icon = kit::AnyIcon::Source(kPhoneCopy);
    copy.kind = PhoneButtonKind::tinted;
    copy.height = 34;
    copy.expand = false;
    copy.semanticLabel = _texts.t(QStringLiteral("copy"));
    copy.key = QStringLiteral("container-log-copy");
    auto *copyButton = new PhoneButton(
        QString(),
        [this] {
            if (!_log) return;
            Haptic::success();
            QApplication::clipboard()->setText(phoneShown(_log->text()));
            PhoneToast::show(this, ToastRequest{_texts.t(QStringLiteral("copied"))});
        },
        copy);
    copyButton->setObjectName(copy.key);
    LargePage::Options options;
    // A container's log goes back to its page; a project's to the list.
    QString title = _texts.t(QStringLiteral("logs"));
    if (_project && _log) title += QStringLiteral("  ") + phoneShown(_log->title());
    options.back = _project ? _texts.t(QStringLiteral("title")) : _log ? phoneShown(_log->title()) : QString();
    options.trailing = copyButton;
    return new LargePage(title, {body}, options);
}

} // namespace mobile::containers
