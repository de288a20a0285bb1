#include "app/sensitive/TeachDialog.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/IconFont.h"
#include "app/kit/KitText.h"
#include "app/kit/KitTexts.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"
#include "app/sensitive/service/HT.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace sensitive {

namespace {

constexpr int kDialogWidth = 380;

// One candidate: its label, highlighted with a check mark when chosen.
class ChoiceRow final : public QWidget {
public:
    ChoiceRow(const QString &label, std::function<void()> onChoose, QWidget *parent)
        : QWidget(parent), _label(label), _onChoose(std::move(onChoose))
    {
        setFixedHeight(36);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(label);
    }
    void setChosen(bool chosen)
    {
        _chosen = chosen;
        update();
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) _onChoose();
        event->accept();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, 8, 8);
        if (_chosen) {
            QColor wash = kit::T::amber();
            wash.setAlphaF(0.14);
            p.fillPath(path, wash);
            p.setPen(QPen(kit::T::amber(), 1));
        } else {
            p.setPen(QPen(kit::T::line(), 1));
        }
        p.drawPath(path);
        p.setPen(kit::T::text());
        p.setFont(kit::T::font(13, _chosen ? 600 : 400));
        p.drawText(QRectF(box).adjusted(12, 0, -36, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(_label, Qt::ElideRight, width() - 48));
        if (_chosen) {
            p.setFont(kit::iconFont(18));
            p.setPen(kit::T::amber());
            p.drawText(QRectF(box).adjusted(0, 0, -10, 0), Qt::AlignVCenter | Qt::AlignRight,
                       kit::iconText(kit::icons::check));
        }
    }

private:
    QString _label;
    std::function<void()> _onChoose;
    bool _chosen = false;
};

} // namespace

TeachChoices::TeachChoices(const QString &text, std::vector<TeachChoice> choices, QWidget *parent)
    : QWidget(parent), _choices(std::move(choices))
{
    setObjectName(QStringLiteral("teach-dialog"));
    setFixedWidth(kDialogWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *note = new kit::KitLabel(text, kit::T::font(12), &kit::T::textMuted, this);
    note->setWordWrap(true);
    column->addWidget(note);
    column->addSpacing(4);
    for (size_t i = 0; i < _choices.size(); ++i) {
        const int index = static_cast<int>(i);
        auto *row = new ChoiceRow(
            _choices[i].label, [this, index] { choose(index); }, this);
        row->setObjectName(QStringLiteral("teach-rule-%1").arg(index));
        column->addWidget(row);
        _rows.push_back(row);
    }
    choose(0);
}

void TeachChoices::choose(int index)
{
    if (index < 0 || index >= static_cast<int>(_rows.size())) return;
    _chosen = index;
    for (size_t i = 0; i < _rows.size(); ++i)
        static_cast<ChoiceRow *>(_rows[i])->setChosen(static_cast<int>(i) == index);
}

QString TeachChoices::chosenRule() const
{
    return _chosen < static_cast<int>(_choices.size()) ? _choices[static_cast<size_t>(_chosen)].rule : QString();
}

QCoro::Task<std::optional<QString>> chooseRule(QWidget *context, const QString &title, const QString &text,
                                               std::vector<TeachChoice> choices)
{
    const HT texts = HT::of(context);
    auto *content = new TeachChoices(text, std::move(choices));
    auto *cancel = new kit::FlatButton(kit::KitTexts::of(context).cancel, nullptr);
    cancel->setObjectName(QStringLiteral("teach-cancel"));
    auto *save = new kit::PrimaryButton(texts.t(QStringLiteral("saveRule")), nullptr);
    save->setObjectName(QStringLiteral("teach-save"));
    cancel->setOnPressed([cancel] { kit::closeDialogWith(cancel, QVariant()); });
    save->setOnPressed([save, content] { kit::closeDialogWith(save, content->chosenRule()); });
    auto *card = new kit::DialogCard(title, content, {cancel, save});
    kit::ModalOptions options;
    // Enter saves the rule the user chose, as Save does.
    QPointer<TeachChoices> chosen(content);
    options.onEnter = [chosen] { return chosen ? QVariant(chosen->chosenRule()) : QVariant(); };
    const std::optional<QVariant> result = co_await kit::openDialog(context, card, options);
    if (!result || result->typeId() != QMetaType::QString || result->toString().isEmpty()) co_return std::nullopt;
    QString rule = result->toString();
    co_return rule;
}

} // namespace sensitive
