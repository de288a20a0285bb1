#include "app/themes/ThemeEditor.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/themes/ThemeFiles.h"
#include "app/themes/ThemeTexts.h"
#include "app/themes/ThemeViews.h"
#include "app/themes/service/MyThemes.h"
#include "data/vault/CustomTheme.h"
#include "terminal/CustomTheme.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

namespace themes {

using kit::T;
using terminal::TerminalTheme;
namespace ct = terminal::custom_theme;

namespace {

QLabel *label(const QString &text, double size, kit::ColourRole colour, int weight = 400)
{
    auto *l = new QLabel(text);
    l->setFont(T::font(size, weight));
    kit::followTokens(l, {{QPalette::WindowText, std::move(colour)}});
    return l;
}

QLabel *sectionHeader(const QString &text)
{
    auto *l = label(text.toUpper(), 11, &T::textMuted, 600);
    l->setContentsMargins(2, 10, 0, 2);
    return l;
}

// A rounded panel that holds rows, like the sections of the settings pages.
QFrame *panel(QLayout *inner)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("theme-panel"));
    kit::followStyleSheet(frame, [] {
        return QStringLiteral("#theme-panel { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(T::sheet().name(), T::line().name());
    });
    frame->setLayout(inner);
    inner->setContentsMargins(12, 8, 12, 8);
    return frame;
}

QLineEdit *lineField(const QString &key)
{
    auto *field = new QLineEdit;
    field->setObjectName(key);
    field->setFont(T::font(13));
    kit::followStyleSheet(field, [] {
        return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                              " padding: 4px 8px; } QLineEdit:focus { border-color: %4; }")
            .arg(T::field().name(), T::text().name(), T::lineStrong().name(), T::amberRing().name());
    });
    return field;
}

ct::ThemeEdit edit(const std::function<void(ct::ThemeEdit &)> &fill)
{
    ct::ThemeEdit e;
    fill(e);
    return e;
}

QColor opaque(QColor colour)
{
    colour.setAlphaF(1);
    return colour;
}

} // namespace

Swatch::Swatch(QSize size, double radius, QWidget *parent) : QAbstractButton(parent), _size(size), _radius(radius)
{
    setFixedSize(size);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void Swatch::setColour(const QColor &colour)
{
    _colour = colour;
    update();
}

void Swatch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), _radius, _radius);
    if (_colour.alphaF() < 0.999) {
        // A checkerboard under translucent colours, so their opacity shows.
        p.save();
        p.setClipPath(path);
        for (int y = 0; y < height(); y += 4)
            for (int x = 0; x < width(); x += 4)
                p.fillRect(x, y, 4, 4, ((x + y) / 4) % 2 ? QColor(0xcc, 0xcc, 0xcc) : QColor(0xff, 0xff, 0xff));
        p.restore();
    }
    p.fillPath(path, _colour);
    p.setPen(QPen(hasFocus() ? T::amberRing() : T::lineStrong(), hasFocus() ? 2 : 1));
    p.drawPath(path);
}

std::vector<ColourSlot> colourSlots(const MT &mt)
{
    std::vector<ColourSlot> list = {
        {QStringLiteral("background"), mt.t(QStringLiteral("background")),
         [](const TerminalTheme &t) { return t.background; },
         [](const TerminalTheme &t, std::optional<QColor> c) {
             return ct::copyTheme(t, edit([&](ct::ThemeEdit &e) { e.background = c; }));
         }},
        {QStringLiteral("text"), mt.t(QStringLiteral("text")), [](const TerminalTheme &t) { return t.foreground; },
         [](const TerminalTheme &t, std::optional<QColor> c) {
             return ct::copyTheme(t, edit([&](ct::ThemeEdit &e) { e.foreground = c; }));
         }},
        {QStringLiteral("cursor"), mt.t(QStringLiteral("cursor")), [](const TerminalTheme &t) { return t.cursor; },
         [](const TerminalTheme &t, std::optional<QColor> c) {
             return ct::copyTheme(t, edit([&](ct::ThemeEdit &e) { e.cursor = c; }));
         }},
        {QStringLiteral("selection"), mt.t(QStringLiteral("selection")),
         [](const TerminalTheme &t) { return t.selection; },
         [](const TerminalTheme &t, std::optional<QColor> c) {
             return ct::copyTheme(t, edit([&](ct::ThemeEdit &e) { e.selection = c; }));
         },
         true},
        {QStringLiteral("input"), mt.t(QStringLiteral("input")),
         [](const TerminalTheme &t) { return t.input.value_or(t.foreground); },
         [](const TerminalTheme &t, std::optional<QColor> c) {
             return ct::copyTheme(t, edit([&](ct::ThemeEdit &e) {
                                      e.input = c;
                                      e.clearInput = !c.has_value();
                                  }));
         },
         false, true},
    };
    for (int i = 0; i < 16; ++i)
        list.push_back({QStringLiteral("palette-%1").arg(i), mt.colour(i),
                        [i](const TerminalTheme &t) { return t.palette[size_t(i)]; },
                        [i](const TerminalTheme &t, std::optional<QColor> c) {
                            auto palette = t.palette;
                            palette[size_t(i)] = c.value_or(palette[size_t(i)]);
                            return ct::copyTheme(t, edit([&](ct::ThemeEdit &e) { e.palette = palette; }));
                        }});
    return list;
}

// --- the colour page ---

ColourPage::ColourPage(ColourSlot slot, std::function<const TerminalTheme &()> working,
                       std::function<void(TerminalTheme)> change, QWidget *parent)
    : QWidget(parent), _slot(std::move(slot)), _working(std::move(working)), _change(std::move(change))
{
    setObjectName(QStringLiteral("colour-page-") + _slot.key);
    const MT mt = MT::of(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);

    auto *bar = new QHBoxLayout;
    auto *backButton = new kit::FlatButton(mt.t(QStringLiteral("editTheme")), [this] { Q_EMIT back(); });
    backButton->setObjectName(QStringLiteral("colour-back"));
    bar->addWidget(backButton);
    bar->addStretch();
    bar->addWidget(label(_slot.title, 15, &T::text, 600));
    bar->addStretch();
    bar->addSpacing(backButton->sizeHint().width());
    layout->addLayout(bar);

    _preview = new ThemePreview(_working());
    layout->addWidget(_preview);
    _hint = new ContrastHint(_working());
    layout->addWidget(_hint);

    auto *hexRow = new QHBoxLayout;
    _swatch = new Swatch({34, 34}, 6);
    _swatch->setFocusPolicy(Qt::NoFocus);
    hexRow->addWidget(_swatch);
    hexRow->addSpacing(8);
    hexRow->addWidget(label(mt.t(QStringLiteral("hex")), 13, &T::text));
    _hex = lineField(QStringLiteral("colour-hex"));
    _hex->setFont(T::monoFont(15));
    _hex->setAlignment(Qt::AlignRight);
    _hex->setMaxLength(9);
    _hex->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("#?[0-9a-fA-F]*")), _hex));
    hexRow->addWidget(_hex, 1);
    connect(_hex, &QLineEdit::textEdited, this, &ColourPage::typed);
    connect(_hex, &QLineEdit::returnPressed, this, [this] { typed(_hex->text()); });
    auto *hexBox = new QVBoxLayout;
    hexBox->addLayout(hexRow);
    layout->addWidget(panel(hexBox));
    _footer = label({}, 12, &T::textMuted);
    _footer->setWordWrap(true);
    layout->addWidget(_footer);

    auto *sliders = new QVBoxLayout;
    sliders->setSpacing(4);
    const QStringList names = _slot.alpha ? QStringList{"hue", "saturation", "brightness", "opacity"}
                                          : QStringList{"hue", "saturation", "brightness"};
    for (int i = 0; i < names.size(); ++i) {
        auto *head = new QHBoxLayout;
        head->addWidget(label(mt.t(names[i]), 13, &T::text));
        head->addStretch();
        auto *value = label({}, 13, &T::textMuted);
        head->addWidget(value);
        sliders->addLayout(head);
        auto *slider = new QSlider(Qt::Horizontal);
        slider->setObjectName(QStringLiteral("colour-") + names[i]);
        slider->setRange(0, i == 0 ? 360 : 1000);
        slider->setPageStep(i == 0 ? 15 : 50);
        sliders->addWidget(slider);
        _sliders.emplace_back(slider, value);
        connect(slider, &QSlider::valueChanged, this, [this, i](int v) {
            if (_sliders[size_t(i)].first->signalsBlocked()) return;
            (i == 0 ? _h : i == 1 ? _s : i == 2 ? _v : _a) = i == 0 ? v : v / 1000.0;
            apply(QColor::fromHsvF(_h / 360.0 >= 1 ? 0 : _h / 360.0, _s, _v, _a), false);
        });
    }
    layout->addWidget(panel(sliders));

    if (_slot.canFollowText) {
        _follow = new kit::FlatButton(mt.t(QStringLiteral("useText")), [this] { followText(); });
        _follow->setObjectName(QStringLiteral("colour-follow-text"));
        layout->addWidget(_follow, 0, Qt::AlignLeft);
    }
    layout->addStretch();
    takeColour(_slot.read(_working()));
    _hex->setText(ct::colourHex(_slot.alpha ? _slot.read(_working()) : opaque(_slot.read(_working()))));
    refresh();
}

QSlider *ColourPage::slider(const QString &name) const
{
    for (const auto &[slider, value] : _sliders)
        if (slider->objectName() == QStringLiteral("colour-") + name) return slider;
    return nullptr;
}

void ColourPage::takeColour(const QColor &colour)
{
    float h, s, v, a;
    colour.getHsvF(&h, &s, &v, &a);
    if (h >= 0) // achromatic colours keep the hue they had
        _h = h * 360;
    _s = s;
    _v = v;
    _a = _slot.alpha ? a : 1;
    showSliders();
}

void ColourPage::showSliders()
{
    const double values[] = {_h, _s * 1000, _v * 1000, _a * 1000};
    for (size_t i = 0; i < _sliders.size(); ++i) {
        auto [slider, label] = _sliders[i];
        const QSignalBlocker block(slider);
        slider->setValue(int(std::lround(values[i])));
        label->setText(i == 0 ? QStringLiteral("%1°").arg(std::lround(_h))
                              : QStringLiteral("%1%").arg(std::lround(values[i] / 10)));
    }
}

void ColourPage::apply(QColor colour, bool fromField)
{
    if (!_slot.alpha) colour.setAlphaF(1);
    _change(_slot.write(_working(), colour));
    if (!fromField) _hex->setText(ct::colourHex(colour));
    _wrong = false;
    showSliders();
    refresh();
}

void ColourPage::typed(const QString &text)
{
    const auto colour = ct::parseColour(text);
    if (!colour) {
        _wrong = true;
        refresh();
        return;
    }
    QColor taken = *colour;
    if (!_slot.alpha) taken.setAlphaF(1);
    takeColour(taken);
    apply(taken, true);
}

void ColourPage::followText()
{
    _change(_slot.write(_working(), std::nullopt));
    takeColour(_slot.read(_working()));
    _hex->setText(ct::colourHex(_slot.read(_working())));
    _wrong = false;
    refresh();
}

void ColourPage::refresh()
{
    const MT mt = MT::of(this);
    const TerminalTheme &theme = _working();
    _preview->setTheme(theme);
    _hint->setTheme(theme);
    _swatch->setColour(_slot.read(theme));
    const bool follows = _slot.canFollowText && !theme.input;
    if (_follow) _follow->setEnabled(!follows);
    QString footer;
    kit::ColourRole colour = &T::textMuted;
    if (_wrong) {
        footer = mt.t(QStringLiteral("hexWrong"));
        colour = &T::danger;
    } else if (follows) footer = mt.t(QStringLiteral("sameAsText"));
    _footer->setText(footer);
    _footer->setVisible(!footer.isEmpty());
    kit::followTokens(_footer, {{QPalette::WindowText, std::move(colour)}});
}

// --- the editor ---

ThemeEditor::ThemeEditor(MyThemes &themes, std::optional<MyTheme> editing, QWidget *parent)
    : QWidget(parent), _themes(themes), _editing(std::move(editing)),
      _draft(_editing ? _editing->theme : themes.current()), _from(_draft.name), _stack(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("theme-editor"));
    const MT mt = MT::of(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_stack);
    setMinimumWidth(460);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("theme-editor-content"));
    scroll->setWidget(content);
    _stack->addWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(8);

    auto *bar = new QHBoxLayout;
    auto *cancel = new kit::FlatButton(mt.t(QStringLiteral("cancel")), [this] { close(); });
    cancel->setObjectName(QStringLiteral("theme-cancel"));
    _save = new kit::PrimaryButton(mt.t(QStringLiteral("save")), [this] { save(); });
    _save->setObjectName(QStringLiteral("theme-save"));
    bar->addWidget(cancel);
    bar->addStretch();
    bar->addWidget(label(mt.t(_editing ? QStringLiteral("editTheme") : QStringLiteral("newTheme")), 15, &T::text, 600));
    bar->addStretch();
    bar->addWidget(_save);
    layout->addLayout(bar);
    layout->addSpacing(4);

    _preview = new ThemePreview(_draft);
    layout->addWidget(_preview);
    _hint = new ContrastHint(_draft);
    layout->addWidget(_hint);

    auto *nameBox = new QGridLayout;
    nameBox->setHorizontalSpacing(12);
    nameBox->addWidget(label(mt.t(QStringLiteral("name")), 13, &T::text), 0, 0);
    _name = lineField(QStringLiteral("theme-name"));
    _name->setText(_editing ? _editing->theme.name : suggested(_from));
    nameBox->addWidget(_name, 0, 1);
    connect(_name, &QLineEdit::textChanged, this, &ThemeEditor::refresh);
    if (!_editing) {
        nameBox->addWidget(label(mt.t(QStringLiteral("startFrom")), 13, &T::text), 1, 0);
        _start = new QComboBox;
        _start->setObjectName(QStringLiteral("theme-start-from"));
        for (const TerminalTheme &theme : themes.themes()) {
            QPixmap chip(28, 20);
            chip.fill(Qt::transparent);
            ThemeSwatch swatch(theme);
            swatch.render(&chip, {}, {}, QWidget::DrawChildren);
            _start->addItem(QIcon(chip), theme.name);
        }
        _start->setIconSize({28, 20});
        _start->setCurrentText(_from);
        nameBox->addWidget(_start, 1, 1);
        connect(_start, &QComboBox::textActivated, this, &ThemeEditor::startFrom);
    }
    layout->addWidget(panel(nameBox));
    _problem = label({}, 12, &T::danger);
    layout->addWidget(_problem);

    layout->addWidget(sectionHeader(mt.t(QStringLiteral("basics"))));
    auto *basics = new QVBoxLayout;
    basics->setSpacing(2);
    const auto all = colourSlots(mt);
    for (size_t i = 0; i < 5; ++i) {
        auto *row = new QHBoxLayout;
        row->addWidget(label(all[i].title, 13, &T::text));
        row->addStretch();
        auto *value = label({}, 13, &T::textMuted);
        row->addWidget(value);
        auto *swatch = new Swatch({24, 24}, 5);
        swatch->setObjectName(QStringLiteral("theme-colour-") + all[i].key);
        swatch->setAccessibleName(all[i].title);
        connect(swatch, &QAbstractButton::clicked, this, [this, key = all[i].key] { openColour(key); });
        row->addWidget(swatch);
        basics->addLayout(row);
        _rows.push_back({all[i], {value, swatch}});
    }
    layout->addWidget(panel(basics));

    layout->addWidget(sectionHeader(mt.t(QStringLiteral("colours"))));
    auto *palette = new QGridLayout;
    palette->setHorizontalSpacing(6);
    palette->setVerticalSpacing(6);
    palette->setColumnMinimumWidth(0, 72);
    for (int half = 0; half < 2; ++half) {
        palette->addWidget(label(mt.t(half ? QStringLiteral("brightRow") : QStringLiteral("normal")), 13, &T::text),
                           half, 0);
        for (int i = 0; i < 8; ++i) {
            const ColourSlot &slot = all[size_t(5 + half * 8 + i)];
            auto *swatch = new Swatch({30, 30}, 5);
            swatch->setObjectName(QStringLiteral("theme-palette-%1").arg(half * 8 + i));
            swatch->setAccessibleName(slot.title);
            connect(swatch, &QAbstractButton::clicked, this, [this, key = slot.key] { openColour(key); });
            palette->addWidget(swatch, half, i + 1);
            _rows.push_back({slot, {nullptr, swatch}});
        }
    }
    layout->addWidget(panel(palette));

    if (_editing) {
        auto *actions = new QHBoxLayout;
        auto *dup = new kit::FlatButton(mt.t(QStringLiteral("duplicate")), [this] { duplicate(); });
        dup->setObjectName(QStringLiteral("theme-editor-duplicate"));
        auto *exportButton = new kit::FlatButton(mt.t(QStringLiteral("saveFile")), [this] {
            TerminalTheme theme = _draft;
            theme.name = name();
            exportThemeFlow(this, theme);
        });
        exportButton->setObjectName(QStringLiteral("theme-editor-export"));
        auto *del = new kit::FlatButton(
            mt.t(QStringLiteral("delete")), [this] { remove(); }, kit::FlatButton::tinted(&T::danger));
        del->setObjectName(QStringLiteral("theme-editor-delete"));
        actions->addStretch();
        actions->addWidget(dup);
        actions->addWidget(exportButton);
        actions->addWidget(del);
        actions->addStretch();
        layout->addSpacing(6);
        layout->addLayout(actions);
    }
    layout->addStretch();
    refresh();
}

QString ThemeEditor::name() const { return _name->text().trimmed(); }

QString ThemeEditor::suggested(const QString &from) const
{
    QStringList taken;
    for (const TerminalTheme &theme : _themes.themes()) taken << theme.name;
    return vault::CustomTheme::uniqueThemeName(
        MT::of(this).t(QStringLiteral("copyName"), {{QStringLiteral("name"), from}}), taken);
}

bool ThemeEditor::canSave() const
{
    return _themes.nameProblem(_name->text(), _editing ? std::optional(_editing->id) : std::nullopt) ==
        NameProblem::none;
}

void ThemeEditor::setDraft(TerminalTheme theme)
{
    _draft = std::move(theme);
    refresh();
    if (_page) _page->refresh();
    Q_EMIT draftChanged();
}

void ThemeEditor::startFrom(const QString &name)
{
    for (const TerminalTheme &theme : _themes.themes()) {
        if (theme.name != name) continue;
        const bool following = _name->text() == suggested(_from);
        _from = name;
        if (following) _name->setText(suggested(name));
        if (_start) _start->setCurrentText(name);
        setDraft(ct::copyTheme(theme, {}));
        return;
    }
}

void ThemeEditor::openColour(const QString &key)
{
    for (const auto &[slot, row] : _rows) {
        if (slot.key != key) continue;
        if (_page) _page->deleteLater();
        _page = new ColourPage(
            slot, [this]() -> const TerminalTheme & { return _draft; },
            [this](TerminalTheme theme) {
                _draft = std::move(theme);
                refresh();
                Q_EMIT draftChanged();
            });
        _stack->addWidget(_page);
        _stack->setCurrentWidget(_page);
        _page->hexField()->setFocus();
        connect(_page, &ColourPage::back, this, [this, key] {
            _stack->setCurrentIndex(0);
            for (const auto &[s, r] : _rows)
                if (s.key == key) r.second->setFocus();
        });
        return;
    }
}

void ThemeEditor::refresh()
{
    const MT mt = MT::of(this);
    _preview->setTheme(_draft);
    _hint->setTheme(_draft);
    for (const auto &[slot, row] : _rows) {
        row.second->setColour(slot.read(_draft));
        if (!row.first) continue;
        if (slot.canFollowText && !_draft.input) {
            row.first->setFont(T::font(13));
            row.first->setText(mt.t(QStringLiteral("sameAsText")));
        } else {
            row.first->setFont(T::monoFont(13));
            row.first->setText(ct::colourHex(slot.read(_draft)));
        }
    }
    const NameProblem problem = _themes.nameProblem(_name->text(),
                                                    _editing ? std::optional(_editing->id) : std::nullopt);
    _save->setEnabled(problem == NameProblem::none);
    _problem->setText(problem == NameProblem::none ? QString() : mt.t(problemKey(problem)));
    _problem->setVisible(problem != NameProblem::none);
}

void ThemeEditor::save()
{
    if (!canSave()) return;
    TerminalTheme theme = _draft;
    theme.name = name();
    if (_editing) _themes.update(_editing->id, theme);
    else _themes.setTheme(_themes.add(theme).theme);
    close();
}

void ThemeEditor::duplicate()
{
    TerminalTheme theme = _draft;
    theme.name = name();
    _themes.duplicate(theme, MT::of(this).t(QStringLiteral("copyName"), {{QStringLiteral("name"), name()}}));
    close();
}

QCoro::Task<void> ThemeEditor::remove()
{
    if (!_editing) co_return;
    QPointer<ThemeEditor> self(this);
    const QString id = _editing->id;
    if (!co_await confirmDelete(this, _editing->theme.name) || !self) co_return;
    _themes.remove(id);
    close();
}

void ThemeEditor::close()
{
    if (onClose) onClose();
}

QCoro::Task<void> openThemeEditor(QWidget *context, MyThemes &themes, std::optional<MyTheme> editing)
{
    auto *editor = new ThemeEditor(themes, std::move(editing));
    editor->resize(520, 640);
    QPointer<ThemeEditor> guard(editor);
    editor->onClose = [guard] {
        for (QWidget *w = guard; w; w = w->parentWidget())
            if (auto *layer = qobject_cast<kit::ModalLayer *>(w))
                for (const auto &route : kit::ModalHost::of(layer)->routes())
                    if (route && route->layer() == layer) return route->close(true);
    };
    const kit::ModalOptions options;
    co_await kit::openDialog(context, editor, options);
}

} // namespace themes
