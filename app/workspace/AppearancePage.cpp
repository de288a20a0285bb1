#include "app/workspace/AppearancePage.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/TerminalLook.h"
#include "app/themes/service/MyThemes.h"
#include "app/workspace/views/PanelTexts.h"
#include "app/workspace/views/PanelViews.h"
#include "data/vault/AppData.h"
#include "data/vault/CustomTheme.h"
#include "terminal/TerminalFont.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

#include <nlohmann/json.hpp>

namespace workspace {

using kit::T;

QStringList offeredFontFamilies() { return terminal::offeredTerminalFontFamilies(); }

ThemePromptSample::ThemePromptSample(terminal::TerminalTheme theme, QString family, QWidget *parent)
    : QWidget(parent), _theme(std::move(theme)), _family(std::move(family))
{
    setFixedSize(134, 18);
}

void ThemePromptSample::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_theme.background);
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    QFont font(_family);
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(9.5);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    double x = 6;
    const double baseline = (height() + metrics.ascent() - metrics.descent()) / 2;
    const std::pair<QString, QColor> parts[] = {{QStringLiteral("me@web"), _theme.palette[2]},
                                                {QStringLiteral(":"), _theme.foreground},
                                                {QStringLiteral("~"), _theme.palette[4]},
                                                {QStringLiteral("$ "), _theme.foreground},
                                                {QStringLiteral("ls"), _theme.input.value_or(_theme.foreground)}};
    for (const auto &[text, colour] : parts) {
        p.setPen(colour);
        p.drawText(QPointF(x, baseline), text);
        x += metrics.horizontalAdvance(text);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(_theme.cursor);
    p.drawRect(QRectF(x + 1, 4, 6, height() - 8));
}

AppearancePage::AppearancePage(app::TerminalLook &look, app::OpenVault &vault, QWidget *parent)
    : QWidget(parent), _look(look), _vault(vault)
{
    setObjectName(QStringLiteral("appearance-page"));
    try {
        _builtIn = terminal::terminal_theme::loadTerminalThemes();
    } catch (const std::exception &error) {
        // The page stays usable with the user's themes; the list is read again next time.
        qWarning() << "Built-in terminal themes not loaded:" << error.what();
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("side-appearance-list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget;
    auto *innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(0, 0, 4, 12);
    innerColumn->setSpacing(0);
    _list = new QVBoxLayout;
    _list->setSpacing(2);
    innerColumn->addLayout(_list);
    innerColumn->addStretch(1);
    scroll->setWidget(inner);
    inner->setAutoFillBackground(false);
    column->addWidget(scroll);
    connect(&_look.lookNotifier(), &app::Notifier::changed, this, &AppearancePage::controllerChanged);
    connect(&_vault.data(), &vault::AppData::updated, this, &AppearancePage::controllerChanged);
    rebuild();
}

void AppearancePage::controllerChanged()
{
    if (_look.font() == _shownFont && _look.theme().name == _shownTheme && _vault.language() == _shownLanguage &&
        _vault.data().themes.size() == size_t(_shownThemeCount))
        return;
    rebuild();
}

void AppearancePage::setOthersOpen(bool open)
{
    _othersOpen = open;
    rebuild();
}

QWidget *AppearancePage::themeRow(const terminal::TerminalTheme &theme)
{
    const bool current = theme.name == _look.theme().name;
    QPointer<AppearancePage> self(this);
    auto *row = new TintBox({[self, theme] {
                                 if (self) self->_look.setTheme(theme);
                             },
                             {},
                             {},
                             false},
                            6);
    row->setObjectName(QStringLiteral("side-theme-") + theme.name);
    row->setFixedHeight(30);
    row->setSelected(current);
    auto *content = new QWidget;
    auto *line = new QHBoxLayout(content);
    line->setContentsMargins(8, 0, 6, 0);
    line->setSpacing(8);
    auto *name = panelText(theme.name, 13, 400,
                           current ? kit::ColourRole([] { return T::text(); })
                                   : kit::ColourRole([] { return T::textMuted(); }));
    name->setObjectName(QStringLiteral("name"));
    line->addWidget(name, 1);
    line->addWidget(new ThemePromptSample(theme, _look.font().family));
    row->setContent(content);
    return row;
}

void AppearancePage::rebuild()
{
    _shownFont = _look.font();
    _shownTheme = _look.theme().name;
    _shownLanguage = _vault.language();
    _shownThemeCount = qsizetype(_vault.data().themes.size());
    clearLayout(_list);
    const PanelTexts texts(_vault.language());
    QPointer<AppearancePage> self(this);
    auto gap = [this](int size) { _list->addSpacing(size); };

    // Font family.
    _list->addWidget(panelHeading(texts.t(QStringLiteral("font"))));
    gap(4);
    const QStringList families = offeredFontFamilies();
    const QString family = terminal::shownTerminalFontFamily(_look.font().family);
    QList<kit::Choice::Option> options;
    for (const QString &f : families) options.push_back({f, f});
    auto *choice = new kit::Choice(QString(), family, options, [self](const QVariant &value) {
        if (!self) return;
        terminal::TerminalFont font = self->_look.font();
        font.family = value.toString();
        self->_look.setFont(font);
    });
    choice->setObjectName(QStringLiteral("side-font"));
    _list->addWidget(choice);
    gap(14);

    // Text size.
    auto *sizeRow = new QHBoxLayout;
    sizeRow->setSpacing(6);
    auto *sizeLabel = panelText(texts.t(QStringLiteral("textSize")), 13, 500, [] { return T::text(); });
    sizeRow->addWidget(sizeLabel, 1);
    auto sizeButton = [&](const QString &key, char32_t glyph, double delta) {
        auto *button = new kit::FlatButton(
            QString(),
            [self, delta] {
                if (self) self->_look.changeFontSize(delta);
            },
            kit::FlatButton::Options{kit::AnyIcon::Source(glyph), &T::line, {}, 28, std::nullopt, false});
        button->setObjectName(key);
        button->setToolTip(texts.t(QStringLiteral("textSize")));
        button->setFixedWidth(32);
        return button;
    };
    sizeRow->addWidget(sizeButton(QStringLiteral("side-size-down"), icon::remove, -1));
    auto *value = panelText(QString::number(std::lround(_look.font().size)), 13, 600, [] { return T::text(); });
    value->setObjectName(QStringLiteral("side-size"));
    value->setAlignment(Qt::AlignCenter);
    value->setFixedWidth(30);
    sizeRow->addWidget(value);
    sizeRow->addWidget(sizeButton(QStringLiteral("side-size-up"), icon::add, +1));
    _list->addLayout(sizeRow);
    gap(16);

    // The user's themes.
    std::vector<terminal::TerminalTheme> mine;
    for (const auto &custom : _vault.data().themes)
        if (auto read = themes::toTerminal(*custom)) mine.push_back(read->theme);
    if (!mine.empty()) {
        _list->addWidget(panelHeading(texts.t(QStringLiteral("myThemes")), QStringLiteral("side-themes-mine")));
        gap(4);
        for (const auto &theme : mine) _list->addWidget(themeRow(theme));
        gap(12);
    }

    const ThemeSplit split = splitThemes(_builtIn, _query);
    _list->addWidget(panelHeading(texts.t(QStringLiteral("productThemes")), QStringLiteral("side-themes-quorvane")));
    gap(4);
    for (const auto &theme : split.product) _list->addWidget(themeRow(theme));
    gap(6);

    // The other built-in themes, behind a header that opens them.
    auto *header = new TintBox({[self] {
                                    if (self) self->setOthersOpen(!self->_othersOpen);
                                },
                                {},
                                {},
                                true},
                               6);
    header->setObjectName(QStringLiteral("side-themes-others"));
    header->setFixedHeight(30);
    auto *headerContent = new QWidget;
    auto *headerLine = new QHBoxLayout(headerContent);
    headerLine->setContentsMargins(4, 0, 8, 0);
    headerLine->setSpacing(6);
    headerLine->addWidget(new kit::AnyIcon(_othersOpen ? icon::expandMore : icon::chevronRight, 16, &T::textMuted));
    headerLine->addWidget(panelText(texts.t(QStringLiteral("otherThemes")), 13, 500, [] { return T::text(); }), 1);
    const terminal::TerminalTheme &current = _look.theme();
    bool currentIsOther = false;
    for (const auto &theme : _builtIn)
        if (theme.name == current.name && !terminal::terminal_theme::isQuorvaneTheme(theme)) currentIsOther = true;
    if (!_othersOpen && currentIsOther) {
        auto *name = panelText(current.name, 12, 400, [] { return T::textMuted(); });
        name->setObjectName(QStringLiteral("side-themes-current"));
        name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        headerLine->addWidget(name);
    }
    header->setContent(headerContent);
    _list->addWidget(header);
    if (!_othersOpen) return;
    gap(6);
    kit::Field *search = panelSearch(
        texts.t(QStringLiteral("searchThemes")),
        [self](const QString &text) {
            if (!self || text == self->_query) return;
            self->_query = text;
            // Rebuilt after the field's own change is done: the field is part of what is rebuilt.
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (!self) return;
                    self->rebuild();
                    if (auto *field = self->findChild<kit::Field *>(QStringLiteral("side-themes-search"))) {
                        field->editor()->setFocus();
                        field->editor()->setCursorPosition(int(self->_query.size()));
                    }
                },
                Qt::QueuedConnection);
        },
        QStringLiteral("side-themes-search"));
    search->setText(_query);
    _list->addWidget(search);
    gap(6);
    if (!split.dark.empty()) {
        _list->addWidget(panelHeading(texts.t(QStringLiteral("dark")), QStringLiteral("side-themes-dark")));
        for (const auto &theme : split.dark) _list->addWidget(themeRow(theme));
        gap(8);
    }
    if (!split.light.empty()) {
        _list->addWidget(panelHeading(texts.t(QStringLiteral("light")), QStringLiteral("side-themes-light")));
        for (const auto &theme : split.light) _list->addWidget(themeRow(theme));
    }
    if (split.dark.empty() && split.light.empty()) {
        auto *none = panelText(texts.t(QStringLiteral("nothingMatches")), 13, 400, [] { return T::textMuted(); });
        none->setObjectName(QStringLiteral("side-themes-none"));
        none->setContentsMargins(4, 8, 4, 8);
        _list->addWidget(none);
    }
}

} // namespace workspace
