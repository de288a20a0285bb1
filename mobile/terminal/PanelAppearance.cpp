#include "mobile/terminal/PanelAppearance.h"

#include "app/sessions/OpenVault.h"
#include "app/sessions/TerminalLook.h"
#include "app/themes/service/MyThemes.h"
#include "app/workspace/views/PanelTexts.h"
#include "app/workspace/views/PanelViews.h"
#include "app/workspace/views/ThemeSplit.h"
#include "data/vault/AppData.h"
#include "data/vault/CustomTheme.h"
#include "mobile/connections/history/PanelHistoryPage.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"
#include "mobile/terminal/SettingsControls.h"
#include "terminal/TerminalFont.h"
#include "terminal/view/TerminalSample.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScroller>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace mobile::term {

namespace {

constexpr int kMinSize = 8;
constexpr int kMaxSize = 24;

workspace::PanelTexts panelTexts(const AppearanceServices &services)
{
    return workspace::PanelTexts(services.get<app::OpenVault>().language());
}

// A stepper button: the icon at 20, accent when it acts, tertiary and disabled when not.
class StepButton final : public QAbstractButton {
public:
    StepButton(const QString &key, kit::AnyIcon::Source icon, std::function<void()> onPressed,
               QWidget *parent = nullptr)
        : QAbstractButton(parent), _icon(icon)
    {
        setObjectName(key);
        setFixedSize(40, 36);
        setFocusPolicy(Qt::NoFocus);
        setEnabled(bool(onPressed));
        if (onPressed)
            connect(this, &QAbstractButton::clicked, this, [onPressed = std::move(onPressed)] {
                Haptic::select();
                onPressed();
            });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = isEnabled() ? Ws::accent.resolve(this) : Ws::tertiary.resolve(this);
        phoneicon::paint(p, _icon, QRectF(width() / 2.0 - 10, height() / 2.0 - 10, 20, 20), colour);
    }

private:
    kit::AnyIcon::Source _icon;
};

// The activity indicator shown while the built-in themes load: an open ring of radius 10.
class LoadingRing final : public QWidget {
public:
    LoadingRing()
    {
        setObjectName(QStringLiteral("tools-themes-loading"));
        setFixedHeight(20 + 64);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Ws::secondary.resolve(this), 2.5, Qt::SolidLine, Qt::RoundCap));
        const QRectF ring(width() / 2.0 - 10, height() / 2.0 - 10, 20, 20);
        p.drawArc(ring, 90 * 16, 270 * 16);
    }
};

// The check mark of the current theme: 22, accent.
class CheckMark final : public QWidget {
public:
    CheckMark()
    {
        setObjectName(QStringLiteral("tools-theme-check"));
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        phoneicon::paint(p, phoneicon::check, QRectF(rect()), 22, Ws::accent.resolve(this));
    }
};

QWidget *themeTile(AppearanceServices services, const terminal::TerminalTheme &theme)
{
    app::TerminalLook &look = services;
    Tile::Parts parts;
    auto *preview = new ThemePromptPreview(theme, look.font().family, 10.5, QSize(118, 24), 6);
    parts.leading = preview;
    parts.leadingSize = 118;
    parts.leadingToTitle = 14;
    parts.title = new TextBlock(theme.name, Ws::body, Ws::label);
    if (theme.name == look.theme().name) {
        auto *check = new CheckMark;
        parts.trailing = check;
    }
    QPointer<QObject> alive(&services.get<app::OpenVault>().lifetime());
    parts.onTap = [alive, &look, theme] {
        Haptic::select();
        if (alive) look.setTheme(theme);
    };
    parts.key = QStringLiteral("tools-theme-") + theme.name;
    return new Tile(std::move(parts));
}

QWidget *section(const QString &key, std::vector<QWidget *> rows, const QString &header = {})
{
    Section::Options options;
    options.header = header;
    auto *made = new Section(std::move(rows), options);
    if (!key.isEmpty()) made->setObjectName(key);
    return made;
}

// A scrolling column with a bounce, its rows in the returned layout.
QVBoxLayout *scrollingList(QWidget *page, const QString &key, QVBoxLayout *into)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(key);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    QScroller::grabGesture(scroll->viewport(), QScroller::TouchGesture);
    auto *inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    auto *list = new QVBoxLayout;
    list->setSpacing(8);
    column->addLayout(list);
    column->addStretch(1);
    scroll->setWidget(inner);
    into->addWidget(scroll, 1);
    Q_UNUSED(page);
    return list;
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        if (QLayout *inner = item->layout()) clearLayout(inner);
        delete item;
    }
}

// The panel's search field (its default form), for a page outside a panel host's reach.
class SearchMaker final : public TerminalPanelHost {
public:
    void close() override { }
};

} // namespace

ThemePromptPreview::ThemePromptPreview(terminal::TerminalTheme theme, QString family, double fontSize, QSize size,
                                       double radius, QWidget *parent)
    : QWidget(parent), _theme(std::move(theme)), _family(std::move(family)), _fontSize(fontSize), _size(size),
      _radius(radius)
{
    setObjectName(QStringLiteral("theme-prompt-preview"));
    setFixedSize(size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ThemePromptPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    p.setPen(QPen(Ws::separator.resolve(this), 0.5));
    p.setBrush(_theme.background);
    p.drawRoundedRect(box, _radius, _radius);
    // One prompt line: user and folder in bold, the typed command in the theme's input colour.
    struct Part {
        QString text;
        QColor colour;
        bool bold;
    };
    const Part parts[] = {{QStringLiteral("me@web"), _theme.palette[2], true},
                          {QStringLiteral(":"), _theme.foreground, false},
                          {QStringLiteral("~/app"), _theme.palette[4], true},
                          {QStringLiteral("$ "), _theme.foreground, false},
                          {QStringLiteral("git log"), _theme.input.value_or(_theme.foreground), false}};
    QFont font(_family);
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(std::max(1, int(std::lround(_fontSize))));
    const double inset = 0.55 * _fontSize;
    p.setClipRect(QRectF(inset, 0, std::max(0.0, width() - 2 * inset), height()));
    double x = inset;
    for (const Part &part : parts) {
        font.setWeight(part.bold ? QFont::Bold : QFont::Normal);
        p.setFont(font);
        const QFontMetricsF metrics(font);
        const double baseline = (height() + metrics.ascent() - metrics.descent()) / 2;
        p.setPen(part.colour);
        p.drawText(QPointF(x, baseline), part.text);
        x += metrics.horizontalAdvance(part.text);
    }
}

QString vaultLookText(app::OpenVault &vault)
{
    QStringList parts{vault.language()};
    for (const auto &custom : vault.data().themes)
        parts << QStringList{custom->id,
                             custom->name,
                             custom->background,
                             custom->foreground,
                             custom->cursor,
                             custom->selection,
                             custom->palette.join(QLatin1Char(',')),
                             custom->input.value_or(QString())}
                     .join(QChar(0x1f));
    return parts.join(QChar(0x1e));
}

PanelAppearancePage::PanelAppearancePage(AppearanceServices services, QWidget *parent)
    : QWidget(parent), _services(services), _lifetime(&services.get<app::OpenVault>().lifetime())
{
    setObjectName(QStringLiteral("panel-appearance"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _list = scrollingList(this, QStringLiteral("tools-appearance-list"), column);
    const auto soon = [this] { rebuildSoon(); };
    connect(&_services.get<app::TerminalLook>().lookNotifier(), &app::Notifier::changed, this, soon);
    // A save or a sync pass makes the page again only when the themes or the language it shows
    // changed: a press on its stepper or font row would lose its release to a page made anew.
    connect(&_services.get<app::OpenVault>().data(), &vault::AppData::updated, this, [this] {
        if (vaultLookText(_services.get<app::OpenVault>()) != _vaultShown) rebuildSoon();
    });
    rebuild();
    // The built-in themes arrive after the first paint; the page shows its indicator until then.
    QPointer<PanelAppearancePage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        try {
            self->_themes = terminal::terminal_theme::loadTerminalThemes();
        } catch (const std::exception &) {
            // Without the built-in list the page keeps the user's themes.
            return;
        }
        self->rebuild();
    });
}

void PanelAppearancePage::rebuildSoon()
{
    if (_queued) return;
    _queued = true;
    QTimer::singleShot(0, this, [this] {
        _queued = false;
        rebuild();
    });
}

void PanelAppearancePage::stepSize(int delta)
{
    if (!_lifetime) return;
    app::TerminalLook &look = _services;
    terminal::TerminalFont font = look.font();
    font.size = double(std::lround(font.size) + delta);
    look.setFont(font);
}

void PanelAppearancePage::rebuild()
{
    if (!_lifetime) return;
    _vaultShown = vaultLookText(_services.get<app::OpenVault>());
    clearLayout(_list);
    const workspace::PanelTexts t = panelTexts(_services);
    app::TerminalLook &look = _services;
    app::OpenVault &vault = _services;

    auto *sample = new terminal::TerminalSample(look.theme(), look.font());
    sample->setObjectName(QStringLiteral("tools-sample"));
    auto *sampleRow = new QHBoxLayout;
    sampleRow->setContentsMargins(16, 0, 16, 0);
    sampleRow->addWidget(sample);
    _list->addLayout(sampleRow);

    QPointer<PanelAppearancePage> self(this);
    ValueRow::Options fontOptions;
    fontOptions.value = terminal::shownTerminalFontFamily(look.font().family);
    fontOptions.key = QStringLiteral("tools-font");
    fontOptions.onTap = [self] {
        if (!self) return;
        if (PhoneNavigator *navigator = PhoneNavigator::of(self)) navigator->push(new FontPicker(self->_services));
    };
    auto *fontRow = new ValueRow(t.t(QStringLiteral("font")), fontOptions);

    const int size = int(std::lround(look.font().size));
    auto *stepper = new QWidget;
    auto *steps = new QHBoxLayout(stepper);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(0);
    std::function<void()> down, up;
    if (size > kMinSize)
        down = [self] {
            if (self) self->stepSize(-1);
        };
    if (size < kMaxSize)
        up = [self] {
            if (self) self->stepSize(+1);
        };
    steps->addWidget(
        new StepButton(QStringLiteral("tools-size-down"), kit::AnyIcon::Source(workspace::icon::remove), down));
    auto *shown = new QLabel(QString::number(size));
    shown->setObjectName(QStringLiteral("tools-size"));
    QFont figures = Ws::body.font();
    // Qt 6.4 cannot ask a font for tabular figures; a fixed 30-wide box keeps the buttons still.
    shown->setFont(figures);
    shown->setAlignment(Qt::AlignCenter);
    shown->setFixedWidth(30);
    steps->addWidget(shown);
    steps->addWidget(new StepButton(QStringLiteral("tools-size-up"), kit::AnyIcon::Source(workspace::icon::add), up));
    ValueRow::Options sizeOptions;
    sizeOptions.chevron = false;
    sizeOptions.trailing = stepper;
    sizeOptions.key = QStringLiteral("tools-size-row");
    auto *sizeRow = new ValueRow(t.t(QStringLiteral("textSize")), sizeOptions);
    _list->addWidget(section(QStringLiteral("tools-look-section"), {fontRow, sizeRow}));

    if (_themes.empty()) _list->addWidget(new LoadingRing);

    std::vector<QWidget *> mine;
    for (const auto &custom : vault.data().themes)
        if (auto read = themes::toTerminal(*custom)) mine.push_back(themeTile(_services, read->theme));
    if (!mine.empty())
        _list->addWidget(section(QStringLiteral("tools-themes-mine"), mine, t.t(QStringLiteral("myThemes"))));

    if (!_themes.empty()) {
        const workspace::ThemeSplit split = workspace::splitThemes(_themes);
        std::vector<QWidget *> product;
        for (const auto &theme : split.product) product.push_back(themeTile(_services, theme));
        _list->addWidget(
            section(QStringLiteral("tools-themes-quorvane"), product, t.t(QStringLiteral("productThemes"))));

        QString value = QString::number(split.dark.size() + split.light.size());
        for (const auto *group : {&split.dark, &split.light})
            for (const auto &theme : *group)
                if (theme.name == look.theme().name) value = theme.name;
        ValueRow::Options others;
        others.value = value;
        others.key = QStringLiteral("tools-themes-others");
        others.onTap = [self] {
            if (!self) return;
            if (PhoneNavigator *navigator = PhoneNavigator::of(self))
                navigator->push(new OtherThemesPage(self->_services, self->_themes));
        };
        _list->addWidget(section({}, {new ValueRow(t.t(QStringLiteral("otherThemes")), others)}));
    }
    _list->addSpacing(32);
}

OtherThemesPage::OtherThemesPage(AppearanceServices services, std::vector<terminal::TerminalTheme> themes,
                                 QWidget *parent)
    : QWidget(parent), _services(services), _lifetime(&services.get<app::OpenVault>().lifetime()),
      _themes(std::move(themes))
{
    setObjectName(QStringLiteral("tools-other-themes-page"));
    const workspace::PanelTexts t = panelTexts(_services);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPointer<OtherThemesPage> self(this);
    SheetBar::Options bar;
    bar.cancelLabel = t.t(QStringLiteral("appearance"));
    bar.cancelKey = QStringLiteral("tools-other-back");
    bar.onCancel = [self] {
        if (!self) return;
        if (PhoneNavigator *navigator = PhoneNavigator::of(self)) navigator->pop();
    };
    column->addWidget(new SheetBar(t.t(QStringLiteral("otherThemes")), bar));
    SearchMaker maker;
    QWidget *search = maker.searchField(t.t(QStringLiteral("searchThemes")), QStringLiteral("tools-themes-search"),
                                        [self](const QString &text) {
                                            if (self) self->setQuery(text);
                                        });
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 8, 16, 0);
    searchRow->addWidget(search);
    column->addLayout(searchRow);
    _list = scrollingList(this, QStringLiteral("tools-other-themes"), column);
    connect(&_services.get<app::TerminalLook>().lookNotifier(), &app::Notifier::changed, this, [this] { rebuild(); });
    rebuild();
}

void OtherThemesPage::setQuery(const QString &query)
{
    _query = query;
    rebuild();
}

void OtherThemesPage::rebuild()
{
    if (!_lifetime) return;
    clearLayout(_list);
    const workspace::PanelTexts t = panelTexts(_services);
    const workspace::ThemeSplit split = workspace::splitThemes(_themes, _query);
    if (!split.dark.empty()) {
        std::vector<QWidget *> rows;
        for (const auto &theme : split.dark) rows.push_back(themeTile(_services, theme));
        _list->addWidget(section(QStringLiteral("tools-themes-dark"), rows, t.t(QStringLiteral("dark"))));
    }
    if (!split.light.empty()) {
        std::vector<QWidget *> rows;
        for (const auto &theme : split.light) rows.push_back(themeTile(_services, theme));
        _list->addWidget(section(QStringLiteral("tools-themes-light"), rows, t.t(QStringLiteral("light"))));
    }
    if (split.dark.empty() && split.light.empty()) {
        auto *none = new TextBlock(t.t(QStringLiteral("nothingMatches")), Ws::body.sized(15), Ws::secondary);
        none->setObjectName(QStringLiteral("tools-themes-none"));
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(none);
        row->addStretch(1);
        _list->addLayout(row);
    }
    _list->addSpacing(32);
}

} // namespace mobile::term
