#include "app/keys/views/FingerprintAsk.h"

#include "app/kit/IconFont.h"
#include "app/kit/KitText.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "data/keys/KeyTexts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace keys {

namespace {

using kit::T;

constexpr int kPerRow = 4;
const QString kPlaceholder = QStringLiteral("····");
// Material Icons: "pan_tool" for a group that differs, "verified" for a match, and a box's mark.
constexpr char32_t kRaisedHand = 0xe925;
constexpr char32_t kSeal = 0xef76;
constexpr char32_t kCross = 0xe5cd;
constexpr char32_t kTick = 0xe5ca;

// A verdict line: its icon in the line's colour beside the text.
QWidget *verdictLine(char32_t icon, kit::ColourRole colour, QWidget *text, const QString &key)
{
    auto *line = new QWidget;
    line->setObjectName(key);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new kit::KitLabel(kit::iconText(icon), kit::iconFont(15), std::move(colour)), 0, Qt::AlignTop);
    row->addWidget(text, 1);
    return line;
}

} // namespace

FingerprintAsk::FingerprintAsk(const QString &fingerprint, const QString &email, const QString &language,
                               std::function<void(bool)> onChanged, QWidget *parent)
    : QWidget(parent), _fingerprint(fingerprint), _email(email), _language(language), _onChanged(std::move(onChanged)),
      _asked(pickAskedGroups())
{
    setObjectName(QStringLiteral("fingerprint-ask"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    _text = new kit::KitLabel(QString(), T::font(13), &T::textMuted);
    _text->setObjectName(QStringLiteral("fingerprint-ask-text"));
    _text->setWordWrap(true);
    column->addWidget(_text);
    auto *gridBox = new QWidget;
    _grid = new QGridLayout(gridBox);
    _grid->setContentsMargins(0, 0, 0, 0);
    _grid->setSpacing(8);
    column->addWidget(gridBox);
    _mismatch = new kit::KitLabel(QString(), T::font(12.5), &T::warning);
    _mismatch->setObjectName(QStringLiteral("fingerprint-ask-mismatch-text"));
    _mismatch->setWordWrap(true);
    _mismatchLine = verdictLine(kRaisedHand, &T::warning, _mismatch, QStringLiteral("fingerprint-ask-mismatch"));
    column->addWidget(_mismatchLine);
    _match = new kit::KitLabel(KeyTexts(language).t("fpMatch"), T::font(12.5), &T::good);
    _match->setObjectName(QStringLiteral("fingerprint-ask-match-text"));
    _match->setWordWrap(true);
    _matchLine = verdictLine(kSeal, &T::good, _match, QStringLiteral("fingerprint-ask-match"));
    column->addWidget(_matchLine);
    build();
}

void FingerprintAsk::setAsked(const std::array<int, 3> &asked)
{
    _asked = asked;
    std::sort(_asked.begin(), _asked.end());
    build();
}

void FingerprintAsk::setEnabledInput(bool enabled)
{
    for (QLineEdit *box : std::as_const(_boxes)) box->setEnabled(enabled);
}

void FingerprintAsk::build()
{
    while (QLayoutItem *item = _grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    _boxes.clear();
    _frames.clear();
    _numbers.clear();
    _marks.clear();
    _pasted.reset();
    const KeyTexts t(_language);
    _text->setText(t.t("fpInstruction",
                       {{QStringLiteral("email"), _email},
                        {QStringLiteral("a"), QString::number(_asked[0])},
                        {QStringLiteral("b"), QString::number(_asked[1])},
                        {QStringLiteral("c"), QString::number(_asked[2])}}));
    const int groups = int(fingerprintGroups(_fingerprint).size());
    static const QRegularExpression allowed(QStringLiteral("[0-9a-fA-F \\-]*"));
    for (int n = 1; n <= groups; ++n) {
        auto *frame = new QWidget;
        auto *cell = new QVBoxLayout(frame);
        cell->setContentsMargins(8, 4, 8, 6);
        cell->setSpacing(2);
        auto *number = new kit::KitLabel(QString::number(n), T::font(10.5, 600), &T::textMuted);
        cell->addWidget(number);
        _numbers.insert(n, number);
        const bool isAsked = std::find(_asked.begin(), _asked.end(), n) != _asked.end();
        if (isAsked) {
            auto *box = new QLineEdit;
            box->setObjectName(QStringLiteral("ask-group-field-") + QString::number(n));
            box->setPlaceholderText(kPlaceholder);
            box->setAccessibleName(t.t("fpGroup", {{QStringLiteral("n"), QString::number(n)}}));
            box->setFont(T::monoFont(13));
            box->setValidator(new QRegularExpressionValidator(allowed, box));
            box->setFrame(false);
            connect(box, &QLineEdit::textEdited, this, [this, n] { typed(n); });
            // The field, and once it is complete the box's mark: a tick, or a cross when wrong.
            auto *line = new QHBoxLayout;
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(4);
            line->addWidget(box, 1);
            auto *mark = new kit::KitLabel(QString(), kit::iconFont(14), &T::good);
            mark->setObjectName(QStringLiteral("ask-group-mark-") + QString::number(n));
            mark->hide();
            line->addWidget(mark);
            cell->addLayout(line);
            _marks.insert(n, mark);
            _boxes.insert(n, box);
            frame->setObjectName(QStringLiteral("ask-group-") + QString::number(n));
        } else {
            cell->addWidget(new kit::KitLabel(kPlaceholder, T::monoFont(13), &T::textFaint));
            frame->setObjectName(QStringLiteral("ask-group-skip-") + QString::number(n));
        }
        _frames.insert(n, frame);
        _grid->addWidget(frame, (n - 1) / kPerRow, (n - 1) % kPerRow);
    }
    if (!_boxes.isEmpty()) _boxes.first()->setFocus();
    refresh();
}

void FingerprintAsk::typed(int group)
{
    if (_updating) return;
    QLineEdit *box = _boxes.value(group);
    if (!box) return;
    const QString text = normalisedFingerprint(box->text());
    _updating = true;
    if (text.size() <= 4) {
        _pasted.reset();
        if (text != box->text()) {
            box->setText(text);
            box->setCursorPosition(int(text.size()));
        }
        if (text.size() == 4)
            for (int n : _asked)
                if (n > group && _boxes.value(n) && _boxes.value(n)->text().size() < 4) {
                    _boxes.value(n)->setFocus();
                    break;
                }
    } else {
        const QStringList pieces = typedFingerprintGroups(text);
        for (int n : _asked)
            if (QLineEdit *b = _boxes.value(n)) b->setText(n <= pieces.size() ? pieces[n - 1] : QString());
        _pasted = text;
    }
    _updating = false;
    refresh();
}

void FingerprintAsk::refresh()
{
    QMap<int, QString> typedTexts;
    for (auto it = _boxes.cbegin(); it != _boxes.cend(); ++it) typedTexts.insert(it.key(), it.value()->text());
    _check = checkAskedGroups(_fingerprint, _asked, typedTexts, _pasted);
    const QStringList groups = fingerprintGroups(_fingerprint);
    for (auto it = _boxes.cbegin(); it != _boxes.cend(); ++it) {
        const int n = it.key();
        const bool complete = n <= groups.size() && it.value()->text().size() >= groups[n - 1].size();
        const bool wrong = (_check.differs && *_check.differs == n) || (_pasted && _check.differs);
        const kit::ColourRole colour = wrong ? kit::ColourRole(&T::warning)
            : complete && !_check.differs    ? kit::ColourRole(&T::good)
                                             : kit::ColourRole(&T::amber);
        QWidget *frame = _frames.value(n);
        kit::followStyleSheet(frame, [frame, colour] {
            return QStringLiteral("#%1 { border: 1px solid %2; border-radius: 6px; }")
                .arg(frame->objectName(), colour().name(QColor::HexArgb));
        });
        frame->setProperty("wrong", wrong);
        frame->setProperty("complete", complete);
        if (kit::KitLabel *number = _numbers.value(n)) number->setColour(colour);
        if (kit::KitLabel *mark = _marks.value(n)) {
            mark->setText(kit::iconText(wrong ? kCross : kTick));
            mark->setColour(wrong ? kit::ColourRole(&T::warning) : kit::ColourRole(&T::good));
            mark->setVisible(complete);
        }
    }
    const KeyTexts t(_language);
    _mismatchLine->setVisible(_check.differs.has_value());
    if (_check.differs)
        _mismatch->setText(t.t("fpMismatch", {{QStringLiteral("n"), QString::number(*_check.differs)}}));
    _matchLine->setVisible(!_check.differs && _check.match);
    if (_check.match != _verdict) {
        _verdict = _check.match;
        if (_onChanged) _onChanged(_verdict);
    }
}

} // namespace keys
