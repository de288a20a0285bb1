#include "mobile/containers/DockerPhonePages.h"

#include "app/containers/model/ContainersModel.h"
#include "app/containers/model/DockerCleanup.h"
#include "app/containers/model/DockerResources.h"
#include "app/containers/view/CleanupPage.h"
#include "app/containers/view/ContainerPage.h"
#include "app/containers/view/ResourceRows.h"
#include "app/kit/IconFont.h"
#include "app/kit/KitText.h"
#include "app/kit/T.h"
#include "core_api/ShownText.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/GroupHeader.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/HoldRow.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/Tile.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace mobile::containers {

using namespace ::containers;

namespace {

constexpr char32_t kDockerWarning = 0xe002;
constexpr char32_t kDockerBox = 0xe156;
constexpr char32_t kDockerCloud = 0xe2c0;
constexpr char32_t kDockerDelete = 0xe872;
constexpr char32_t kDockerCircle = 0xe836;
constexpr char32_t kDockerLess = 0xe5ce;
constexpr char32_t kDockerLines = 0xe8d2;
constexpr char32_t kDockerFile = 0xe873;
constexpr char32_t kDockerPlay = 0xe037;
constexpr char32_t kDockerStop = 0xe047;
constexpr char32_t kDockerRestart = 0xe5d5;

QString dockerShown(const QString &text) { return core::shownFromServer(text); }

kit::KitLabel *dockerLabel(const QString &text, double size, int weight, kit::ColourRole colour, bool wrap = false)
{
    auto *l = new kit::KitLabel(text, kit::T::font(size, weight), std::move(colour));
    l->setWordWrap(wrap);
    if (!wrap) l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return l;
}

QWidget *dockerCentred(QWidget *content, const QString &key)
{
    auto *box = new QWidget;
    box->setObjectName(key);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(20, 40, 20, 12);
    column->addWidget(content, 0, Qt::AlignCenter);
    return box;
}

QWidget *dockerEmpty(char32_t icon, const QString &title, const QString &text, const QString &key)
{
    auto *view = new EmptyView(kit::AnyIcon::Source(icon), title, text);
    auto *box = dockerCentred(view, key);
    return box;
}

kit::ColourRole toneColour(MarkTone tone)
{
    switch (tone) {
    case MarkTone::success:
        return &kit::T::good;
    case MarkTone::accent:
        return &kit::T::amber;
    case MarkTone::tertiary:
        return &kit::T::textFaint;
    }
    return &kit::T::textFaint;
}

void pushPage(QWidget *from, QWidget *page)
{
    if (auto *navigator = PhoneNavigator::of(from)) navigator->push(page);
    else delete page;
}

void failedToast(QWidget *context, const Ct &texts, const QString &label, const QString &failure)
{
    Haptic::error();
    PhoneToast::show(
        context,
        ToastRequest{texts.t(QStringLiteral("didntWork"),
                             {{QStringLiteral("label"), label}, {QStringLiteral("error"), dockerShown(failure)}})});
}

QCoro::Task<bool> askPhone(QWidget *context, const Ct &texts, QString title, QString message, QString confirm)
{
    auto *alert = new AlertBox(
        title, message,
        {AlertAction::closingWith(texts.t(QStringLiteral("cancel")), false, QStringLiteral("ask-refuse"), true),
         AlertAction::closingWith(confirm, true, QStringLiteral("ask-accept"), false, true)});
    const QVariant answer = co_await PhoneDialogs::openAlert(context, alert, true);
    co_return answer.toBool();
}

char32_t composeIcon(ComposeVerb verb)
{
    switch (verb) {
    case ComposeVerb::start:
        return kDockerPlay;
    case ComposeVerb::stop:
        return kDockerStop;
    case ComposeVerb::restart:
        return kDockerRestart;
    case ComposeVerb::update:
        return kDockerCloud;
    }
    return kDockerPlay;
}

} // namespace

PullToRefresh::PullToRefresh(QScrollArea *scroll, std::function<void()> action)
    : QObject(scroll), _scroll(scroll), _action(std::move(action))
{
    // The rows inside take the presses, so the drag is watched wherever it starts in the list.
    qApp->installEventFilter(this);
}

PullToRefresh *PullToRefresh::attach(QScrollArea *scroll, std::function<void()> action)
{
    return new PullToRefresh(scroll, std::move(action));
}

bool PullToRefresh::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    QWidget *viewport = _scroll->viewport();
    if (!widget || (widget != viewport && !viewport->isAncestorOf(widget))) return false;
    const int y = int(static_cast<QMouseEvent *>(event)->globalPosition().y());
    if (type == QEvent::MouseButtonPress) {
        _armed = false;
        _from.reset();
        if (_scroll->verticalScrollBar()->value() == 0) _from = y;
    } else if (type == QEvent::MouseMove) {
        if (_from && y - *_from > reach) _armed = true;
    } else {
        const bool fire = _armed;
        _armed = false;
        _from.reset();
        if (fire && _action) {
            const std::function<void()> action = _action;
            action();
        }
    }
    return false;
}

DockerResourcesPhonePage::DockerResourcesPhonePage(ContainersModel &model, DockerKind kind, const QString &language,
                                                   QString backLabel, QWidget *parent)
    : RebuiltPage(parent), _texts(language), _backLabel(std::move(backLabel)),
      _r(new DockerResources(model, kind, this))
{
    setObjectName(QStringLiteral("docker-phone-") + dockerKindName(kind));
    connect(_r, &DockerResources::changed, this, &DockerResourcesPhonePage::scheduleRebuild);
    rebuildNow();
    _r->load();
}

DockerResourcesPhonePage::~DockerResourcesPhonePage() { _r->dispose(); }

QWidget *DockerResourcesPhonePage::build()
{
    const DockerResources &r = *_r;
    std::vector<QWidget *> sections;
    if (!r.loaded() && !r.error()) {
        sections.push_back(dockerCentred(containerSpinner(20), QStringLiteral("docker-loading")));
    } else if (r.error() && r.count() == 0) {
        sections.push_back(dockerEmpty(kDockerWarning, _texts.t(QStringLiteral("readFailed")), dockerShown(*r.error()),
                                       QStringLiteral("docker-error")));
    } else if (r.count() == 0) {
        sections.push_back(
            dockerEmpty(kDockerBox, _texts.t(QStringLiteral("noneOf")), {}, QStringLiteral("docker-none")));
    } else {
        if (r.kind() == DockerKind::images) {
            ActionRow::Options options;
            options.key = QStringLiteral("docker-check-updates");
            options.icon = kit::AnyIcon::Source(kDockerCloud);
            options.busy = r.checking();
            auto *check = new ActionRow(
                _texts.t(QStringLiteral("checkUpdates")),
                r.checking() ? std::function<void()>() : std::function<void()>([this] { this->check(); }), options);
            check->setObjectName(options.key);
            Section::Options section;
            section.footer = updateHint(_texts, r.updatesAvailable());
            sections.push_back(new Section({check}, section));
        }
        std::vector<QWidget *> rows;
        QPointer<DockerResourcesPhonePage> self(this);
        for (const ResourceRow &item : resourceRows(_texts, r)) {
            auto tile = [&](HoldRow::Consume consume) -> QWidget * {
                Tile::Parts parts;
                parts.title = dockerLabel(item.title, 17, 400, &kit::T::text);
                if (!item.subtitle.isEmpty()) parts.subtitle = dockerLabel(item.subtitle, 13, 400, &kit::T::textMuted);
                if (item.busy) {
                    parts.trailing = containerSpinner(14);
                } else {
                    auto *mark = dockerLabel(item.mark, 13, 400, toneColour(item.tone));
                    mark->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
                    if (!item.markKey.isEmpty()) mark->setObjectName(item.markKey);
                    parts.trailing = mark;
                }
                parts.key = item.key;
                parts.padding = QMargins(16, 8, 14, 8);
                // The release that ends a hold is not a tap.
                if (consume) parts.onTap = [consume] { consume(); };
                auto *t = new Tile(parts);
                t->setObjectName(item.key);
                return t;
            };
            if (item.removeBy) {
                rows.push_back(new HoldRow(tile, [self, value = *item.removeBy, name = item.removeName] {
                    if (self) self->hold(value, name);
                }));
            } else {
                rows.push_back(tile({}));
            }
        }
        auto *list = new Section(rows, {});
        list->setObjectName(QStringLiteral("docker-list"));
        sections.push_back(list);
    }
    LargePage::Options options;
    options.back = _backLabel;
    auto *page = new LargePage(dockerKindLabel(_texts, r.kind()), sections, options);
    QPointer<DockerResources> resources = _r;
    PullToRefresh::attach(page->scrollArea(), [resources] {
        if (resources && !resources->loading()) resources->load();
    });
    return page;
}

QCoro::Task<void> DockerResourcesPhonePage::hold(QString value, QString name)
{
    QPointer<DockerResourcesPhonePage> self(this);
    QPointer<DockerResources> r = _r;
    const DockerKind kind = _r->kind();
    Haptic::medium();
    std::vector<SheetAction> actions{sheetRow(_texts.t(QStringLiteral("remove")), QStringLiteral("remove"),
                                              QStringLiteral("docker-menu-remove"), kit::AnyIcon::Source(kDockerDelete),
                                              true)};
    const QVariant chosen = co_await PhoneDialogs::chooseAction(this, std::move(actions), name);
    if (!self || chosen.toString() != QLatin1String("remove")) co_return;
    const RemoveQuestion ask = removeQuestion(_texts, kind, name);
    const bool yes = co_await askPhone(this, _texts, ask.title, ask.message, ask.confirm);
    if (!self || !r || !yes) co_return;
    const std::optional<QString> failure = co_await r->remove(value);
    if (!self) co_return;
    if (!failure) {
        Haptic::success();
        co_return;
    }
    failedToast(this, _texts, _texts.t(QStringLiteral("remove")), *failure);
}

QCoro::Task<void> DockerResourcesPhonePage::check()
{
    QPointer<DockerResourcesPhonePage> self(this);
    QPointer<DockerResources> r = _r;
    Haptic::light();
    co_await r->checkUpdates();
    if (!self || !r || r->updates().empty()) co_return;
    PhoneToast::show(this, ToastRequest{updateCount(_texts, r->updatesAvailable())});
}

DockerCleanupPhonePage::DockerCleanupPhonePage(ContainersModel &model, const QString &language, QString backLabel,
                                               QWidget *parent)
    : RebuiltPage(parent), _model(&model), _texts(language), _backLabel(std::move(backLabel)),
      _m(new DockerCleanup(model, this))
{
    setObjectName(QStringLiteral("docker-phone-cleanup"));
    connect(_m, &DockerCleanup::changed, this, &DockerCleanupPhonePage::scheduleRebuild);
    rebuildNow();
    _m->load();
}

DockerCleanupPhonePage::~DockerCleanupPhonePage() { _m->dispose(); }

void DockerCleanupPhonePage::choice(PruneKind kind, std::vector<QWidget *> &rows)
{
    const DockerCleanup &m = *_m;
    const QString name = pruneKindName(kind);
    const bool cleanable = m.canClean(kind);
    const bool chosen = m.chosen().count(kind) != 0;
    const bool offered = cleanable && !m.readOnly();
    // Zero when unknown: only a size above zero is shown (a plain value, as GCC's optimiser
    // wrongly takes an optional read here for uninitialised).
    const std::optional<DiskUse> use = m.of(kind);
    const double reclaimable = use && use->reclaimable ? *use->reclaimable : 0.0;
    const QString note = cleanable ? pruneNote(_texts, kind) : QString();
    const kit::ColourRole faint = &kit::T::textFaint;

    Tile::Parts parts;
    auto *tick = dockerLabel(
        kit::iconText(chosen ? kit::icons::checkCircle : kDockerCircle), 22, 400,
        chosen ? (kind == PruneKind::volumes ? kit::ColourRole(&kit::T::danger) : kit::ColourRole(&kit::T::amber))
               : kit::ColourRole([cleanable] {
                     QColor c = kit::T::textFaint();
                     if (!cleanable) c.setAlphaF(c.alphaF() / 2);
                     return c;
                 }));
    tick->setFont(kit::iconFont(22));
    tick->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    tick->setObjectName(QStringLiteral("docker-prune-tick-") + name);
    parts.leading = tick;
    parts.title = dockerLabel(pruneKindLabel(_texts, kind), 17, 400,
                              cleanable ? kit::ColourRole(&kit::T::text) : faint);
    auto *under = new QWidget;
    auto *lines = new QVBoxLayout(under);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(1);
    auto *count = dockerLabel(pruneCountLabel(_texts, m, kind), 13, 400,
                              cleanable ? kit::ColourRole(&kit::T::textMuted) : faint);
    count->setObjectName(QStringLiteral("docker-prune-count-") + name);
    lines->addWidget(count);
    if (!note.isEmpty()) lines->addWidget(dockerLabel(note, 13, 400, faint, true));
    parts.subtitle = under;
    if (cleanable && reclaimable > 0) {
        auto *size = dockerLabel(formatSize(reclaimable), 15, 400,
                                 chosen ? kit::ColourRole(&kit::T::text) : kit::ColourRole(&kit::T::textMuted));
        size->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        size->setObjectName(QStringLiteral("docker-prune-size-") + name);
        parts.trailing = size;
    }
    parts.key = QStringLiteral("docker-prune-") + name;
    QPointer<DockerCleanup> cleanup = _m;
    if (offered)
        parts.onTap = [cleanup, kind] {
            if (!cleanup) return;
            Haptic::select();
            cleanup->toggle(kind);
        };
    auto *tile = new Tile(parts);
    tile->setObjectName(parts.key);
    rows.push_back(tile);
    if (note.isEmpty()) return;

    const bool open = m.shown().count(kind) != 0;
    ActionRow::Options show;
    show.key = QStringLiteral("docker-prune-show-") + name;
    show.icon = kit::AnyIcon::Source(open ? kDockerLess : kit::icons::expandMore);
    auto *link = new ActionRow(
        _texts.t(open ? QStringLiteral("hideList") : QStringLiteral("showList")),
        [cleanup, kind] {
            if (!cleanup) return;
            Haptic::select();
            cleanup->toggleShown(kind);
        },
        show);
    link->setObjectName(show.key);
    rows.push_back(link);
    if (!open) return;
    const DockerResources *list = m.list(kind);
    const std::vector<CleanupItem> items = cleanupItems(m, kind);
    if (!list || (!list->loaded() && !list->error())) {
        auto *waiting = dockerCentred(containerSpinner(14), QStringLiteral("docker-prune-list-") + name);
        waiting->layout()->setContentsMargins(16, 8, 16, 8);
        rows.push_back(waiting);
    } else if (list->error() && items.empty()) {
        auto *error = dockerLabel(dockerShown(*list->error()), 13, 400, &kit::T::textMuted, true);
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("docker-prune-list-") + name);
        auto *padding = new QVBoxLayout(box);
        padding->setContentsMargins(16, 8, 16, 8);
        padding->addWidget(error);
        rows.push_back(box);
    } else {
        for (const CleanupItem &item : items) {
            const CleanupItemText text = cleanupItem(_texts, item);
            Tile::Parts entry;
            entry.title = dockerLabel(text.title, 15, 400, &kit::T::text);
            if (!text.detail.isEmpty()) {
                auto *detail = dockerLabel(text.detail, 13, 400, &kit::T::textMuted);
                detail->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
                entry.trailing = detail;
            }
            entry.key = text.key;
            entry.padding = QMargins(30, 4, 14, 4);
            entry.minimumHeight = 36;
            auto *row = new Tile(entry);
            row->setObjectName(text.key);
            rows.push_back(row);
        }
    }
}

QWidget *DockerCleanupPhonePage::build()
{
    const DockerCleanup &m = *_m;
    std::vector<QWidget *> sections;
    if (m.uses().empty() && m.loading()) {
        sections.push_back(dockerCentred(containerSpinner(20), QStringLiteral("docker-cleanup-loading")));
    } else if (!m.uses().empty() || !m.error()) {
        std::vector<QWidget *> rows;
        for (const PruneKind kind : m.kinds()) choice(kind, rows);
        Section::Options header;
        header.header = _texts.t(QStringLiteral("cleanupHint"));
        auto *list = new Section(rows, header);
        list->setObjectName(QStringLiteral("docker-cleanup-list"));
        sections.push_back(list);
        const bool active = !m.readOnly() && !m.chosen().empty() && !m.running();
        ActionRow::Options options;
        options.key = QStringLiteral("docker-cleanup-run");
        options.destructive = true;
        options.centered = true;
        options.busy = m.running();
        auto *run = new ActionRow(cleanupRunLabel(_texts, m),
                                  active ? std::function<void()>([this] { this->run(); }) : std::function<void()>(),
                                  options);
        run->setObjectName(options.key);
        Section::Options footer;
        if (m.freed())
            footer.footer = _texts.t(QStringLiteral("freed"), {{QStringLiteral("size"), formatSize(*m.freed())}});
        auto *runSection = new Section({run}, footer);
        runSection->setObjectName(QStringLiteral("docker-cleanup-run-section"));
        sections.push_back(runSection);
    } else {
        sections.push_back(dockerEmpty(kDockerWarning, _texts.t(QStringLiteral("readFailed")), dockerShown(*m.error()),
                                       QStringLiteral("docker-cleanup-error")));
    }
    LargePage::Options options;
    options.back = _backLabel;
    auto *page = new LargePage(_texts.t(QStringLiteral("cleanup")), sections, options);
    QPointer<DockerCleanup> cleanup = _m;
    PullToRefresh::attach(page->scrollArea(), [cleanup] {
        if (cleanup && !cleanup->loading() && !cleanup->running()) cleanup->load();
    });
    return page;
}

QCoro::Task<void> DockerCleanupPhonePage::run()
{
    QPointer<DockerCleanupPhonePage> self(this);
    QPointer<DockerCleanup> cleanup = _m;
    if (const std::optional<CleanupQuestion> ask = cleanupQuestion(_texts, *_m)) {
        const bool yes = co_await askPhone(this, _texts, ask->title, ask->message, ask->confirm);
        if (!self || !cleanup || !yes) co_return;
    }
    const std::optional<QString> failure = co_await cleanup->run();
    if (!self) co_return;
    if (!failure) {
        Haptic::success();
        co_return;
    }
    failedToast(this, _texts, _texts.t(QStringLiteral("cleanup")), *failure);
}

void openDockerResourcesPhone(QWidget *context, ContainersModel &model, DockerKind kind, const QString &language)
{
    Haptic::light();
    const Ct texts(language);
    pushPage(context, new DockerResourcesPhonePage(model, kind, language, texts.t(QStringLiteral("title"))));
}

void openDockerCleanupPhone(QWidget *context, ContainersModel &model, const QString &language)
{
    Haptic::light();
    const Ct texts(language);
    pushPage(context, new DockerCleanupPhonePage(model, language, texts.t(QStringLiteral("title"))));
}

std::vector<SheetAction> composeMenuActionsPhone(const Ct &texts, bool readOnly, const ComposeProject &project)
{
    std::vector<SheetAction> actions{sheetRow(texts.t(QStringLiteral("logs")), QStringLiteral("logs"),
                                              QStringLiteral("project-menu-logs"), kit::AnyIcon::Source(kDockerLines))};
    if (project.file())
        actions.push_back(sheetRow(texts.t(QStringLiteral("openCompose")), QStringLiteral("file"),
                                   QStringLiteral("project-menu-file"), kit::AnyIcon::Source(kDockerFile)));
    if (!readOnly)
        for (const ComposeVerb verb : composeMenuActions(project))
            actions.push_back(sheetRow(composeActionLabel(texts, verb), verbName(verb),
                                       QStringLiteral("project-menu-") + verbName(verb),
                                       kit::AnyIcon::Source(composeIcon(verb))));
    return actions;
}

QCoro::Task<QVariant> composeMenuPhone(QWidget *context, const Ct &texts, bool readOnly, ComposeProject project)
{
    std::vector<SheetAction> actions = composeMenuActionsPhone(texts, readOnly, project);
    const QString title = dockerShown(project.name);
    const QVariant chosen = co_await PhoneDialogs::chooseAction(context, std::move(actions), title);
    co_return chosen;
}

} // namespace mobile::containers
