#include "app/containers/ContainersPanel.h"

#include "app/containers/model/ContainerDetail.h"
#include "app/containers/model/ContainerLog.h"
#include "app/containers/model/ContainerShell.h"
#include "app/containers/model/ContainersModel.h"
#include "app/containers/model/DockerCleanup.h"
#include "app/containers/model/DockerResources.h"
#include "app/containers/view/CleanupPage.h"
#include "app/containers/view/ResourceRows.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/IconFont.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/ModelColumn.h"
#include "app/kit/MotionViews.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/kit/Toast.h"
#include "app/workspace/DesktopMenu.h"
#include "core_api/ShownText.h"
#include "data/Labels.h"
#include "data/containers/DockerList.h"
#include "l10n/Plural.h"
#include "l10n/gen/Texts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace containers {

namespace {

// Material Icons code points the panel draws.
constexpr char32_t kRefreshIcon = 0xe5d5;
constexpr char32_t kCloseIcon = 0xe5cd;
constexpr char32_t kMoreIcon = 0xe5d3;
constexpr char32_t kBackIcon = 0xe5c4;
constexpr char32_t kCloudSyncIcon = 0xe2bd;
constexpr char32_t kDeleteIcon = 0xe872;
constexpr char32_t kCopyIcon = 0xe14d;
// The notices' marks and the links' icons.
constexpr char32_t kEmptyBoxIcon = 0xe156; // "inbox"
constexpr char32_t kBoxIcon = 0xe1a1;      // "inventory_2"
constexpr char32_t kLockIcon = 0xe897;
constexpr char32_t kPowerIcon = 0xe8ac;    // "power_settings_new"
constexpr char32_t kImagesIcon = 0xe53b;   // "layers"
constexpr char32_t kVolumesIcon = 0xe1db;  // "storage"
constexpr char32_t kNetworksIcon = 0xe335; // "device_hub"
constexpr char32_t kCleanupIcon = 0xe16c;  // "clear_all"

QString clean(const QString &text) { return core::shownFromServer(text); }

// The log's body: a rounded panel in the ink colour.
class InkBox final : public QWidget {
public:
    InkBox() { setObjectName(QStringLiteral("container-log-ink")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kit::T::ink());
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

// The mark beside "Live": a small dot in the good colour.
class LiveDot final : public QWidget {
public:
    LiveDot() { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kit::T::good());
        p.drawEllipse(QRectF(rect()));
    }
};

kit::KitLabel *label(const QString &text, double size, int weight, kit::ColourRole colour)
{
    auto *l = new kit::KitLabel(text, kit::T::font(size, weight), std::move(colour));
    return l;
}

kit::FlatButton *iconButton(char32_t icon, const QString &tip, const QString &key, std::function<void()> onPressed)
{
    kit::FlatButton::Options options;
    options.icon = kit::AnyIcon::Source(icon);
    options.height = 26;
    auto *button = new kit::FlatButton(QString(), std::move(onPressed), options);
    button->setToolTip(tip);
    button->setSemanticLabel(tip);
    button->setObjectName(key);
    return button;
}

std::optional<ContainerGroup> groupNamed(const std::vector<ContainerGroup> &groups, const std::optional<QString> &name)
{
    for (const ContainerGroup &g : groups)
        if (g.project == name) return g;
    return std::nullopt;
}

} // namespace

ContainersPanel::ContainersPanel(ContainersModel *model, const QString &language, bool framed,
                                 std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), _model(model), _texts(language), _framed(framed), _onClose(std::move(onClose))
{
    _model->setParent(this);
    setObjectName(framed ? QStringLiteral("containers-dialog") : QStringLiteral("containers-panel"));
    _outer = new QVBoxLayout(this);
    const int margin = framed ? 20 : 12;
    _outer->setContentsMargins(margin, framed ? 16 : 10, margin, 10);
    _outer->setSpacing(8);

    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    if (framed) titles->addWidget(label(_texts.t(QStringLiteral("title")), 17, 600, &kit::T::text));
    _count = label(QString(), 12, 400, &kit::T::textMuted);
    _count->setObjectName(QStringLiteral("containers-count"));
    _count->setTextFormat(Qt::RichText);
    titles->addWidget(_count);
    row->addLayout(titles, 1);
    _refresh = iconButton(kRefreshIcon, _texts.t(QStringLiteral("refresh")), QStringLiteral("containers-refresh"),
                          [this] { _model->refresh(); });
    row->addWidget(_refresh);
    if (framed) {
        row->addWidget(
            iconButton(kCloseIcon, _texts.t(QStringLiteral("close")), QStringLiteral("containers-close"), [this] {
                if (_onClose) _onClose();
            }));
    }
    _outer->addWidget(header);

    // The pages below the header: each change of page fades the new one in.
    auto *pages = new QWidget;
    _pages = new QVBoxLayout(pages);
    _pages->setContentsMargins(0, 0, 0, 0);
    _pages->setSpacing(8);
    _fade = new kit::FadeOnChange(pages, pageName());
    _fade->setObjectName(QStringLiteral("containers-pages"));
    _outer->addWidget(_fade, 1);

    kit::Field::Options search;
    search.hint = _texts.t(QStringLiteral("search"));
    search.prefixIcon = kit::AnyIcon::Source(kit::icons::search);
    _search = new kit::Field(search);
    _search->setObjectName(QStringLiteral("containers-search"));
    connect(_search, &kit::Field::changed, this, [this](const QString &text) { _model->search(text); });
    _pages->addWidget(_search);

    connect(_model, &ContainersModel::changed, this, &ContainersPanel::scheduleRebuild);
    rebuild();
    _model->watch();
}

ContainersPanel::~ContainersPanel()
{
    if (_log) _log->dispose();
    if (_detail) _detail->dispose();
    if (_resources) _resources->dispose();
    if (_cleanup) _cleanup->cleanup().dispose();
    _model->dispose();
}

ContainerLog *ContainersPanel::log() const { return _log.data(); }

void ContainersPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _model->setVisible(true);
    if (_detail) _detail->setVisible(true);
}

void ContainersPanel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _model->setVisible(false);
    if (_detail) _detail->setVisible(false);
}

void ContainersPanel::scheduleRebuild()
{
    if (_rebuildDue) return;
    _rebuildDue = true;
    QTimer::singleShot(0, this, [this] {
        _rebuildDue = false;
        rebuild();
    });
}

void ContainersPanel::updateHeader()
{
    const ContainersModel &m = *_model;
    QString count;
    if (m.phase() == ContainersPhase::ready) {
        const l10n::AppLocalizations texts(_texts.language());
        count = l10n::containersCount(texts, m.runningCount(), m.stoppedCount()).toHtmlEscaped();
    } else {
        count = _hostTitle.toHtmlEscaped();
    }
    if (m.readOnly())
        count += QStringLiteral("&nbsp;&nbsp;&nbsp;<span style=\"color:%1\">%2</span>")
                     .arg(kit::T::warning().name(), _texts.t(QStringLiteral("viewOnly")).toHtmlEscaped());
    _count->setText(count);
    _count->setVisible(!count.isEmpty());
    _refresh->setBusy(m.busy());
    _search->setVisible(!_log && !_resources && !_cleanup && !_selectedId && m.phase() == ContainersPhase::ready &&
                        !m.containers().empty());
}

bool ContainersPanel::keepsPage(const QVariant &shows)
{
    if (_body && _body == _pageBody && shows == _pageShows) return true;
    _pageShows = shows;
    return false;
}

void ContainersPanel::setHostTitle(const QString &title)
{
    _hostTitle = clean(title);
    updateHeader();
}

QString ContainersPanel::pageName() const
{
    if (_resources) return dockerKindName(_resources->kind());
    if (_cleanup) return QStringLiteral("cleanup");
    if (_log) return QStringLiteral("log");
    if (_selectedId)
        for (const DockerContainer &c : _model->containers())
            if (c.id == *_selectedId) return QStringLiteral("detail");
    return QStringLiteral("list");
}

void ContainersPanel::rebuild()
{
    _fade->setValue(pageName());
    updateHeader();
    if (_cleanup) {
        // The page draws its own clean-up; it stays while it shows.
        if (_body != _cleanup) {
            if (_body) _body->deleteLater();
            _body = _cleanup;
            _pages->addWidget(_body, 1);
        }
        return;
    }
    if (_resources) {
        _logView = nullptr;
        _scroll = nullptr;
        const QVariant shows = QVariantList{QStringLiteral("resources"), _resourcesChanges, _model->readOnly()};
        if (keepsPage(shows)) return;
        if (_body) _body->deleteLater();
        _body = resourcesPage();
        _pages->addWidget(_body, 1);
        _pageBody = _body;
        return;
    }
    if (_log) {
        if (!_logView) {
            _scroll = nullptr;
            if (_body) _body->deleteLater();
            _body = logPage();
            _pages->addWidget(_body, 1);
        }
        fillLog();
        return;
    }
    _logView = nullptr;
    _logLive = nullptr;
    _logCopy = nullptr;
    _logEmpty = nullptr;
    if (_selectedId) {
        std::optional<DockerContainer> selected;
        for (const DockerContainer &c : _model->containers())
            if (c.id == *_selectedId) selected = c;
        if (selected) {
            // A container that started or stopped changes its statistics loop.
            if (_detail) _detail->follow(*selected);
            _scroll = nullptr;
            const DockerContainer &c = *selected;
            QStringList labels;
            for (const auto &[name, value] : c.labels) labels << name << value;
            // The runtime's status text moves as the container runs ("Up 2 hours"): the page takes
            // it in place, and is made again only when anything else it shows changes.
            const QVariant shows = QVariantList{QStringLiteral("detail"),
                                                c.id,
                                                c.name,
                                                c.image,
                                                c.running,
                                                c.paused,
                                                c.restarting,
                                                int(c.health),
                                                c.ports,
                                                labels,
                                                _model->readOnly(),
                                                _model->working().count(c.id) != 0,
                                                bool(_openShell)};
            if (keepsPage(shows)) {
                if (auto *status = _body->findChild<QLabel *>(QStringLiteral("container-status-text")))
                    status->setText(containerStatusText(c, _texts));
                return;
            }
            if (_body) _body->deleteLater();
            _body = detailPage(*selected);
            _pages->addWidget(_body, 1);
            _pageBody = _body;
            return;
        }
        // Deleted meanwhile: back to the list.
        closeDetail();
        _selectedId.reset();
        updateHeader();
    }
    const ContainersModel &m = *_model;
    if (m.phase() == ContainersPhase::ready && !m.containers().empty()) {
        // The list page is made once and its lines follow the model, so the rows under the pointer,
        // their hover and the scroll stay through every pass of the live list.
        if (!_scroll || _body != _scroll) {
            if (_body) _body->deleteLater();
            _body = listPage();
            _pages->addWidget(_body, 1);
        }
        fillList();
        return;
    }
    if (_body) _body->deleteLater();
    _scroll = nullptr;
    switch (m.phase()) {
    case ContainersPhase::checking:
        _body = notice(QStringLiteral("containers-checking"), _texts.t(QStringLiteral("checking")), {}, std::nullopt);
        break;
    case ContainersPhase::missing:
        _body = notice(QStringLiteral("containers-missing"), _texts.t(QStringLiteral("missing")),
                       _texts.t(QStringLiteral("missingText")), kBoxIcon);
        break;
    case ContainersPhase::denied: {
        QWidget *action = nullptr;
        if (m.sudoAsks()) {
            auto *button = new kit::PrimaryButton(_texts.t(QStringLiteral("useSudo")), [this] { useSudo(); });
            button->setObjectName(QStringLiteral("containers-use-sudo"));
            button->setBusy(m.busy());
            action = button;
        }
        _body = notice(QStringLiteral("containers-denied"), _texts.t(QStringLiteral("denied")),
                       _texts.t(m.sudoAsks() ? QStringLiteral("deniedSudo") : QStringLiteral("deniedNoSudo")),
                       kLockIcon, false, action, _texts.t(QStringLiteral("groupHint")));
        break;
    }
    case ContainersPhase::notRunning:
        _body = notice(QStringLiteral("containers-not-running"), _texts.t(QStringLiteral("notRunning")),
                       _texts.t(QStringLiteral("notRunningText")), kPowerIcon);
        break;
    case ContainersPhase::failed:
        _body = notice(QStringLiteral("containers-failed"), _texts.t(QStringLiteral("failed")),
                       clean(m.error().value_or(QString())), kit::icons::errorOutline, true);
        break;
    case ContainersPhase::ready:
        _body = notice(QStringLiteral("containers-none"), _texts.t(QStringLiteral("none")), {}, kEmptyBoxIcon);
        break;
    }
    _pages->addWidget(_body, 1);
}

QWidget *ContainersPanel::notice(const QString &key, const QString &title, const QString &text,
                                 std::optional<char32_t> icon, bool monospace, QWidget *action, const QString &hint)
{
    // A centred column that scrolls when the panel is too low for it.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(key);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 24, 12, 12);
    column->setSpacing(8);
    column->addStretch(1);
    // A spinner while the notice waits (no icon given), else the icon.
    QWidget *mark = nullptr;
    if (!icon) {
        mark = containerSpinner(20);
    } else {
        auto *glyph = new kit::KitLabel(kit::iconText(*icon), kit::iconFont(30), &kit::T::textFaint);
        glyph->setAlignment(Qt::AlignCenter);
        mark = glyph;
    }
    mark->setObjectName(key + QStringLiteral("-mark"));
    column->addWidget(mark, 0, Qt::AlignHCenter);
    auto *heading = label(title, 14, 600, &kit::T::text);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    column->addWidget(heading);
    if (!text.isEmpty()) {
        QString shown = text;
        if (monospace) {
            QStringList lines = shown.split(QLatin1Char('\n'));
            if (lines.size() > 8) {
                lines = lines.mid(0, 8);
                lines.back() += QStringLiteral("…");
            }
            shown = lines.join(QLatin1Char('\n'));
        }
        auto *body = new kit::KitLabel(shown, monospace ? kit::T::monoFont(12) : kit::T::font(12.5),
                                       &kit::T::textMuted);
        body->setObjectName(key + QStringLiteral("-text"));
        body->setAlignment(Qt::AlignCenter);
        body->setWordWrap(true);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(body);
    }
    if (action) column->addWidget(action, 0, Qt::AlignHCenter);
    if (!hint.isEmpty()) {
        auto *small = label(hint, 11.5, 400, &kit::T::textFaint);
        small->setObjectName(QStringLiteral("containers-group-hint"));
        small->setAlignment(Qt::AlignCenter);
        small->setWordWrap(true);
        column->addWidget(small);
    }
    column->addStretch(2);
    scroll->setWidget(box);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

QWidget *ContainersPanel::listPage()
{
    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("containers-list"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *none = label(_texts.t(QStringLiteral("noMatch")), 12.5, 400, &kit::T::textMuted);
    none->setObjectName(QStringLiteral("containers-no-match"));
    none->setAlignment(Qt::AlignCenter);
    none->hide();
    _noMatch = none;
    column->addWidget(none);
    auto *lines = new kit::ModelColumn(_list, [this](const kit::RowsModel &rows, int at) { return listRow(rows, at); });
    lines->setUpdate(
        [this](QWidget *widget, const kit::RowsModel &rows, int at) { return updateListRow(widget, rows, at); });
    lines->layout()->setSpacing(2);
    column->addWidget(lines);
    kit::FlatButton::Options options;
    options.height = 28;
    _showStopped = new kit::FlatButton(
        QString(), [this] { _model->setShowStopped(!_model->showStopped()); }, options);
    _showStopped->setObjectName(QStringLiteral("containers-show-stopped"));
    column->addSpacing(4);
    column->addWidget(_showStopped, 0, Qt::AlignLeft);
    column->addSpacing(10);
    column->addWidget(moreLinks());
    column->addStretch(1);
    _scroll->setWidget(content);
    _scroll->viewport()->setAutoFillBackground(false);
    return _scroll;
}

void ContainersPanel::fillList()
{
    const ContainersModel &m = *_model;
    const std::vector<ContainerGroup> shown = m.shownGroups();
    const bool searching = !m.query().trimmed().isEmpty();
    _noMatch->setVisible(shown.empty() && searching);
    const std::vector<ContainerGroup> all = groupByProject(m.containers());
    const bool headings = std::any_of(all.begin(), all.end(), [](const ContainerGroup &g) { return g.project; });
    std::vector<kit::RowsModel::Row> rows;
    for (const ContainerGroup &group : shown) {
        if (headings) {
            const ContainerGroup whole = groupNamed(all, group.project).value_or(group);
            ListLine heading;
            heading.heading = true;
            heading.project = whole.project;
            heading.menu = whole.project && _model->project(*whole.project);
            heading.total = int(whole.containers.size());
            heading.running = int(std::count_if(whole.containers.begin(), whole.containers.end(),
                                                [](const DockerContainer &c) { return c.running && !c.paused; }));
            heading.busy = group.project && m.projectBusy(*group.project);
            // Container ids never hold a colon: a heading's id cannot meet one.
            rows.push_back(
                {QStringLiteral("project:") + group.project.value_or(QString()), QVariant::fromValue(heading)});
        }
        for (const DockerContainer &c : group.containers) {
            ListLine line;
            line.name = clean(c.name);
            QStringList under{clean(c.shortImage())};
            for (const QString &port : c.ports) under << clean(port);
            line.under = under.join(QStringLiteral("   "));
            line.state = c.state();
            line.status = line.state != ContainerState::running ? containerStateLabel(_texts, line.state)
                                                                : clean(c.shortStatus());
            line.busy = m.working().count(c.id) != 0;
            rows.push_back({c.id, QVariant::fromValue(line)});
        }
    }
    _list.setRows(std::move(rows));
    _showStopped->setVisible(m.stoppedCount() > 0 && !searching);
    if (m.stoppedCount() > 0) {
        const int n = m.stoppedCount();
        const QString text = m.showStopped() ? _texts.t(QStringLiteral("hideStopped"))
            : n == 1                         ? _texts.t(QStringLiteral("showStopped.one"))
                     : _texts.t(QStringLiteral("showStopped"), {{QStringLiteral("n"), QString::number(n)}});
        _showStopped->setLabel(
            text, kit::AnyIcon::Source(m.showStopped() ? kit::icons::visibilityOff : kit::icons::visibility), 13, 500);
    }
}

QWidget *ContainersPanel::listRow(const kit::RowsModel &rows, int at)
{
    const auto line = rows.value<ListLine>(at);
    return line.heading ? groupHeading(line) : row(rows.at(at).id, line);
}

bool ContainersPanel::updateListRow(QWidget *widget, const kit::RowsModel &rows, int at)
{
    // In place while the row's pieces stay the same (its dot or spinner, its menu); otherwise it
    // is made again.
    const auto line = rows.value<ListLine>(at);
    const auto was = widget->property("qv-line").value<ListLine>();
    if (line.heading != was.heading || line.busy != was.busy || line.menu != was.menu || line.state != was.state)
        return false;
    widget->setProperty("qv-line", QVariant::fromValue(line));
    if (line.heading) {
        if (!line.project) return true;
        auto *counts = widget->findChild<kit::KitLabel *>(QStringLiteral("containers-group-count-") + *line.project);
        if (!counts) return false;
        showGroupCounts(counts, line.running, line.total, &kit::T::textFaint);
        return true;
    }
    const auto set = [widget](const char *key, const QString &text) {
        if (auto *shown = widget->findChild<QLabel *>(QLatin1String(key))) shown->setText(text);
    };
    set("container-name", line.name);
    set("container-under", line.under);
    set("container-status", line.status);
    return true;
}

QWidget *ContainersPanel::groupHeading(const ListLine &group)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("containers-group-") + group.project.value_or(QString()));
    box->setProperty("qv-line", QVariant::fromValue(group));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(4, 10, 0, 2);
    row->setSpacing(6);
    auto *name = label(group.project ? clean(*group.project) : _texts.t(QStringLiteral("other")), 12, 600,
                       &kit::T::textMuted);
    row->addWidget(name);
    if (group.project) {
        auto *counts = label(QString(), 11.5, 400, &kit::T::textFaint);
        showGroupCounts(counts, group.running, group.total, &kit::T::textFaint);
        counts->setObjectName(QStringLiteral("containers-group-count-") + *group.project);
        row->addWidget(counts);
    }
    row->addStretch(1);
    if (group.project && group.menu) {
        const QString project = *group.project;
        if (group.busy) {
            row->addWidget(containerSpinner(12));
        } else {
            kit::FlatButton *more = nullptr;
            more = iconButton(
                kMoreIcon, _texts.t(QStringLiteral("projectActions")), QStringLiteral("project-actions-") + project,
                [this, project, box] {
                    auto *button = box->findChild<QWidget *>(QStringLiteral("project-actions-") + project);
                    openProjectMenu(project,
                                    button ? button->mapToGlobal(button->rect().bottomLeft()) : QCursor::pos());
                });
            row->addWidget(more);
        }
        box->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(box, &QWidget::customContextMenuRequested, this,
                [this, project, box](QPoint at) { openProjectMenu(project, box->mapToGlobal(at)); });
    }
    return box;
}

QWidget *ContainersPanel::row(const QString &id, const ListLine &c)
{
    kit::HoverBox::Actions actions;
    auto find = [this, id]() -> std::optional<DockerContainer> {
        for (const DockerContainer &one : _model->containers())
            if (one.id == id) return one;
        return std::nullopt;
    };
    actions.onTap = [this, find] {
        if (auto c = find()) showContainer(*c);
    };
    actions.onSecondaryTap = [this, find](QPoint global, QPoint) {
        if (auto c = find()) openMenu(*c, global);
    };
    auto *box = new kit::HoverBox(actions);
    box->setObjectName(QStringLiteral("container-") + id);
    box->setProperty("qv-line", QVariant::fromValue(c));
    auto *content = new QWidget;
    auto *line = new QHBoxLayout(content);
    line->setContentsMargins(8, 5, 8, 5);
    line->setSpacing(8);
    if (c.busy) line->addWidget(containerSpinner(8), 0, Qt::AlignVCenter);
    else line->addWidget(new StateDot(c.state, containerStateLabel(_texts, c.state)), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    const bool up = c.state != ContainerState::stopped;
    auto *name = label(c.name, 13, 600, up ? kit::ColourRole(&kit::T::text) : kit::ColourRole(&kit::T::textMuted));
    name->setObjectName(QStringLiteral("container-name"));
    texts->addWidget(name);
    auto *image = label(c.under, 11.5, 400, &kit::T::textFaint);
    image->setObjectName(QStringLiteral("container-under"));
    texts->addWidget(image);
    line->addLayout(texts, 1);
    const ContainerState state = c.state;
    const bool noted = state != ContainerState::running;
    auto *status = noted ? label(c.status, 11.5, 500, [state] { return containerStateColor(state); })
                         : label(c.status, 11.5, 400, &kit::T::textMuted);
    status->setObjectName(QStringLiteral("container-status"));
    status->setMaximumWidth(110);
    status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(status);
    box->setContent(content);
    return box;
}

void ContainersPanel::openMenu(const DockerContainer &c, QPoint global)
{
    workspace::DeskEntries entries;
    workspace::DeskMenuItem logs;
    logs.label = _texts.t(QStringLiteral("logs"));
    logs.key = QStringLiteral("container-menu-logs");
    logs.onPressed = [this, c] { showLogs(c); };
    entries.emplace_back(logs);
    if (!_model->readOnly() && _openShell) {
        workspace::DeskMenuItem shell;
        shell.label = _texts.t(QStringLiteral("shell"));
        shell.key = QStringLiteral("container-menu-shell");
        shell.enabled = canOpenShell(*_model, c);
        shell.onPressed = [this, c] { openShell(c); };
        entries.emplace_back(shell);
    }
    if (!_model->readOnly()) {
        entries.emplace_back(workspace::DeskMenuDivider{});
        for (const ContainerVerb verb : containerMenuActions(c)) {
            if (verb == ContainerVerb::remove) entries.emplace_back(workspace::DeskMenuDivider{});
            workspace::DeskMenuItem item;
            item.label = containerActionLabel(_texts, verb);
            item.key = QStringLiteral("container-menu-") + verbName(verb);
            item.danger = verb == ContainerVerb::remove;
            item.onPressed = [this, c, verb] { act(c, verb); };
            entries.emplace_back(item);
        }
    }
    workspace::showDeskMenu(this, global, std::move(entries));
}

void ContainersPanel::openShell(const DockerContainer &container)
{
    if (!_openShell || !canOpenShell(*_model, container)) return;
    // The dialog hands the user over to the new tab.
    if (_openShell(container) && _onClose) _onClose();
}

void ContainersPanel::openProjectMenu(const QString &name, QPoint global)
{
    const std::optional<ComposeProject> project = _model->project(name);
    if (!project) return;
    workspace::DeskEntries entries;
    workspace::DeskMenuItem logs;
    logs.label = _texts.t(QStringLiteral("logs"));
    logs.key = QStringLiteral("project-menu-logs");
    logs.onPressed = [this, p = *project] { showProjectLogs(p); };
    entries.emplace_back(logs);
    if (_openFile && project->file()) {
        workspace::DeskMenuItem file;
        file.label = _texts.t(QStringLiteral("openCompose"));
        file.key = QStringLiteral("project-menu-file");
        file.onPressed = [this, p = *project] { openComposeFile(p); };
        entries.emplace_back(file);
    }
    if (!_model->readOnly()) {
        entries.emplace_back(workspace::DeskMenuDivider{});
        for (const ComposeVerb verb : composeMenuActions(*project)) {
            workspace::DeskMenuItem item;
            item.label = composeActionLabel(_texts, verb);
            item.key = QStringLiteral("project-menu-") + verbName(verb);
            item.onPressed = [this, name, verb] { actOnProject(name, verb); };
            entries.emplace_back(item);
        }
    }
    workspace::showDeskMenu(this, global, std::move(entries));
}

void ContainersPanel::openComposeFile(const ComposeProject &project)
{
    const std::optional<QString> file = project.file();
    if (!file || !_openFile) return;
    _openFile(*file);
    if (_onClose) _onClose();
}

QCoro::Task<void> ContainersPanel::act(DockerContainer container, ContainerVerb verb)
{
    QPointer<ContainersPanel> self(this);
    if (const auto ask = containerConfirmation(_texts, verb, clean(container.name))) {
        const bool yes = co_await kit::dialogs::askYesNo(this, ask->title, ask->message, ask->confirm,
                                                         kit::dialogs::Danger::yes);
        if (!self || !yes) co_return;
    }
    const std::optional<QString> failure = co_await _model->act(container, verb);
    if (!self || !failure) co_return;
    say(_texts.t(
        QStringLiteral("didntWork"),
        {{QStringLiteral("label"), containerActionLabel(_texts, verb)}, {QStringLiteral("error"), clean(*failure)}}));
}

QCoro::Task<void> ContainersPanel::actOnProject(QString name, ComposeVerb verb)
{
    QPointer<ContainersPanel> self(this);
    if (const auto ask = composeConfirmation(_texts, verb, clean(name))) {
        const kit::dialogs::Danger danger = verb == ComposeVerb::update ? kit::dialogs::Danger::no
                                                                        : kit::dialogs::Danger::yes;
        const bool yes = co_await kit::dialogs::askYesNo(this, ask->title, ask->message, ask->confirm, danger);
        if (!self || !yes) co_return;
    }
    // The project as listed now, after the question.
    const std::optional<ComposeProject> project = _model->project(name);
    if (!project) co_return;
    const std::optional<QString> failure = co_await _model->actOnProject(*project, verb);
    if (!self || !failure) co_return;
    say(_texts.t(
        QStringLiteral("didntWork"),
        {{QStringLiteral("label"), composeActionLabel(_texts, verb)}, {QStringLiteral("error"), clean(*failure)}}));
}

QCoro::Task<void> ContainersPanel::useSudo()
{
    QPointer<ContainersPanel> self(this);
    kit::Field::Options options;
    options.secret = true;
    options.autofocus = true;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *field = new kit::Field(options);
    field->setObjectName(QStringLiteral("containers-sudo-field"));
    field->setFixedWidth(360);
    column->addWidget(field);
    auto *note = label(_texts.t(QStringLiteral("sudoNote")), 12, 400, &kit::T::textMuted);
    note->setWordWrap(true);
    note->setFixedWidth(360);
    column->addWidget(note);
    connect(field, &kit::Field::submitted, field, [field](const QString &text) { kit::closeDialogWith(field, text); });
    auto *cancel = new kit::FlatButton(_texts.t(QStringLiteral("cancel")), nullptr);
    cancel->setOnPressed([cancel] { kit::closeDialogWith(cancel, QString()); });
    auto *ok = new kit::PrimaryButton(_texts.t(QStringLiteral("useSudo")), nullptr);
    ok->setObjectName(QStringLiteral("containers-sudo-ok"));
    ok->setOnPressed([ok, field] { kit::closeDialogWith(ok, field->text()); });
    auto *card = new kit::DialogCard(_texts.t(QStringLiteral("sudoTitle")), content, {cancel, ok});
    card->setObjectName(QStringLiteral("containers-sudo-dialog"));
    const kit::ModalOptions modal;
    const std::optional<QVariant> answer = co_await kit::openDialog(this, card, modal);
    if (!self || !answer) co_return;
    const QString password = answer->toString();
    if (password.isEmpty()) co_return;
    const bool worked = co_await _model->useSudo(password);
    if (self && !worked) say(_texts.t(QStringLiteral("sudoRefused")));
}

void ContainersPanel::showContainer(const DockerContainer &container)
{
    if (_log) {
        _log->dispose();
        _log->deleteLater();
    }
    _log = nullptr;
    _logContainer.reset();
    closeDetail();
    if (_selectedId != container.id) _more = {};
    _selectedId = container.id;
    _detail = _model->detail(container, this);
    _detail->setVisible(isVisible());
    _detail->watch();
    rebuild();
}

void ContainersPanel::back()
{
    closeDetail();
    _selectedId.reset();
    rebuild();
}

ContainerDetail *ContainersPanel::detail() const { return _detail.data(); }

void ContainersPanel::closeDetail()
{
    if (!_detail) return;
    _detail->dispose();
    _detail->deleteLater();
    _detail = nullptr;
}

QWidget *ContainersPanel::detailPage(const DockerContainer &container)
{
    ContainerPageActions actions;
    actions.back = [this] { back(); };
    const QString id = container.id;
    auto current = [this, id]() -> std::optional<DockerContainer> {
        for (const DockerContainer &c : _model->containers())
            if (c.id == id) return c;
        return std::nullopt;
    };
    actions.logs = [this, current] {
        if (auto c = current()) showLogs(*c);
    };
    actions.shell = [this, current] {
        if (auto c = current()) openShell(*c);
    };
    actions.act = [this, current](ContainerVerb verb) {
        if (auto c = current()) act(*c, verb);
    };
    return containerPage(container, _detail, _model->readOnly(), _model->working().count(id) != 0, bool(_openShell),
                         _more, _texts, std::move(actions));
}

void ContainersPanel::showLogs(const DockerContainer &container)
{
    if (_log) _log->dispose();
    closeDetail();
    _selectedId = container.id;
    _log = _model->logs(container, this);
    _logContainer = container.id;
    followLog();
}

void ContainersPanel::showProjectLogs(const ComposeProject &project)
{
    if (_log) _log->dispose();
    closeDetail();
    _selectedId.reset();
    _log = _model->projectLogs(project, this);
    _logContainer.reset();
    followLog();
}

void ContainersPanel::followLog()
{
    connect(_log, &ContainerLog::changed, this, [this] {
        if (_logDue) return;
        _logDue = true;
        // Pieces that come together are shown together: a chatty log brings thousands a second,
        // and the page shows the window once for all of them.
        QTimer::singleShot(50, this, [this] {
            _logDue = false;
            if (_log && _logView) fillLog();
        });
    });
    _logView = nullptr;
    rebuild();
}

void ContainersPanel::closeLogs()
{
    if (_log) {
        _log->dispose();
        _log->deleteLater();
    }
    _log = nullptr;
    const std::optional<QString> from = _logContainer;
    _logContainer.reset();
    _logView = nullptr;
    // Back to the page of its container while it is listed, else to the list.
    for (const DockerContainer &c : _model->containers())
        if (from && c.id == *from) return showContainer(c);
    _selectedId.reset();
    rebuild();
}

QWidget *ContainersPanel::logPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("container-log-") + _log->title());
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // The bar's end: "Live" while the log is followed, then Copy.
    auto *trailing = new QWidget;
    auto *ends = new QHBoxLayout(trailing);
    ends->setContentsMargins(0, 0, 0, 0);
    ends->setSpacing(8);
    _logLive = new QWidget;
    _logLive->setObjectName(QStringLiteral("container-log-live"));
    auto *live = new QHBoxLayout(_logLive);
    live->setContentsMargins(0, 0, 0, 0);
    live->setSpacing(5);
    live->addWidget(new LiveDot, 0, Qt::AlignVCenter);
    live->addWidget(label(_texts.t(QStringLiteral("live")), 11.5, 500, &kit::T::textMuted));
    ends->addWidget(_logLive);
    QPointer<ContainerLog> shownLog = _log;
    _logCopy = iconButton(kCopyIcon, _texts.t(QStringLiteral("copy")), QStringLiteral("container-log-copy"),
                          [shownLog] {
                              if (shownLog && !shownLog->lines().empty())
                                  QGuiApplication::clipboard()->setText(clean(shownLog->text()));
                          });
    ends->addWidget(_logCopy);
    column->addWidget(containersBar(
        _texts, clean(_log->title()), _texts.t(QStringLiteral("logs")), [this] { closeLogs(); }, trailing,
        QStringLiteral("container-log-back")));
    auto *ink = new InkBox;
    auto *inside = new QVBoxLayout(ink);
    inside->setContentsMargins(8, 6, 4, 6);
    _logView = new QPlainTextEdit;
    _logView->setObjectName(QStringLiteral("container-log-lines"));
    _logView->setReadOnly(true);
    _logView->setLineWrapMode(QPlainTextEdit::NoWrap);
    _logView->setFont(kit::T::monoFont(11.5));
    _logView->setFrameShape(QFrame::NoFrame);
    _logView->viewport()->setAutoFillBackground(false);
    kit::followTokens(_logView,
                      {{QPalette::Base, [] { return QColor(Qt::transparent); }}, {QPalette::Text, &kit::T::inkText}});
    inside->addWidget(_logView, 1);
    _logEmpty = label(QString(), 12, 400, &kit::T::inkMuted);
    _logEmpty->setObjectName(QStringLiteral("container-log-empty"));
    _logEmpty->setAlignment(Qt::AlignCenter);
    _logEmpty->setWordWrap(true);
    inside->addWidget(_logEmpty, 1);
    column->addWidget(ink, 1);
    return page;
}

void ContainersPanel::fillLog()
{
    if (!_log || !_logView) return;
    // Why the log ended, once it has: its error, else that it stopped.
    const QString end = !_log->ended() ? QString()
        : _log->error()                ? clean(*_log->error())
                                       : _texts.t(QStringLiteral("logStopped"));
    const std::deque<QString> &lines = _log->lines();
    const bool any = !lines.empty();
    _logLive->setVisible(_log->running());
    _logCopy->setEnabled(any);
    _logView->setVisible(any);
    _logEmpty->setVisible(!any);
    if (!any) {
        _logEmpty->setText(end.isEmpty() ? _texts.t(QStringLiteral("logEmpty")) : end);
        return;
    }
    QScrollBar *bar = _logView->verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum() - 2;
    showLogLines(_logView, lines, end, 0);
    if (atEnd) bar->setValue(bar->maximum());
}

QWidget *ContainersPanel::moreLinks()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("docker-more"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(label(_texts.t(QStringLiteral("more")), 12, 600, &kit::T::textMuted));
    struct Link {
        const char *name;
        char32_t icon;
        std::function<void()> open;
    };
    const Link links[] = {
        {"images", kImagesIcon, [this] { showResources(DockerKind::images); }},
        {"volumes", kVolumesIcon, [this] { showResources(DockerKind::volumes); }},
        {"networks", kNetworksIcon, [this] { showResources(DockerKind::networks); }},
        {"cleanup", kCleanupIcon, [this] { showCleanup(); }},
    };
    for (const Link &each : links) {
        kit::HoverBox::Actions actions;
        actions.onTap = each.open;
        auto *link = new kit::HoverBox(actions);
        link->setObjectName(QStringLiteral("docker-") + QLatin1String(each.name));
        auto *content = new QWidget;
        auto *line = new QHBoxLayout(content);
        line->setContentsMargins(8, 5, 8, 5);
        line->setSpacing(8);
        auto *icon = new kit::KitLabel(kit::iconText(each.icon), kit::iconFont(16), &kit::T::textMuted);
        icon->setObjectName(QStringLiteral("docker-link-icon"));
        line->addWidget(icon);
        line->addWidget(label(_texts.t(QLatin1String(each.name)), 13, 500, &kit::T::text), 1);
        line->addWidget(
            new kit::KitLabel(kit::iconText(kit::icons::chevronRight), kit::iconFont(16), &kit::T::textFaint));
        link->setContent(content);
        column->addWidget(link);
    }
    return box;
}

DockerCleanupPage *ContainersPanel::cleanupPage() const { return _cleanup.data(); }

void ContainersPanel::showCleanup()
{
    if (_cleanup) return;
    _cleanup = new DockerCleanupPage(*_model, _texts, [this] { closeCleanup(); });
    rebuild();
}

void ContainersPanel::closeCleanup()
{
    if (!_cleanup) return;
    // The back press comes from inside the page: it goes once that press is over.
    _cleanup->hide();
    _cleanup->deleteLater();
    _body = nullptr;
    _cleanup = nullptr;
    rebuild();
}

DockerResources *ContainersPanel::resources() const { return _resources.data(); }

void ContainersPanel::showResources(DockerKind kind)
{
    if (_resources) _resources->dispose();
    _resources = new DockerResources(*_model, kind, this);
    ++_resourcesChanges;
    connect(_resources, &DockerResources::changed, this, [this] {
        ++_resourcesChanges;
        scheduleRebuild();
    });
    _resources->load();
    rebuild();
}

void ContainersPanel::closeResources()
{
    if (_resources) {
        _resources->dispose();
        _resources->deleteLater();
    }
    _resources = nullptr;
    rebuild();
}

QWidget *ContainersPanel::resourcesPage()
{
    DockerResources &r = *_resources;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("docker-page-") + dockerKindName(r.kind()));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QPointer<DockerResources> resources = _resources;
    kit::FlatButton::Options refreshOptions;
    refreshOptions.icon = kit::AnyIcon::Source(kRefreshIcon);
    refreshOptions.height = 26;
    refreshOptions.busy = r.loading();
    auto *refresh = new kit::FlatButton(
        QString(), r.loading() ? kit::ButtonFrame::Action() : kit::ButtonFrame::Action([resources] {
            if (resources) resources->load();
        }),
        refreshOptions);
    refresh->setToolTip(_texts.t(QStringLiteral("refresh")));
    refresh->setSemanticLabel(_texts.t(QStringLiteral("refresh")));
    refresh->setObjectName(QStringLiteral("docker-refresh"));
    column->addWidget(containersBar(
        _texts, dockerKindLabel(_texts, r.kind()), {}, [this] { closeResources(); }, refresh,
        QStringLiteral("docker-back")));
    if (r.kind() == DockerKind::images && !r.images().empty()) {
        kit::FlatButton::Options options;
        options.icon = kit::AnyIcon::Source(kCloudSyncIcon);
        options.height = 28;
        options.busy = r.checking();
        auto *check = new kit::FlatButton(_texts.t(QStringLiteral("checkUpdates")),
                                          r.checking() ? kit::ButtonFrame::Action()
                                                       : kit::ButtonFrame::Action([resources] {
                                                             if (resources) resources->checkUpdates();
                                                         }),
                                          options);
        check->setObjectName(QStringLiteral("docker-check-updates"));
        column->addWidget(check, 0, Qt::AlignLeft);
        const int found = r.updatesAvailable();
        QString result = updateHint(_texts, found);
        if (!r.updates().empty()) result = updateCount(_texts, found) + QLatin1Char(' ') + result;
        auto *line = label(result, 11.5, 400, &kit::T::textFaint);
        line->setObjectName(QStringLiteral("docker-check-result"));
        line->setWordWrap(true);
        column->addWidget(line);
    }
    auto centred = [&](QWidget *content) {
        column->addStretch(1);
        column->addWidget(content);
        column->addStretch(1);
        return page;
    };
    if (!r.loaded() && !r.error()) {
        kit::FlatButton::Options options;
        options.height = 20;
        options.busy = true;
        auto *spinner = new kit::FlatButton(QString(), nullptr, options);
        spinner->setObjectName(QStringLiteral("docker-loading"));
        column->addStretch(1);
        column->addWidget(spinner, 0, Qt::AlignCenter);
        column->addStretch(1);
        return page;
    }
    if (r.error() && r.count() == 0) {
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("docker-error"));
        auto *lines = new QVBoxLayout(box);
        auto *title = label(_texts.t(QStringLiteral("readFailed")), 14, 600, &kit::T::text);
        title->setAlignment(Qt::AlignCenter);
        lines->addWidget(title);
        QStringList cut = clean(*r.error()).split(QLatin1Char('\n'));
        if (cut.size() > 8) {
            cut = cut.mid(0, 8);
            cut.back() += QStringLiteral("…");
        }
        auto *error = new kit::KitLabel(cut.join(QLatin1Char('\n')), kit::T::monoFont(12), &kit::T::textMuted);
        error->setWordWrap(true);
        error->setAlignment(Qt::AlignCenter);
        lines->addWidget(error);
        return centred(box);
    }
    if (r.count() == 0) {
        auto *none = label(_texts.t(QStringLiteral("noneOf")), 12.5, 400, &kit::T::textMuted);
        none->setObjectName(QStringLiteral("docker-none"));
        none->setAlignment(Qt::AlignCenter);
        return centred(none);
    }
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("docker-list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(2);
    for (const ResourceRow &item : resourceRows(_texts, r)) {
        kit::HoverBox::Actions actions;
        if (item.removeBy)
            actions.onSecondaryTap = [this, item](QPoint global, QPoint) {
                workspace::DeskMenuItem remove;
                remove.label = _texts.t(QStringLiteral("remove"));
                remove.key = QStringLiteral("docker-menu-remove");
                remove.icon = kit::AnyIcon::Source(kDeleteIcon);
                remove.danger = true;
                remove.onPressed = [this, item] { removeResource(*item.removeBy, item.removeName); };
                workspace::DeskEntries entries;
                entries.emplace_back(remove);
                workspace::showDeskMenu(this, global, std::move(entries));
            };
        auto *box = new kit::HoverBox(actions);
        box->setObjectName(item.key);
        box->setMinimumHeight(44);
        auto *rowContent = new QWidget;
        auto *line = new QHBoxLayout(rowContent);
        line->setContentsMargins(8, 5, 4, 5);
        line->setSpacing(8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *title = label(item.title, 13, 600, &kit::T::text);
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(title);
        if (!item.subtitle.isEmpty()) {
            auto *under = label(item.subtitle, 11.5, 400, &kit::T::textFaint);
            under->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            texts->addWidget(under);
        }
        line->addLayout(texts, 1);
        auto *mark = label(item.mark, 11.5, 500,
                           item.tone == MarkTone::success      ? kit::ColourRole(&kit::T::good)
                               : item.tone == MarkTone::accent ? kit::ColourRole(&kit::T::amber)
                                                               : kit::ColourRole(&kit::T::textFaint));
        if (!item.markKey.isEmpty()) mark->setObjectName(item.markKey);
        line->addWidget(mark);
        // The slot at the end: a spinner while it goes, else Delete under the pointer.
        auto *slot = new QWidget;
        slot->setFixedWidth(32);
        auto *slotLine = new QHBoxLayout(slot);
        slotLine->setContentsMargins(0, 0, 0, 0);
        if (item.busy) {
            kit::FlatButton::Options options;
            options.height = 14;
            options.busy = true;
            slotLine->addWidget(new kit::FlatButton(QString(), nullptr, options));
        } else if (item.removeBy) {
            auto *remove = iconButton(kDeleteIcon, _texts.t(QStringLiteral("remove")), QStringLiteral("docker-remove"),
                                      [this, item] { removeResource(*item.removeBy, item.removeName); });
            remove->setVisible(false);
            connect(box, &kit::HoverBox::hoveredChanged, remove, [remove](bool on) { remove->setVisible(on); });
            slotLine->addWidget(remove);
        }
        line->addWidget(slot);
        box->setContent(rowContent);
        list->addWidget(box);
    }
    list->addStretch(1);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    return page;
}

QCoro::Task<void> ContainersPanel::removeResource(QString value, QString shown)
{
    QPointer<ContainersPanel> self(this);
    QPointer<DockerResources> resources = _resources;
    if (!resources) co_return;
    const RemoveQuestion ask = removeQuestion(_texts, resources->kind(), shown);
    const bool yes = co_await kit::dialogs::askYesNo(this, ask.title, ask.message, ask.confirm,
                                                     kit::dialogs::Danger::yes);
    if (!self || !resources || !yes) co_return;
    const std::optional<QString> failure = co_await resources->remove(value);
    if (!self || !failure || !isVisible()) co_return;
    say(_texts.t(
        QStringLiteral("didntWork"),
        {{QStringLiteral("label"), _texts.t(QStringLiteral("remove"))}, {QStringLiteral("error"), clean(*failure)}}));
}

void ContainersPanel::say(const QString &text) { kit::showToast(this, text); }

} // namespace containers
