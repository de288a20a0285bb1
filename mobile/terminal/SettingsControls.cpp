#include "mobile/terminal/SettingsControls.h"

#include "app/sessions/OpenVault.h"
#include "app/sessions/TerminalLook.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/Ws.h"
#include "mobile/terminal/TermSettingsTexts.h"
#include "terminal/TerminalFont.h"
#include "terminal/view/TerminalSample.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

namespace mobile {

namespace {

const QString kQuorvanePrefix = QStringLiteral("Quorvane ");

// A minus or plus of the stepper: the glyph in the label colour, the pressed shade while held.
class StepButton final : public PhonePress {
public:
    StepButton(const QString &key, const QString &label, bool plus, std::function<void()> action)
        : PhonePress(key), _plus(plus)
    {
        setMinimumSize(44, 32);
        setAccessibleName(label);
        setToolTip(label);
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
            Haptic::select();
            if (action) action();
        });
    }

protected:
    void paintContent(QPainter &p) override
    {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Ws::label.resolve(this), 1.6, Qt::SolidLine, Qt::RoundCap));
        const QPointF centre = QRectF(rect()).center();
        p.drawLine(centre - QPointF(6, 0), centre + QPointF(6, 0));
        if (_plus) p.drawLine(centre - QPointF(0, 6), centre + QPointF(0, 6));
    }

private:
    bool _plus;
};

class CheckMark final : public QWidget {
public:
    CheckMark()
    {
        setObjectName(QStringLiteral("font-check"));
        setFixedSize(22, 22);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        phoneicon::paint(p, phoneicon::check, rect(), 22, Ws::accent.resolve(this));
    }
};

} // namespace

SizeStepper::SizeStepper(const QString &language, std::function<void()> onSmaller, std::function<void()> onLarger,
                         QWidget *parent)
    : QWidget(parent)
{
    const TermSettingsTexts t(language);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->addWidget(
        new StepButton(QStringLiteral("size-minus"), t.t(QStringLiteral("smaller")), false, std::move(onSmaller)));
    row->addWidget(
        new StepButton(QStringLiteral("size-plus"), t.t(QStringLiteral("larger")), true, std::move(onLarger)));
}

void SizeStepper::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Ws::fill.resolve(this));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    p.setPen(QPen(Ws::separator.resolve(this), 1));
    const double middle = width() / 2.0;
    p.drawLine(QPointF(middle, 7), QPointF(middle, height() - 7));
}

QString ThemeChip::shownName(const QString &name)
{
    return name.startsWith(kQuorvanePrefix) ? name.mid(kQuorvanePrefix.size()) : name;
}

ThemeChip::ThemeChip(terminal::TerminalTheme theme, bool selected, std::function<void()> onTap, QWidget *parent)
    : PhonePress(QStringLiteral("theme-strip-") + theme.name, parent), _theme(std::move(theme)), _selected(selected)
{
    setFixedSize(64, 68);
    setHighlight(false);
    setAccessibleName(_theme.name);
    setCheckable(true);
    setChecked(selected);
    connect(this, &QAbstractButton::clicked, this, [this, onTap = std::move(onTap)] {
        setChecked(_selected); // the look changes the selection, not the click
        Haptic::select();
        if (onTap) onTap();
    });
}

void ThemeChip::paintContent(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(1, 1, 62, 46);
    if (_selected) {
        p.setPen(QPen(Ws::accent.resolve(this), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame, 9, 9);
    }
    const QRectF box = frame.adjusted(3, 3, -3, -3);
    QPainterPath clip;
    clip.addRoundedRect(box, 6, 6);
    p.fillPath(clip, _theme.background);
    p.save();
    p.setClipPath(clip);
    const auto bar = [&](double x, double y, double w, const QColor &colour) {
        p.fillRect(QRectF(box.left() + x, box.top() + y, w, 3), colour);
    };
    bar(6, 7, 14, _theme.palette[2]);
    bar(22, 7, 8, _theme.palette[4]);
    bar(32, 7, 10, _theme.foreground);
    bar(6, 14, 8, _theme.palette[4]);
    bar(16, 14, 8, _theme.palette[5]);
    bar(26, 14, 6, _theme.palette[3]);
    const double part = box.width() / 6;
    for (int i = 0; i < 6; ++i)
        p.fillRect(QRectF(box.left() + i * part, box.bottom() - 3, part + 0.5, 3), _theme.palette[size_t(i + 1)]);
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Ws::separator.resolve(this), 0.5));
    p.drawRoundedRect(box, 6, 6);
    QFont font = Ws::caption.font(_selected ? 600 : 400);
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(_selected ? Ws::label.resolve(this) : Ws::secondary.resolve(this));
    const QRectF label(0, 50, width(), 16);
    p.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
               QFontMetricsF(font).elidedText(shownName(_theme.name), Qt::ElideRight, label.width()));
}

std::vector<terminal::TerminalTheme> SettingsThemeStrip::shown(const terminal::TerminalTheme &current,
                                                               const std::vector<terminal::TerminalTheme> &custom,
                                                               const std::vector<terminal::TerminalTheme> &all)
{
    std::vector<terminal::TerminalTheme> out{current};
    const auto offer = [&](const terminal::TerminalTheme &theme) {
        if (out.size() >= 8) return;
        if (std::none_of(out.begin(), out.end(), [&](const auto &t) { return t.name == theme.name; }))
            out.push_back(theme);
    };
    for (const auto &theme : custom) offer(theme);
    for (const auto &theme : all)
        if (theme.name.startsWith(QLatin1String("Quorvane "))) offer(theme);
    return out;
}

SettingsThemeStrip::SettingsThemeStrip(app::TerminalLook &look, const std::vector<terminal::TerminalTheme> &custom,
                                       QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settings-theme-strip"));
    const terminal::TerminalTheme &current = look.theme();
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 0, 16, 0);
    line->setSpacing(12);
    QPointer<QObject> alive(&look.lifetime());
    for (const auto &theme : shown(current, custom, look.themes()))
        line->addWidget(new ThemeChip(theme, theme.name == current.name, [&look, alive, theme] {
            if (alive) look.setTheme(theme);
        }));
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(row);
    scroll->viewport()->setAutoFillBackground(false);
    row->setAutoFillBackground(false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // The larger of 92 and the 12 pt name's line (1.4 times, rounded up) plus 73; this build has no
    // text scaling, so the first wins.
    setFixedHeight(92);
}

FontPicker::FontPicker(Services services, QWidget *parent) : QWidget(parent), _services(services)
{
    setObjectName(QStringLiteral("font-picker"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    app::TerminalLook &look = _services;
    // A tap comes from inside the page: build again once it has returned.
    connect(&look.lookNotifier(), &app::Notifier::changed, this,
            [this] { QTimer::singleShot(0, this, &FontPicker::rebuild); });
}

void FontPicker::rebuild()
{
    app::TerminalLook &look = _services;
    const TermSettingsTexts t(_services.get<app::OpenVault>().language());
    const terminal::TerminalFont font = look.font();
    const QString marked = terminal::shownTerminalFontFamily(font.family);
    auto *sample = new terminal::TerminalSample(look.theme(), font);
    sample->setObjectName(QStringLiteral("font-sample"));
    auto *sampleBox = new QWidget;
    auto *sampleLine = new QVBoxLayout(sampleBox);
    sampleLine->setContentsMargins(16, 8, 16, 8);
    sampleLine->addWidget(sample);
    std::vector<QWidget *> rows;
    QPointer<QObject> alive(&look.lifetime());
    for (const QString &family : terminal::offeredTerminalFontFamilies()) {
        auto *name = new QLabel(family);
        QFont face(family);
        face.setPixelSize(16);
        face.setWeight(QFont::Normal);
        name->setFont(face);
        QPalette palette = name->palette();
        palette.setColor(QPalette::WindowText, Ws::label.resolve(this));
        name->setPalette(palette);
        Tile::Parts parts;
        parts.title = name;
        parts.trailing = family == marked ? new CheckMark : nullptr;
        parts.key = QStringLiteral("font-") + family;
        parts.onTap = [&look, alive, family] {
            Haptic::select();
            if (!alive) return;
            terminal::TerminalFont chosen = look.font();
            chosen.family = family;
            look.setFont(chosen);
        };
        rows.push_back(new Tile(std::move(parts)));
    }
    LargePage::Options options;
    options.back = t.t(QStringLiteral("fontBack"));
    auto *page = new LargePage(t.t(QStringLiteral("font")), {sampleBox, new Section(rows, {})}, options);
    QWidget *old = _body;
    _body = page;
    layout()->addWidget(page);
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

} // namespace mobile
