#include "app/containers/view/CleanupPage.h"

#include "app/containers/model/ContainersModel.h"
#include "app/containers/model/DockerCleanup.h"
#include "app/containers/model/DockerResources.h"
#include "app/containers/view/ContainerPage.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/HoverBox.h"
#include "app/kit/IconFont.h"
#include "app/kit/KitText.h"
#include "app/kit/ModelColumn.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "core_api/ShownText.h"
#include "l10n/Plural.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace containers {

namespace {

constexpr char32_t kBoxIcon = 0xe835;
constexpr char32_t kTickedIcon = 0xe834;
constexpr char32_t kExpandLess = 0xe5ce;

QString cleanShown(const QString &text) { return core::shownFromServer(text); }

kit::KitLabel *cleanupLabel(const QString &text, double size, int weight, kit::ColourRole colour)
{
    return new kit::KitLabel(text, kit::T::font(size, weight), std::move(colour));
}

kit::FlatButton *cleanupSpinner()
{
    kit::FlatButton::Options options;
    options.height = 16;
    options.busy = true;
    auto *mark = new kit::FlatButton(QString(), nullptr, options);
    mark->setFixedSize(20, 20);
    return mark;
}

} // namespace

QString pruneKindName(PruneKind kind)
{
    switch (kind) {
    case PruneKind::containers:
        return QStringLiteral("containers");
    case PruneKind::images:
        return QStringLiteral("images");
    case PruneKind::volumes:
        return QStringLiteral("volumes");
    case PruneKind::networks:
        return QStringLiteral("networks");
    case PruneKind::buildCache:
        return QStringLiteral("buildCache");
    }
    return {};
}

QString pruneKindLabel(const Ct &texts, PruneKind kind)
{
    return texts.t(QStringLiteral("prune.") + pruneKindName(kind));
}

QString pruneNote(const Ct &texts, PruneKind kind)
{
    if (kind == PruneKind::images) return texts.t(QStringLiteral("pruneNote.images"));
    if (kind == PruneKind::volumes) return texts.t(QStringLiteral("pruneNote.volumes"));
    return {};
}

QString pruneCountLabel(const Ct &texts, const DockerCleanup &cleanup, PruneKind kind)
{
    if (!cleanup.canClean(kind)) return texts.t(QStringLiteral("nothingToClean"));
    const int n = cleanup.unused(kind);
    const int t = cleanup.of(kind) ? cleanup.of(kind)->total : 0;
    const std::pair<QString, QString> nn{QStringLiteral("n"), QString::number(n)};
    const std::pair<QString, QString> tt{QStringLiteral("t"), QString::number(t)};
    const bool one = l10n::pluralCategory(texts.language(), n) == l10n::PluralCategory::One;
    switch (kind) {
    case PruneKind::containers:
        return texts.t(QStringLiteral("prunedStopped"), {nn, tt});
    case PruneKind::images:
    case PruneKind::volumes:
        return texts.t(QStringLiteral("prunedUnused"), {nn, tt});
    case PruneKind::networks:
        return texts.t(one ? QStringLiteral("prunedNetworks.one") : QStringLiteral("prunedNetworks"), {nn});
    case PruneKind::buildCache:
        return texts.t(one ? QStringLiteral("prunedCache.one") : QStringLiteral("prunedCache"), {nn});
    }
    return {};
}

QString cleanupRunLabel(const Ct &texts, const DockerCleanup &cleanup)
{
    const double preview = cleanup.preview();
    if (preview > 0) return texts.t(QStringLiteral("cleanupSize"), {{QStringLiteral("size"), formatSize(preview)}});
    return texts.t(QStringLiteral("cleanup"));
}

std::vector<CleanupItem> cleanupItems(const DockerCleanup &cleanup, PruneKind kind)
{
    std::vector<CleanupItem> out;
    const DockerResources *list = cleanup.list(kind);
    if (!list) return out;
    if (kind == PruneKind::images)
        for (const DockerImage &image : list->images())
            if (!image.used) out.emplace_back(image);
    if (kind == PruneKind::volumes)
        for (const DockerVolume &volume : list->volumes())
            if (!volume.used) out.emplace_back(volume);
    return out;
}

CleanupItemText cleanupItem(const Ct &texts, const CleanupItem &item)
{
    CleanupItemText out;
    if (const auto *image = std::get_if<DockerImage>(&item)) {
        out.key = QStringLiteral("docker-prune-item-") + image->shortId();
        out.title = image->tagged() ? cleanShown(image->ref())
                                    : texts.t(QStringLiteral("untagged")) + QLatin1Char(' ') + image->shortId();
        QStringList detail;
        if (image->size) detail << formatSize(*image->size);
        if (!image->createdSince.isEmpty()) detail << cleanShown(image->createdSince);
        out.detail = detail.join(QStringLiteral("   "));
    } else if (const auto *volume = std::get_if<DockerVolume>(&item)) {
        out.key = QStringLiteral("docker-prune-item-") + volume->name;
        out.title = volume->anonymous() ? volume->name.left(12) : cleanShown(volume->name);
        out.detail = volume->size ? formatSize(*volume->size) : QString();
    }
    return out;
}

std::optional<CleanupQuestion> cleanupQuestion(const Ct &texts, const DockerCleanup &cleanup)
{
    if (!cleanup.needsAsking()) return std::nullopt;
    QStringList kinds;
    for (const PruneKind kind : cleanup.kinds())
        if (cleanup.chosen().count(kind)) kinds << pruneKindLabel(texts, kind);
    QString first = texts.t(QStringLiteral("cleanupDeletes"),
                            {{QStringLiteral("kinds"), kinds.join(QStringLiteral(", "))}});
    // A size only where the runtime gave one: never "about 0 B".
    if (cleanup.preview() > 0)
        first += QLatin1Char(' ') +
            texts.t(QStringLiteral("cleanupFrees"), {{QStringLiteral("size"), formatSize(cleanup.preview())}});
    QStringList paragraphs{first};
    if (cleanup.chosen().count(PruneKind::containers)) paragraphs << texts.t(QStringLiteral("cleanupContainersText"));
    if (cleanup.chosen().count(PruneKind::images)) paragraphs << texts.t(QStringLiteral("cleanupImagesText"));
    if (cleanup.chosen().count(PruneKind::volumes)) paragraphs << texts.t(QStringLiteral("cleanupVolumesText"));
    return CleanupQuestion{texts.t(QStringLiteral("cleanupTitle")), paragraphs.join(QStringLiteral("\n\n")),
                           cleanupRunLabel(texts, cleanup)};
}

DockerCleanupPage::DockerCleanupPage(ContainersModel &model, const Ct &texts, std::function<void()> onBack,
                                     QWidget *parent)
    : QWidget(parent), _model(&model), _texts(texts), _cleanup(new DockerCleanup(model, this))
{
    setObjectName(QStringLiteral("docker-page-cleanup"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(6);
    _column->addWidget(containersBar(texts, texts.t(QStringLiteral("cleanup")), {}, std::move(onBack), nullptr,
                                     QStringLiteral("docker-back")));
    connect(_cleanup, &DockerCleanup::changed, this, &DockerCleanupPage::scheduleFill);
    fill();
    _cleanup->load();
}

DockerCleanupPage::~DockerCleanupPage() { _cleanup->dispose(); }

void DockerCleanupPage::scheduleFill()
{
    if (_due) return;
    _due = true;
    QTimer::singleShot(0, this, [this] {
        _due = false;
        fill();
    });
}

void DockerCleanupPage::fill()
{
    const DockerCleanup &m = *_cleanup;
    const int phase = m.uses().empty() && m.loading() ? 0 : !m.uses().empty() || !m.error() ? 1 : 2;
    const QString error = phase == 2 ? *m.error() : QString();
    if (!_body || phase != _bodyPhase || error != _bodyError) {
        if (_body) _body->deleteLater();
        _bodyPhase = phase;
        _bodyError = error;
        _body = makeBody(phase);
        _column->addWidget(_body, 1);
    }
    std::vector<kit::RowsModel::Row> rows;
    if (phase == 1)
        for (const PruneKind kind : m.kinds()) rows.push_back({pruneKindName(kind), QVariant::fromValue(lineOf(kind))});
    _choices.setRows(std::move(rows));
    _total->setVisible(m.freed().has_value());
    if (m.freed())
        _total->setText(_texts.t(QStringLiteral("freed"), {{QStringLiteral("size"), formatSize(*m.freed())}}));
    const bool enabled = !m.readOnly() && !m.chosen().empty() && !m.running() && !m.uses().empty();
    _run->setLabel(cleanupRunLabel(_texts, m), std::nullopt, 13, 600);
    _run->setOnPressed(enabled ? kit::ButtonFrame::Action([this] { this->run(); }) : kit::ButtonFrame::Action());
    _run->setBusy(m.running());
}

QWidget *DockerCleanupPage::makeBody(int phase)
{
    const DockerCleanup &m = *_cleanup;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (phase == 0) {
        column->addStretch(1);
        auto *spinner = cleanupSpinner();
        spinner->setObjectName(QStringLiteral("docker-cleanup-loading"));
        column->addWidget(spinner, 0, Qt::AlignCenter);
        column->addStretch(1);
    } else if (phase == 1) {
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("docker-cleanup-list"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *content = new QWidget;
        auto *list = new QVBoxLayout(content);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(2);
        auto *hint = cleanupLabel(_texts.t(QStringLiteral("cleanupHint")), 12, 400, &kit::T::textMuted);
        list->addWidget(hint);
        list->addSpacing(4);
        auto *choices = new kit::ModelColumn(
            _choices, [this](const kit::RowsModel &rows, int at) { return choice(rows.value<ChoiceLine>(at)); });
        choices->layout()->setSpacing(2);
        list->addWidget(choices);
        list->addStretch(1);
        scroll->setWidget(content);
        scroll->viewport()->setAutoFillBackground(false);
        column->addWidget(scroll, 1);
    } else {
        column->addStretch(1);
        auto *error = new kit::KitLabel(cleanShown(*m.error()), kit::T::monoFont(12), &kit::T::textMuted);
        error->setObjectName(QStringLiteral("docker-cleanup-error"));
        error->setWordWrap(true);
        error->setAlignment(Qt::AlignCenter);
        error->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(error);
        column->addStretch(1);
    }

    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    kit::followTokens(line, {{QPalette::Window, &kit::T::line}});
    column->addWidget(line);
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(0, 4, 0, 0);
    _total = cleanupLabel(QString(), 13, 600, &kit::T::good);
    _total->setObjectName(QStringLiteral("docker-cleanup-total"));
    footer->addWidget(_total);
    footer->addStretch(1);
    _run = new kit::PrimaryButton(cleanupRunLabel(_texts, m), kit::ButtonFrame::Action(), kit::T::danger());
    _run->setObjectName(QStringLiteral("docker-cleanup-run"));
    footer->addWidget(_run);
    column->addLayout(footer);
    return body;
}

DockerCleanupPage::ChoiceLine DockerCleanupPage::lineOf(PruneKind kind) const
{
    const DockerCleanup &m = *_cleanup;
    ChoiceLine line;
    line.kind = int(kind);
    line.cleanable = m.canClean(kind);
    line.chosen = m.chosen().count(kind) != 0;
    line.offered = line.cleanable && !m.readOnly();
    // Zero when unknown: only a size above zero is shown (a plain value, as GCC's optimiser
    // wrongly takes an optional read here for uninitialised).
    const std::optional<DiskUse> use = m.of(kind);
    line.reclaimable = use && use->reclaimable ? *use->reclaimable : 0.0;
    line.count = pruneCountLabel(_texts, m, kind);
    line.note = line.cleanable ? pruneNote(_texts, kind) : QString();
    line.open = !line.note.isEmpty() && m.shown().count(kind) != 0;
    if (line.open) {
        const DockerResources *list = m.list(kind);
        const std::vector<CleanupItem> shown = cleanupItems(m, kind);
        if (!list || (!list->loaded() && !list->error())) {
            line.listState = 0;
        } else if (!list->error() || !shown.empty()) {
            line.listState = 1;
            for (const CleanupItem &item : shown) {
                const CleanupItemText text = cleanupItem(_texts, item);
                line.items << text.key << text.title << text.detail;
            }
        } else {
            line.listState = 2;
            line.error = cleanShown(*list->error());
        }
    }
    return line;
}

QWidget *DockerCleanupPage::choice(const ChoiceLine &line)
{
    const auto kind = PruneKind(line.kind);
    const QString name = pruneKindName(kind);
    const bool cleanable = line.cleanable;
    const bool chosen = line.chosen;
    const bool offered = line.offered;
    const double reclaimable = line.reclaimable;
    const QString &note = line.note;

    auto *outer = new QWidget;
    auto *stack = new QVBoxLayout(outer);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    kit::HoverBox::Actions actions;
    if (offered) actions.onTap = [this, kind] { _cleanup->toggle(kind); };
    auto *box = new kit::HoverBox(actions);
    box->setObjectName(QStringLiteral("docker-prune-") + name);
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(6, 6, 8, 6);
    row->setSpacing(10);
    auto *tick = cleanupLabel(
        kit::iconText(chosen ? kTickedIcon : kBoxIcon), 18, 400,
        chosen ? (kind == PruneKind::volumes ? kit::ColourRole(&kit::T::danger) : kit::ColourRole(&kit::T::amber))
               : kit::ColourRole([cleanable] {
                     QColor c = kit::T::textFaint();
                     if (!cleanable) c.setAlphaF(c.alphaF() / 2);
                     return c;
                 }));
    tick->setFont(kit::iconFont(18));
    tick->setObjectName(QStringLiteral("docker-prune-tick-") + name);
    row->addWidget(tick, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(cleanupLabel(pruneKindLabel(_texts, kind), 13, 500,
                                  cleanable ? kit::ColourRole(&kit::T::text) : kit::ColourRole(&kit::T::textFaint)));
    auto *count = cleanupLabel(line.count, 11.5, 400, &kit::T::textFaint);
    count->setObjectName(QStringLiteral("docker-prune-count-") + name);
    texts->addWidget(count);
    if (!note.isEmpty()) {
        auto *noteLabel = cleanupLabel(note, 11.5, 400, &kit::T::textMuted);
        noteLabel->setWordWrap(true);
        texts->addWidget(noteLabel);
    }
    row->addLayout(texts, 1);
    if (cleanable && reclaimable > 0) {
        auto *size = cleanupLabel(formatSize(reclaimable), 13, 400,
                                  chosen ? kit::ColourRole(&kit::T::text) : kit::ColourRole(&kit::T::textMuted));
        size->setObjectName(QStringLiteral("docker-prune-size-") + name);
        row->addWidget(size, 0, Qt::AlignTop);
    }
    box->setContent(content);
    stack->addWidget(box);

    if (!note.isEmpty()) {
        const bool open = line.open;
        kit::FlatButton::Options options;
        options.icon = kit::AnyIcon::Source(open ? kExpandLess : kit::icons::expandMore);
        options.height = 24;
        options.foreground = &kit::T::amber;
        auto *link = new kit::FlatButton(
            _texts.t(open ? QStringLiteral("hideList") : QStringLiteral("showList")),
            [this, kind] { _cleanup->toggleShown(kind); }, options);
        link->setObjectName(QStringLiteral("docker-prune-show-") + name);
        auto *indent = new QHBoxLayout;
        indent->setContentsMargins(34, 0, 0, 2);
        indent->addWidget(link);
        indent->addStretch(1);
        stack->addLayout(indent);
        if (open) {
            auto *listBox = new QWidget;
            listBox->setObjectName(QStringLiteral("docker-prune-list-") + name);
            auto *frame = new QHBoxLayout(listBox);
            frame->setContentsMargins(36, 2, 8, 6);
            frame->setSpacing(10);
            auto *rule = new QWidget;
            rule->setFixedWidth(2);
            rule->setAutoFillBackground(true);
            kit::followTokens(rule, {{QPalette::Window, &kit::T::line}});
            frame->addWidget(rule);
            auto *items = new QVBoxLayout;
            items->setSpacing(6);
            if (line.listState == 0) {
                items->addWidget(cleanupSpinner(), 0, Qt::AlignLeft);
            } else if (line.listState == 1) {
                for (qsizetype i = 0; i + 2 < line.items.size(); i += 3) {
                    auto *entry = new QWidget;
                    entry->setObjectName(line.items[i]);
                    auto *lines = new QVBoxLayout(entry);
                    lines->setContentsMargins(0, 0, 0, 0);
                    lines->setSpacing(0);
                    auto *title = cleanupLabel(line.items[i + 1], 12.5, 400, &kit::T::text);
                    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                    lines->addWidget(title);
                    if (!line.items[i + 2].isEmpty())
                        lines->addWidget(cleanupLabel(line.items[i + 2], 11.5, 400, &kit::T::textFaint));
                    items->addWidget(entry);
                }
            } else {
                auto *error = cleanupLabel(line.error, 11.5, 400, &kit::T::textFaint);
                error->setWordWrap(true);
                items->addWidget(error);
            }
            frame->addLayout(items, 1);
            stack->addWidget(listBox);
        }
    }
    return outer;
}

QCoro::Task<void> DockerCleanupPage::run()
{
    QPointer<DockerCleanupPage> self(this);
    if (const auto ask = cleanupQuestion(_texts, *_cleanup)) {
        const bool yes = co_await kit::dialogs::askYesNo(this, ask->title, ask->message, ask->confirm,
                                                         kit::dialogs::Danger::yes);
        if (!self || !yes) co_return;
    }
    const std::optional<QString> failure = co_await _cleanup->run();
    if (!self || !failure || !isVisible()) co_return;
    kit::showToast(this,
                   _texts.t(QStringLiteral("didntWork"),
                            {{QStringLiteral("label"), _texts.t(QStringLiteral("cleanup"))},
                             {QStringLiteral("error"), cleanShown(*failure)}}));
}

} // namespace containers
