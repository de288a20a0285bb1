#include "app/vaults/ConflictsView.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/ClampedText.h"
#include "app/kit/Dialogs.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/ModelColumn.h"
#include "app/kit/Rows.h"
#include "app/kit/RowsModel.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "data/vault/ConflictText.h"
#include "data/vaults/ConflictsList.h"
#include "data/vaults/VaultViewTexts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace vaults {

namespace {

using kit::ClampedText;
using kit::LoadingArc;
using kit::OneLineShapes;
using kit::T;

// Cards made when the list is shown, and at a time as it is scrolled: the first make more than
// the dialog's page of full host records; smaller cards fill the page in a turn or two.
constexpr int kFirstCards = 3;
constexpr int kMoreCards = 6;

QLocale localeOf(const QString &language) { return QLocale(language); }

// A row's value: the item as the list holds it and whether a choice on it runs.
struct PairLine {
    wire::ConflictPairItem pair;
    bool busy = false;
    bool operator==(const PairLine &) const = default;
};

struct DuplicateLine {
    wire::DuplicateItem duplicate;
    bool busy = false;
    bool operator==(const DuplicateLine &) const = default;
};

// A pair's or a duplicate's card: the item it shows, and the buttons a running choice holds.
class ItemCard final : public QWidget {
public:
    std::vector<kit::ButtonFrame *> buttons;

    void setFree(bool free)
    {
        for (kit::ButtonFrame *button : buttons) button->setEnabled(free);
    }
};

template<class Line, class Item> bool sameItem(QWidget *widget, const Line &line, const Item &item)
{
    auto *card = dynamic_cast<ItemCard *>(widget);
    if (!card || !(card->property("qv-item").template value<Line>().*item == line.*item)) return false;
    card->setProperty("qv-item", QVariant::fromValue(line));
    card->setFree(!line.busy);
    return true;
}

kit::KitLabel *label(const QString &text, QFont font, kit::ColourRole colour, bool wrap = true)
{
    auto *shown = new kit::KitLabel(text, std::move(font), std::move(colour));
    shown->setTextFormat(Qt::PlainText);
    shown->setWordWrap(wrap);
    return shown;
}

kit::ButtonFrame *choice(const QString &text, kit::ButtonTone tone, std::function<void()> action, const QString &key,
                         bool enabled)
{
    auto *button = new kit::ButtonFrame(tone, std::move(action), 28);
    button->setLabel(text, std::nullopt, 12.5);
    button->setPadding(QMarginsF(12, 0, 12, 0));
    button->setObjectName(key);
    button->setEnabled(enabled);
    return button;
}

// A box on the raised colour with a line round it.
class Box final : public QWidget {
public:
    explicit Box(QWidget *parent = nullptr) : QWidget(parent) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(T::line(), 1));
        painter.setBrush(T::raised());
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

QWidget *versionBox(const vault::ConflictText &texts, const ShownPair &pair, bool mine, const QString &key,
                    const std::shared_ptr<OneLineShapes> &shapes)
{
    auto *box = new Box;
    box->setObjectName(key);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(3);
    // The card's wrapped texts keep their lines for each width a layout asks: a word-wrapped
    // label breaks its text again at every ask, the most of a long list's layout.
    column->addWidget(new ClampedText(texts.text(mine ? QStringLiteral("thisVersion") : QStringLiteral("otherVersion")),
                                      T::font(12.5, 600), &T::text, 2, shapes));
    column->addWidget(new ClampedText(mine ? pair.thisLine : pair.otherLine, T::font(11.5), &T::textMuted, 3, shapes));
    column->addSpacing(6);
    if (mine ? pair.thisDeleted : pair.otherDeleted) {
        auto *gone = label(texts.text(QStringLiteral("deletedElsewhere")), T::font(12.5, 500), &T::danger);
        gone->setObjectName(key + QStringLiteral("-deleted"));
        column->addWidget(gone);
    } else {
        for (const vault::FieldDiff &field : pair.fields) {
            auto *name = new ClampedText(field.label, T::font(11, 500), &T::textMuted, 1, shapes);
            name->setObjectName(QStringLiteral("conflict-field"));
            column->addWidget(name);
            auto *value = new ClampedText(mine ? field.thisValue : field.otherValue, T::font(12.5), &T::text, 4,
                                          shapes);
            value->setObjectName(QStringLiteral("conflict-value"));
            column->addWidget(value);
            column->addSpacing(4);
        }
    }
    column->addStretch(1);
    return box;
}

// A scroll area whose own size hint leaves out its content: Qt's asks every card of a long list
// for its size whenever a layout around it is measured.
class ListScroll final : public QScrollArea {
public:
    QSize sizeHint() const override { return QAbstractScrollArea::sizeHint(); }
};

} // namespace

ConflictsView::ConflictsView(app::OpenVault &vault, QWidget *parent)
    : QWidget(parent), _vault(vault), _list(new ConflictsList(vault.data(), &vault.sync(), this)),
      _shapes(std::make_shared<OneLineShapes>())
{
    setObjectName(QStringLiteral("conflicts-view"));
    const QString language = _vault.language();
    const vault::ConflictText texts = vault::ConflictText::of(language);
    const VaultViewTexts own(language);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new ListScroll;
    _scroll = scroll;
    scroll->setObjectName(QStringLiteral("conflicts-list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page's own colour shows through, in dark and light alike. Not by a style sheet: one
    // would style every widget of every card through the style sheet engine.
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *inside = new QWidget;
    auto *column = new QVBoxLayout(inside);
    column->setContentsMargins(2, 0, 8, 8);
    column->setSpacing(12);

    _loadError = new QWidget;
    _loadError->setObjectName(QStringLiteral("conflicts-load-error"));
    auto *errorLine = new QHBoxLayout(_loadError);
    errorLine->setContentsMargins(0, 0, 0, 0);
    _loadErrorText = label(QString(), T::font(12.5), &T::danger);
    errorLine->addWidget(_loadErrorText, 1);
    QPointer<ConflictsList> list(_list);
    _retry = choice(
        own.t("tryAgain"), kit::ButtonTone::secondary,
        [list] {
            if (list) list->load();
        },
        QStringLiteral("conflicts-retry"), true);
    errorLine->addWidget(_retry);
    column->addWidget(_loadError);

    _loading = new QWidget;
    _loading->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *arcPlace = new QVBoxLayout(_loading);
    arcPlace->addStretch(1);
    arcPlace->addWidget(new LoadingArc, 0, Qt::AlignCenter);
    arcPlace->addStretch(1);
    column->addWidget(_loading, 1);

    _actionError = label(QString(), T::font(12.5), &T::danger);
    _actionError->setObjectName(QStringLiteral("conflicts-action-error"));
    column->addWidget(_actionError);
    _intro = new ClampedText(texts.text(QStringLiteral("conflictsIntro")), T::font(12.5), &T::textMuted, 8);
    column->addWidget(_intro);
    _empty = label(texts.text(QStringLiteral("noConflicts")), T::font(13, 500), &T::text);
    _empty->setObjectName(QStringLiteral("conflicts-empty"));
    column->addWidget(_empty);

    _pairs = new kit::RowsModel(this);
    _pairCards = new kit::ModelColumn(*_pairs,
                                      [this](const kit::RowsModel &rows, int at) { return pairCard(rows, at); });
    _pairCards->setUpdate([](QWidget *widget, const kit::RowsModel &rows, int at) {
        return sameItem(widget, rows.value<PairLine>(at), &PairLine::pair);
    });
    const auto gap = [] {
        auto *space = new QWidget;
        space->setFixedHeight(12);
        return space;
    };
    _pairCards->setDivider(gap);
    column->addWidget(_pairCards);

    _duplicatesHead = new QWidget;
    auto *head = new QVBoxLayout(_duplicatesHead);
    head->setContentsMargins(0, 6, 0, 0);
    head->setSpacing(12);
    head->addWidget(label(texts.text(QStringLiteral("duplicates")), T::font(14, 600), &T::text));
    head->addWidget(label(texts.text(QStringLiteral("duplicatesIntro")), T::font(12.5), &T::textMuted));
    column->addWidget(_duplicatesHead);
    _duplicates = new kit::RowsModel(this);
    auto *duplicateRows = new kit::ModelColumn(
        *_duplicates, [this](const kit::RowsModel &rows, int at) { return duplicateRow(rows, at); });
    duplicateRows->setUpdate([](QWidget *widget, const kit::RowsModel &rows, int at) {
        return sameItem(widget, rows.value<DuplicateLine>(at), &DuplicateLine::duplicate);
    });
    duplicateRows->setDivider(gap);
    column->addWidget(duplicateRows);
    column->addStretch(1);

    scroll->setWidget(inside);
    // setWidget fills it with the palette's window colour; the dialog's card shows instead.
    inside->setAutoFillBackground(false);
    outer->addWidget(scroll);
    connect(_list, &ConflictsList::changed, this, &ConflictsView::refresh);
    const auto more = [this] {
        if (_moreQueued) return;
        _moreQueued = true;
        // Not inside the scroll area's own update of its bars.
        QTimer::singleShot(0, this, [this] {
            _moreQueued = false;
            moreWhenNearEnd();
        });
    };
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, more);
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, more);
    _built = kFirstCards;
    refresh();
    _list->load();
}

ConflictsView::~ConflictsView() = default;

void ConflictsView::refresh()
{
    const VaultViewTexts own(_vault.language());
    const bool read = _list->pairs().has_value();
    _loadError->setVisible(_list->loadError().has_value());
    if (_list->loadError()) _loadErrorText->setText(own.t("loadFailed") + QStringLiteral(": ") + *_list->loadError());
    _retry->setEnabled(!_list->loading());
    _loading->setVisible(!read && !_list->loadError());
    _actionError->setVisible(read && _list->actionError());
    if (_list->actionError())
        _actionError->setText(own.t("actionFailed") + QStringLiteral(": ") + *_list->actionError());
    _intro->setVisible(read);
    const int total = read ? int(_list->pairs()->size()) : 0;
    _empty->setVisible(read && total == 0);
    // A read again keeps as many cards as were made, so the place in the list stays.
    _built = std::min(total, std::max(kFirstCards, _built));
    std::vector<kit::RowsModel::Row> pairs;
    for (int i = 0; i < _built; ++i) {
        const wire::ConflictPairItem &pair = (*_list->pairs())[size_t(i)];
        pairs.push_back({QString::fromStdString(pair.id),
                         QVariant::fromValue(PairLine{pair, _list->busy(ConflictsList::pairKey(pair.id))})});
    }
    _pairs->setRows(std::move(pairs));
    // The duplicates follow the last pair, so they come once every pair is made.
    std::vector<kit::RowsModel::Row> duplicates;
    if (read && _built == total)
        for (const wire::DuplicateItem &duplicate : _list->duplicates())
            duplicates.push_back({QString::fromStdString(duplicate.secondId),
                                  QVariant::fromValue(DuplicateLine{
                                      duplicate, _list->busy(ConflictsList::duplicateKey(duplicate.secondId))})});
    _duplicatesHead->setVisible(!duplicates.empty());
    _duplicates->setRows(std::move(duplicates));
}

void ConflictsView::addCards(int count)
{
    if (!_list->pairs()) return;
    _built = std::min(int(_list->pairs()->size()), _built + count);
    refresh();
}

void ConflictsView::moreWhenNearEnd()
{
    if (!_list->pairs() || _built >= int(_list->pairs()->size())) return;
    const QScrollBar *bar = _scroll->verticalScrollBar();
    if (bar->maximum() - bar->value() <= _scroll->viewport()->height()) addCards(kMoreCards);
}

QWidget *ConflictsView::pairCard(const kit::RowsModel &rows, int at)
{
    const QString language = _vault.language();
    const vault::ConflictText texts = vault::ConflictText::of(language);
    const VaultViewTexts own(language);
    const PairLine line = rows.value<PairLine>(at);
    const wire::ConflictPairItem &pair = line.pair;
    const ShownPair shown = shownPair(texts, pair, localeOf(language));
    const QString id = QString::fromStdString(pair.id);
    auto *card = new ItemCard;
    card->setProperty("qv-item", QVariant::fromValue(line));
    card->setObjectName(QStringLiteral("conflict-") + id);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);
    auto *title = new ClampedText(shown.title, T::font(14, 600), &T::text, 1, _shapes);
    title->setObjectName(QStringLiteral("conflict-title-") + id);
    column->addWidget(title);
    if (shown.heldHere) {
        auto *note = label(own.t("viewOnly"), T::font(12), &T::warning);
        note->setObjectName(QStringLiteral("conflict-read-only-") + id);
        column->addWidget(note);
    }
    auto *sides = new QHBoxLayout;
    sides->setSpacing(10);
    sides->addWidget(versionBox(texts, shown, true, QStringLiteral("conflict-this-") + id, _shapes), 1);
    sides->addWidget(versionBox(texts, shown, false, QStringLiteral("conflict-other-") + id, _shapes), 1);
    column->addLayout(sides);
    if (shown.same >= 1) {
        auto *same = new ClampedText(texts.sameFields(shown.same), T::font(11.5), &T::textMuted, 3, _shapes);
        same->setObjectName(QStringLiteral("conflict-same-") + id);
        column->addWidget(same);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    QPointer<ConflictsList> list(_list);
    const std::string conflictId = pair.id;
    const auto resolve = [list, conflictId](const char *how) {
        return [list, conflictId, how] {
            if (list) list->resolve(conflictId, how);
        };
    };
    for (const auto &[text, how, key] :
         {std::tuple{"keepThis", "this", "keep-this-"}, std::tuple{"keepOther", "other", "keep-other-"},
          std::tuple{"keepBoth", "both", "keep-both-"}}) {
        card->buttons.push_back(choice(texts.text(QLatin1String(text)), kit::ButtonTone::secondary, resolve(how),
                                       QLatin1String(key) + id, !line.busy));
        buttons->addWidget(card->buttons.back());
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addWidget(new kit::Hairline);
    return card;
}

QWidget *ConflictsView::duplicateRow(const kit::RowsModel &rows, int at)
{
    const vault::ConflictText texts = vault::ConflictText::of(_vault.language());
    const DuplicateLine line = rows.value<DuplicateLine>(at);
    const wire::DuplicateItem &duplicate = line.duplicate;
    const ShownDuplicate shown = shownDuplicate(duplicate);
    const QString id = QString::fromStdString(duplicate.secondId);
    auto *row = new ItemCard;
    row->setProperty("qv-item", QVariant::fromValue(line));
    row->setObjectName(QStringLiteral("duplicate-") + id);
    auto *shownLine = new QHBoxLayout(row);
    shownLine->setContentsMargins(0, 4, 0, 4);
    shownLine->setSpacing(10);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *both = new kit::ElidedText(shown.names, T::font(13, 500), &T::text);
    both->setObjectName(QStringLiteral("duplicate-names-") + id);
    names->addWidget(both);
    names->addWidget(new kit::ElidedText(shown.target, T::font(11.5), &T::textMuted));
    shownLine->addLayout(names, 1);
    QPointer<ConflictsList> list(_list);
    const std::string first = duplicate.firstId, second = duplicate.secondId;
    row->buttons.push_back(choice(
        texts.text(QStringLiteral("merge")), kit::ButtonTone::secondary,
        [list, first, second] {
            if (list) list->merge(first, second);
        },
        QStringLiteral("merge-") + id, !line.busy));
    row->buttons.push_back(choice(
        texts.text(QStringLiteral("notSame")), kit::ButtonTone::ghost,
        [list, first, second] {
            if (list) list->dismiss(first, second);
        },
        QStringLiteral("not-same-") + id, !line.busy));
    for (kit::ButtonFrame *button : row->buttons) shownLine->addWidget(button);
    return row;
}

QCoro::Task<void> showConflicts(QWidget *context, app::OpenVault &vault)
{
    const VaultViewTexts own(vault.language());
    auto *view = new ConflictsView(vault);
    view->setFixedSize(780, 560);
    auto *close = new kit::FlatButton(own.t("close"), nullptr);
    close->setObjectName(QStringLiteral("conflicts-close"));
    close->setOnPressed([close] { kit::closeDialogWith(close, QVariant(true)); });
    auto *card = new kit::DialogCard(own.t("conflicts"), view, {close});
    card->setObjectName(QStringLiteral("conflicts-dialog"));
    co_await kit::openDialog(context, card);
}

} // namespace vaults
