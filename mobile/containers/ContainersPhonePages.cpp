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
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/shell/NoticePage.h"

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

// A 10-point mark of a state: a ring for stopped, else filled.
class PhoneStateDot final : public QWidget {
public:
    PhoneStateDot(ContainerState state, const QString &label) : _state(state)
    {
        setFixedSize(12, 12);
        setAccessibleName(label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = containerStateColor(_state);
        if (_state == ContainerState::stopped) {
            p.setPen(QPen(colour, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(1.75, 1.75, 8.5, 8.5));
            return;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QRectF(1, 1, 10, 10));
    }

private:
    ContainerState _state;
};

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
    : RebuiltPage(parent), _model(model), _texts(language), _hostTitle(std::move(hostTitle)),
      _backTitle(std::move(backTitle)), _showHost(showHost), _shell(std::move(shell))
{
    setObjectName(QStringLiteral("containers-phone"));
    _model->setParent(this);
    connect(_model, &ContainersModel::changed, this, &ContainersPhonePage::scheduleRebuild);
    rebuildNow();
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

void ContainersPhonePage::openContainer(const DockerContainer &container)
{
    Haptic::light();
    push(this,
         new ContainerPhonePage(*_model, _texts.language(), container.id, _texts.t(QStringLiteral("title")), _shell));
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

QWidget *ContainersPhonePage::build()
{
    const ContainersModel &m = *_model;
    std::vector<QWidget *> sections;
    QStringList subtitle;
    if (_showHost) subtitle << phoneShown(_hostTitle);
    if (m.phase() == ContainersPhase::ready)
        subtitle << l10n::containersCount(l10n::AppLocalizations(_texts.language()), m.runningCount(),
                                          m.stoppedCount());
    if (m.readOnly()) subtitle << _texts.t(QStringLiteral("viewOnly"));
    if (!subtitle.isEmpty()) {
        auto *count = new kit::KitLabel(subtitle.join(QStringLiteral("   ")), kit::T::font(15), &kit::T::textMuted);
        count->setObjectName(QStringLiteral("containers-count"));
        sections.push_back(padded(count, 0, 8));
    }
    auto notice = [&](const QString &key, const QString &title, const QString &text, QWidget *action = nullptr,
                      const QString &hint = {}) {
        auto *box = new QWidget;
        box->setObjectName(key);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(28, 40, 28, 12);
        column->setSpacing(8);
        auto *heading = phoneLabel(title, 20, 600, &kit::T::text);
        heading->setAlignment(Qt::AlignCenter);
        column->addWidget(heading);
        if (!text.isEmpty()) {
            auto *body = phoneLabel(text, 15, 400, &kit::T::textMuted);
            body->setObjectName(key + QStringLiteral("-text"));
            body->setAlignment(Qt::AlignCenter);
            column->addWidget(body);
        }
        if (action) column->addWidget(action);
        if (!hint.isEmpty()) {
            auto *small = phoneLabel(hint, 13, 400, &kit::T::textFaint);
            small->setObjectName(QStringLiteral("containers-group-hint"));
            small->setAlignment(Qt::AlignCenter);
            column->addWidget(small);
        }
        sections.push_back(box);
    };
    switch (m.phase()) {
    case ContainersPhase::checking:
        notice(QStringLiteral("containers-checking"), _texts.t(QStringLiteral("checking")), {});
        break;
    case ContainersPhase::missing:
        notice(QStringLiteral("containers-missing"), _texts.t(QStringLiteral("missing")),
               _texts.t(QStringLiteral("missingText")));
        break;
    case ContainersPhase::denied: {
        PhoneButton *button = nullptr;
        if (m.sudoAsks()) {
            PhoneButton::Options options;
            options.key = QStringLiteral("containers-use-sudo");
            options.busy = m.busy();
            button = new PhoneButton(
                _texts.t(QStringLiteral("useSudo")), [this] { useSudo(); }, options);
            button->setObjectName(options.key);
        }
        notice(QStringLiteral("containers-denied"), _texts.t(QStringLiteral("denied")),
               _texts.t(m.sudoAsks() ? QStringLiteral("deniedSudo") : QStringLiteral("deniedNoSudo")), button,
               _texts.t(QStringLiteral("groupHint")));
        break;
    }
    case ContainersPhase::notRunning:
        notice(QStringLiteral("containers-not-running"), _texts.t(QStringLiteral("notRunning")),
               _texts.t(QStringLiteral("notRunningText")));
        break;
    case ContainersPhase::failed:
        notice(QStringLiteral("containers-failed"), _texts.t(QStringLiteral("failed")),
               phoneShown(m.error().value_or(QString())));
        break;
    case ContainersPhase::ready:
        if (m.containers().empty()) {
            notice(QStringLiteral("containers-none"), _texts.t(QStringLiteral("none")), {});
            break;
        }
        const std::vector<ContainerGroup> all = groupByProject(m.containers());
        const bool headers = std::any_of(all.begin(), all.end(), [](const ContainerGroup &g) { return g.project; });
        for (const ContainerGroup &group : m.shownGroups()) {
            std::vector<QWidget *> rows;
            for (const DockerContainer &c : group.containers) {
                const ContainerState state = c.state();
                ValueRow::Options options;
                QStringList under{phoneShown(c.shortImage())};
                for (const QString &port : c.ports) under << phoneShown(port);
                options.subtitle = under.join(QStringLiteral("   "));
                options.value = state == ContainerState::running ? phoneShown(c.shortStatus())
                                                                 : containerStateLabel(_texts, state);
                options.leading = new PhoneStateDot(state, containerStateLabel(_texts, state));
                options.key = QStringLiteral("container-") + c.id;
                options.onTap = [this, id = c.id] {
                    for (const DockerContainer &one : _model->containers())
                        if (one.id == id) return openContainer(one);
                };
                auto *row = new ValueRow(phoneShown(c.name), options);
                row->setObjectName(options.key);
                rows.push_back(row);
            }
            Section::Options options;
            if (headers) {
                if (!group.project) {
                    options.header = _texts.t(QStringLiteral("other"));
                } else {
                    int running = 0, total = 0;
                    for (const ContainerGroup &whole : all)
                        if (whole.project == group.project)
                            for (const DockerContainer &c : whole.containers) {
                                ++total;
                                if (c.running && !c.paused) ++running;
                            }
                    options.header = phoneShown(*group.project) + QStringLiteral("   %1/%2").arg(running).arg(total);
                }
            }
            auto *section = new Section(rows, options);
            section->setObjectName(QStringLiteral("containers-group-") + group.project.value_or(QString()));
            sections.push_back(section);
        }
        if (m.stoppedCount() > 0) {
            const int n = m.stoppedCount();
            const QString text = m.showStopped() ? _texts.t(QStringLiteral("hideStopped"))
                : n == 1                         ? _texts.t(QStringLiteral("showStopped.one"))
                         : _texts.t(QStringLiteral("showStopped"), {{QStringLiteral("n"), QString::number(n)}});
            ActionRow::Options options;
            options.key = QStringLiteral("containers-show-stopped");
            auto *button = new ActionRow(
                text,
                [this] {
                    Haptic::select();
                    _model->setShowStopped(!_model->showStopped());
                },
                options);
            button->setObjectName(options.key);
            sections.push_back(new Section({button}, {}));
        }
        // The phone's images, volumes, networks and clean-up pages are not built yet: they say so.
        std::vector<QWidget *> more;
        for (const auto &[key, text] :
             {std::pair{"docker-images", "images"}, std::pair{"docker-volumes", "volumes"},
              std::pair{"docker-networks", "networks"}, std::pair{"docker-cleanup", "cleanup"}}) {
            ValueRow::Options options;
            options.key = QLatin1String(key);
            const QString title = _texts.t(QLatin1String(text));
            options.onTap = [this, title] { push(this, NoticePage::unavailable(title, _texts.language())); };
            auto *row = new ValueRow(title, options);
            row->setObjectName(options.key);
            more.push_back(row);
        }
        Section::Options moreOptions;
        moreOptions.header = _texts.t(QStringLiteral("more"));
        sections.push_back(new Section(more, moreOptions));
        break;
    }
    LargePage::Options options;
    options.back = _backTitle;
    return new LargePage(_texts.t(QStringLiteral("title")), sections, options);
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
    stateRow->addWidget(new PhoneStateDot(state, containerStateLabel(_texts, state)));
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
                : static_cast<QWidget *>(phoneLabel(QStringLiteral("…"), 15, 400, &kit::T::textMuted));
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
            QStringList all(_log->lines().begin(), _log->lines().end());
            QString text = phoneShown(all.join(QLatin1Char('\n')));
            if (!end.isEmpty()) text += QStringLiteral("\n\n") + end;
            lines->setPlainText(text);
            lines->verticalScrollBar()->setValue(lines->verticalScrollBar()->maximum());
        }
    };
    fill();
    if (_log) connect(_log, &ContainerLog::changed, body, fill);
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
    options.back = _log ? phoneShown(_log->title()) : QString();
    options.trailing = copyButton;
    return new LargePage(_texts.t(QStringLiteral("logs")), {body}, options);
}

} // namespace mobile::containers
