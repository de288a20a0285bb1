#include "app/themes/ThemePicker.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/kit/Toast.h"
#include "app/themes/ThemeEditor.h"
#include "app/themes/ThemeFiles.h"
#include "app/themes/ThemeTexts.h"
#include "app/themes/ThemeViews.h"
#include "app/themes/service/MyThemes.h"
#include "terminal/CustomTheme.h"
#include "terminal/ThemeLoadError.h"
#include "terminal/view/TerminalSample.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>

namespace themes {

using kit::T;
using terminal::TerminalTheme;

namespace {

QLabel *text(const QString &value, double size, kit::ColourRole colour, int weight = 400)
{
    auto *l = new QLabel(value);
    l->setFont(T::font(size, weight));
    kit::followTokens(l, {{QPalette::WindowText, std::move(colour)}});
    return l;
}

kit::FlatButton::Options withIcon(const kit::QvGlyph &glyph)
{
    kit::FlatButton::Options options;
    options.icon = kit::AnyIcon::Source{glyph};
    return options;
}

QLabel *header(const QString &value)
{
    auto *l = text(value.toUpper(), 11, &T::textMuted, 600);
    l->setContentsMargins(4, 14, 0, 4);
    return l;
}

} // namespace

ThemeRow::ThemeRow(const TerminalTheme &theme, bool current, bool mine, QWidget *parent)
    : QFrame(parent), _current(current)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(theme.name);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(12);
    row->addWidget(new ThemeChip(theme, {112, 48}, !mine));
    auto *name = text(theme.name, 13, &T::text, current ? 600 : 400);
    name->setMinimumWidth(40);
    name->setText(QFontMetrics(name->font()).elidedText(theme.name, Qt::ElideRight, 260));
    row->addWidget(name, 1);
    if (current) {
        auto *check = text(QStringLiteral("✓"), 15, &T::amber, 700);
        check->setObjectName(QStringLiteral("theme-current"));
        row->addWidget(check);
    }
}

void ThemeRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (rect().contains(event->position().toPoint()) && event->button() == Qt::LeftButton) Q_EMIT chosen();
}

void ThemeRow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        Q_EMIT chosen();
        return;
    case Qt::Key_Menu:
        Q_EMIT actions();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void ThemeRow::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    Q_EMIT actions();
}

void ThemeRow::enterEvent(QEnterEvent *)
{
    _hover = true;
    update();
}

void ThemeRow::leaveEvent(QEvent *)
{
    _hover = false;
    update();
}

void ThemeRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (_current) p.setBrush(T::amberWash());
    else if (_hover) p.setBrush(T::hover());
    else p.setBrush(Qt::NoBrush);
    p.setPen(hasFocus() ? QPen(T::amberRing(), 2) : Qt::NoPen);
    p.drawRoundedRect(box, 8, 8);
}

ThemePicker::ThemePicker(MyThemes &themes, QWidget *parent) : QWidget(parent), _themes(themes)
{
    setObjectName(QStringLiteral("theme-picker"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    _content = new QWidget;
    scroll->setWidget(_content);
    _list = new QVBoxLayout(_content);
    _list->setContentsMargins(24, 18, 24, 24);
    _list->setSpacing(2);
    connect(&_themes, &MyThemes::changed, this, &ThemePicker::rebuild);
    rebuild();
    // The included themes are read after the page first shows, as they would be from disk.
    QTimer::singleShot(0, this, [self = QPointer(this)] {
        if (!self) return;
        try {
            self->setIncluded(terminal::terminal_theme::loadTerminalThemes());
        } catch (const terminal::ThemeLoadError &error) {
            qWarning("Included themes not read: %s", error.what());
        }
    });
}

void ThemePicker::setIncluded(std::vector<TerminalTheme> included)
{
    _included = std::move(included);
    _loaded = true;
    rebuild();
}

void ThemePicker::rebuild()
{
    QWidget *focused = _content->focusWidget();
    const QString focusName = focused ? focused->accessibleName() + focused->objectName() : QString();
    while (QLayoutItem *item = _list->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    const MT mt = MT::of(this);
    const QString current = _themes.current().name;

    auto *title = text(mt.t(QStringLiteral("title")), 20, &T::text, 700);
    title->setContentsMargins(4, 0, 0, 8);
    _list->addWidget(title);
    auto *sample = new terminal::TerminalSample(_themes.current(), terminal::TerminalFont{});
    sample->setObjectName(QStringLiteral("theme-sample"));
    _list->addWidget(sample);
    auto *note = text(mt.t(QStringLiteral("sampleNote")), 12, &T::textMuted);
    note->setObjectName(QStringLiteral("theme-sample-note"));
    note->setWordWrap(true);
    note->setContentsMargins(4, 6, 4, 0);
    _list->addWidget(note);

    _list->addWidget(header(mt.t(QStringLiteral("myThemes"))));
    std::vector<QWidget *> made;
    for (const MyTheme &custom : _themes.mine()) {
        auto *line = new QWidget;
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        auto *row = new ThemeRow(custom.theme, custom.theme.name == current, true);
        row->setObjectName(QStringLiteral("my-theme-") + custom.theme.name);
        connect(row, &ThemeRow::chosen, this, [this, theme = custom.theme] { _themes.setTheme(theme); });
        connect(row, &ThemeRow::actions, this, [this, custom, row] { openActions(custom, row); });
        h->addWidget(row, 1);
        auto *edit = new kit::FlatButton(mt.t(QStringLiteral("edit")), nullptr, kit::FlatButton::tinted(&T::amber));
        edit->setObjectName(QStringLiteral("my-theme-edit-") + custom.theme.name);
        edit->setOnPressed([this, custom, edit] { openActions(custom, edit); });
        h->addWidget(edit);
        _list->addWidget(line);
        made.push_back(row);
    }
    auto *newTheme = new kit::FlatButton(
        mt.t(QStringLiteral("newTheme")), [this] { openThemeEditor(this, _themes); }, withIcon(kit::QvGlyph::add));
    newTheme->setObjectName(QStringLiteral("my-theme-new"));
    auto *importTheme = new kit::FlatButton(mt.t(QStringLiteral("importTheme")), nullptr,
                                            withIcon(kit::QvGlyph::importitem));
    importTheme->setObjectName(QStringLiteral("my-theme-import"));
    importTheme->setOnPressed([this, importTheme] { openImport(importTheme); });
    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(4, 6, 0, 0);
    actions->addWidget(newTheme);
    actions->addWidget(importTheme);
    actions->addStretch();
    _list->addLayout(actions);
    auto *footer = text(mt.t(QStringLiteral("myThemesFooter")), 12, &T::textMuted);
    footer->setWordWrap(true);
    footer->setContentsMargins(4, 6, 4, 0);
    _list->addWidget(footer);

    if (!_loaded) {
        auto *spinner = new QProgressBar;
        spinner->setObjectName(QStringLiteral("theme-spinner"));
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setMaximumHeight(4);
        _list->addSpacing(16);
        _list->addWidget(spinner);
    } else {
        _list->addWidget(header(mt.t(QStringLiteral("appThemes"))));
        for (const TerminalTheme &theme : _included) {
            auto *row = new ThemeRow(theme, theme.name == current, false);
            row->setObjectName(QStringLiteral("theme-") + theme.name);
            connect(row, &ThemeRow::chosen, this, [this, theme] { _themes.setTheme(theme); });
            _list->addWidget(row);
            made.push_back(row);
        }
    }
    _list->addStretch();
    _list->activate();
    if (!focusName.isEmpty())
        for (QWidget *w : _content->findChildren<QWidget *>())
            if (w->accessibleName() + w->objectName() == focusName && !made.empty()) {
                w->setFocus();
                break;
            }
}

void ThemePicker::openActions(const MyTheme &custom, QWidget *anchor)
{
    const MT mt = MT::of(this);
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setTitle(custom.theme.name);
    const std::pair<Act, QString> entries[] = {
        {Act::edit, QStringLiteral("edit")},     {Act::duplicate, QStringLiteral("duplicate")},
        {Act::rename, QStringLiteral("rename")}, {Act::exportFile, QStringLiteral("saveFile")},
        {Act::copy, QStringLiteral("copy")},     {Act::remove, QStringLiteral("delete")},
    };
    for (const auto &[which, key] : entries) {
        QAction *action = menu->addAction(mt.t(key));
        action->setObjectName(QStringLiteral("theme-act-") + key);
        connect(action, &QAction::triggered, this, [this, custom, which] { act(custom, which); });
    }
    menu->popup(anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height())));
}

void ThemePicker::openImport(QWidget *anchor)
{
    const MT mt = MT::of(this);
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(mt.t(QStringLiteral("fromFile")), this, [this] { importThemeFlow(this, _themes, From::file); })
        ->setObjectName(QStringLiteral("theme-import-file"));
    menu->addAction(mt.t(QStringLiteral("fromClipboard")), this,
                    [this] { importThemeFlow(this, _themes, From::clipboard); })
        ->setObjectName(QStringLiteral("theme-import-clipboard"));
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

QCoro::Task<void> ThemePicker::act(MyTheme custom, Act which)
{
    QPointer<ThemePicker> self(this);
    const MT mt = MT::of(this);
    switch (which) {
    case Act::edit:
        co_await openThemeEditor(this, _themes, custom);
        break;
    case Act::duplicate:
        _themes.duplicate(custom.theme,
                          mt.t(QString::fromLatin1("copyName"), {{QString::fromLatin1("name"), custom.theme.name}}));
        break;
    case Act::rename: {
        QString initial = custom.theme.name;
        // The dialog comes back with the problem until the name can be used or it is cancelled.
        while (true) {
            const auto renameTitle = mt.t(QString::fromLatin1("renameTitle"));
            auto name = co_await kit::dialogs::askName(this, renameTitle, initial);
            if (!name || !self) co_return;
            const NameProblem problem = _themes.nameProblem(*name, custom.id);
            if (problem == NameProblem::none) {
                _themes.rename(custom.id, name->trimmed());
                break;
            }
            const auto renameTitle2 = mt.t(QString::fromLatin1("renameTitle"));
            const QString problemText = mt.t(problemKey(problem));
            co_await kit::dialogs::tell(this, renameTitle2, problemText);
            if (!self) co_return;
            initial = *name;
        }
        break;
    }
    case Act::exportFile:
        co_await exportThemeFlow(this, custom.theme);
        break;
    case Act::copy:
        QApplication::clipboard()->setText(terminal::custom_theme::exportTheme(custom.theme));
        kit::showToast(this, mt.t(QString::fromLatin1("copied")));
        break;
    case Act::remove:
        if (co_await confirmDelete(this, custom.theme.name) && self) _themes.remove(custom.id);
        break;
    }
}

} // namespace themes
