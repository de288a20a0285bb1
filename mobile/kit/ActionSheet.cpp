#include "mobile/kit/ActionSheet.h"

#include "app/kit/QvIcons.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhoneOverlay.h"
#include "mobile/kit/PhoneText.h"
#include "mobile/kit/PhoneTexts.h"
#include "mobile/kit/Separator.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

namespace mobile {

namespace {

constexpr int kInset = 10;
constexpr int kIconSlot = 58;

class CancelRow final : public PhonePress {
public:
    explicit CancelRow(QWidget *parent) : PhonePress(QStringLiteral("sheet-cancel"), parent)
    {
        setText(PhoneTexts::of(parent).cancel);
        setFixedHeight(54);
    }

protected:
    void paintContent(QPainter &p) override
    {
        Ws::paintSurface(p, rect(), Ws::surface(Ws::raised.resolve(this), 14));
        TextStyle style = Ws::body;
        style.letterSpacing = 0;
        p.setFont(style.font(600));
        p.setPen(Ws::accent.resolve(this));
        p.drawText(rect(), Qt::AlignCenter, text());
        if (isDown()) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 14, 14);
            p.fillPath(path, Ws::pressed.resolve(this));
        }
    }
};

TextBlock *centredLabel(const QString &text, int weight, int lines)
{
    return new TextBlock(text, Ws::footnote, Ws::secondary, lines, weight, Qt::AlignHCenter);
}

} // namespace

SheetAction sheetRow(const QString &label, const QString &value, const QString &key,
                     std::optional<kit::AnyIcon::Source> icon, bool danger)
{
    SheetAction action;
    action.label = label;
    action.value = value;
    action.key = key;
    action.icon = std::move(icon);
    action.danger = danger;
    return action;
}

std::vector<SheetAction> groupedSheet(const std::vector<std::pair<QString, std::vector<SheetAction>>> &groups)
{
    std::vector<SheetAction> out;
    bool first = true;
    for (const auto &[title, actions] : groups) {
        if (actions.empty()) continue;
        for (size_t i = 0; i < actions.size(); ++i) {
            SheetAction action = actions[i];
            if (i == 0 && !(first && title.isEmpty())) action.section = title;
            out.push_back(std::move(action));
        }
        first = false;
    }
    return out;
}

ActionSheetRow::ActionSheetRow(SheetAction action, bool anyIcon, QWidget *parent)
    : PhonePress(action.key, parent), _action(std::move(action)), _anyIcon(anyIcon)
{
    setText(_action.label);
    setMinimumHeight(_action.detail ? 64 : 54);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ActionSheetRow::sizeHint() const
{
    if (!_action.detail) return {300, 54};
    const QFont detail = Ws::footnote.font();
    const int lines = int(PhoneText::lines(*_action.detail, detail, std::max(100, width() - kIconSlot - 16), 4).size());
    return {300, std::max(64, int(9 + Ws::body.lineSpacing() + 1 + lines * Ws::footnote.lineSpacing() + 9))};
}

QRectF ActionSheetRow::checkRect() const
{
    if (!_action.checked) return {};
    return QRectF(width() - 18 - 20, (height() - 20) / 2.0, 20, 20);
}

void ActionSheetRow::paintContent(QPainter &p)
{
    const QColor rowColour = (_action.danger ? Ws::danger : Ws::label).resolve(this);
    TextStyle labelStyle = Ws::body;
    labelStyle.letterSpacing = 0;
    if (!_anyIcon) {
        const QFont font = labelStyle.font(_action.bold ? 600 : 400);
        p.setFont(font);
        p.setPen((_action.danger ? Ws::danger : Ws::accent).resolve(this));
        const QRectF box = QRectF(rect()).adjusted(16, 0, -16, 0);
        p.drawText(box, Qt::AlignCenter, QFontMetricsF(font).elidedText(text(), Qt::ElideRight, box.width()));
        return;
    }
    const QColor iconColour = (_action.danger ? Ws::danger : Ws::accent).resolve(this);
    if (_action.icon) {
        const QRectF slot(0, 0, kIconSlot, height());
        const QRectF box(slot.center().x() - 11.5, slot.center().y() - 11.5, 23, 23);
        if (const auto *glyph = std::get_if<kit::QvGlyph>(&*_action.icon))
            kit::QvIcons::paint(p, *glyph, box, iconColour);
        else phoneicon::paint(p, std::get<char32_t>(*_action.icon), box, 23, iconColour);
    }
    double end = width();
    if (_action.checked) {
        phoneicon::paint(p, phoneicon::check, checkRect(), 20, Ws::accent.resolve(this));
        end -= 18 + 20;
    }
    double textWidth = end - kIconSlot - 16;
    if (_action.note) {
        // The texts and the note share what is left in equal halves; the note may use less.
        const double half = textWidth / 2;
        const QFont noteFont = Ws::subhead.font();
        const double noteWidth = std::min(half, PhoneText::measure(*_action.note, noteFont));
        p.setFont(noteFont);
        p.setPen(Ws::secondary.resolve(this));
        const QRectF noteBox(end - 16 - noteWidth, 0, noteWidth, height());
        p.drawText(noteBox, Qt::AlignRight | Qt::AlignVCenter,
                   QFontMetricsF(noteFont).elidedText(*_action.note, Qt::ElideRight, noteWidth));
        textWidth = std::max(textWidth - noteWidth - 16, half);
    }
    const QFont labelFont = labelStyle.font(_action.bold ? 600 : 400);
    if (!_action.detail) {
        p.setFont(labelFont);
        p.setPen(rowColour);
        p.drawText(QRectF(kIconSlot, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(labelFont).elidedText(text(), Qt::ElideRight, textWidth));
        return;
    }
    const QStringList labelLines = PhoneText::lines(text(), labelFont, textWidth, 2);
    const QStringList detailLines = PhoneText::lines(*_action.detail, Ws::footnote.font(), textWidth, 4);
    const double block = labelLines.size() * labelStyle.lineSpacing() + 1 +
        detailLines.size() * Ws::footnote.lineSpacing();
    const double top = std::max(9.0, (height() - block) / 2);
    const double used = PhoneText::paint(p, QRectF(kIconSlot, top, textWidth, height()), text(), labelStyle,
                                         _action.bold ? 600 : 400, rowColour, 2, Qt::AlignLeft);
    PhoneText::paint(p, QRectF(kIconSlot, top + used + 1, textWidth, height()), *_action.detail, Ws::footnote, 0,
                     Ws::secondary.resolve(this), 4, Qt::AlignLeft);
}

ActionSheet::ActionSheet(std::vector<SheetAction> actions, const QString &title, const QString &message,
                         QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("action-sheet"));
    const bool anyIcon = std::any_of(actions.begin(), actions.end(),
                                     [](const SheetAction &a) { return a.icon.has_value(); });
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(kInset, kInset, kInset, 8);
    outer->setSpacing(8);

    _list = new QWidget;
    _list->setObjectName(QStringLiteral("sheet-rows"));
    auto *column = new QVBoxLayout(_list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!title.isEmpty() || !message.isEmpty()) {
        _header = new QWidget;
        _header->setObjectName(QStringLiteral("sheet-header"));
        auto *head = new QVBoxLayout(_header);
        head->setContentsMargins(18, 13, 18, 12);
        head->setSpacing(2);
        if (!title.isEmpty()) head->addWidget(centredLabel(title, 600, 2));
        if (!message.isEmpty()) head->addWidget(centredLabel(message, 400, 6));
        column->addWidget(_header);
        column->addWidget(new Separator(Qt::Horizontal));
    }
    for (size_t i = 0; i < actions.size(); ++i) {
        const SheetAction &action = actions[i];
        if (action.section) {
            if (i > 0) column->addWidget(Separator::band(6, 0.35));
            if (!action.section->isEmpty()) {
                auto *heading = new TextBlock(*action.section, Ws::footnote, Ws::secondary, 1, 600);
                heading->setObjectName(QStringLiteral("sheet-heading"));
                auto *headingBox = new QWidget;
                auto *headingRow = new QVBoxLayout(headingBox);
                headingRow->setContentsMargins(18, 10, 18, 6);
                headingRow->addWidget(heading);
                column->addWidget(headingBox);
                column->addWidget(new Separator(Qt::Horizontal));
            }
        } else if (i > 0) {
            column->addWidget(new Separator(Qt::Horizontal, anyIcon ? kIconSlot : 0));
        }
        auto *row = new ActionSheetRow(action, anyIcon);
        connect(row, &QAbstractButton::clicked, this, [this, row] {
            if (row->action().danger) Haptic::medium();
            else Haptic::select();
            close(row->action().value);
        });
        _rows.push_back(row);
        column->addWidget(row);
    }
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(_list);
    scroll->viewport()->setAutoFillBackground(false);
    _list->setAutoFillBackground(false);
    _group = scroll;
    outer->addWidget(scroll, 1);

    auto *cancel = new CancelRow(this);
    connect(cancel, &QAbstractButton::clicked, this, [this] { close(); });
    _cancel = cancel;
    outer->addWidget(cancel);
}

int ActionSheet::heightForWidth(int width) const
{
    // A wrapped title or message is taller at the sheet's own width than its plain size hint says.
    const int listWidth = std::max(1, width - 2 * kInset);
    const int list = _list->hasHeightForWidth() ? _list->heightForWidth(listWidth) : _list->sizeHint().height();
    return kInset + list + 8 + 54 + 8;
}

QSize ActionSheet::sizeHint() const { return {390, heightForWidth(390)}; }

void ActionSheet::close(const QVariant &value)
{
    if (_closed) return;
    _closed = true;
    Q_EMIT closed(value);
    if (auto *overlay = PhoneOverlay::of(this)) overlay->finish(value);
}

void ActionSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    Ws::paintSurface(p, _group->geometry(),
                     Ws::surface(Ws::raised.resolve(this), 14, std::nullopt, 1.0,
                                 {Shadow{QColor(0, 0, 0, 51), QPointF(0, 6), 24, 0}}));
}

} // namespace mobile
