#include "app/vaults/ConflictsView.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/ClampedText.h"
#include "app/kit/Dialogs.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "data/vault/ConflictText.h"
#include "data/vaults/ConflictsList.h"
#include "data/vaults/VaultViewTexts.h"

#include <QHBoxLayout>
#include <QPainter>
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
    inside->setAutoFillBackground(false);
    _body = new QVBoxLayout(inside);
    _body->setContentsMargins(2, 0, 8, 8);
    scroll->setWidget(inside);
    // setWidget fills it with the palette's window colour; the dialog's card shows instead.
    inside->setAutoFillBackground(false);
    outer->addWidget(scroll);
    connect(_list, &ConflictsList::changed, this, &ConflictsView::rebuild);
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
    rebuild();
    _list->load();
}

ConflictsView::~ConflictsView() = default;

void ConflictsView::rebuild()
{
    const QString language = _vault.language();
    const vault::ConflictText texts = vault::ConflictText::of(language);
    const VaultViewTexts own(language);
    // Deleted later, as a press inside what was shown may still be running; hidden now, or the
    // next frame shows it above what replaces it (the loading arc over the list).
    if (_content) {
        _content->setProperty("qv-deleted", true);
        _content->hide();
        _content->deleteLater();
    }
    _column = nullptr;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    _content = content;
    // The page is built aside, then placed and shown in one go. A view not shown yet shows it
    // with itself: shown now, it would be laid out once here and again at the dialog's width.
    const auto place = [this, content] {
        _body->addWidget(content);
        if (isVisible()) content->show();
    };
    if (_list->loadError()) {
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("conflicts-load-error"));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(
            label(own.t("loadFailed") + QStringLiteral(": ") + *_list->loadError(), T::font(12.5), &T::danger), 1);
        QPointer<ConflictsList> list(_list);
        row->addWidget(choice(
            own.t("tryAgain"), kit::ButtonTone::secondary,
            [list] {
                if (list) list->load();
            },
            QStringLiteral("conflicts-retry"), !_list->loading()));
        column->addWidget(line);
    }
    if (!_list->pairs()) {
        if (!_list->loadError()) {
            auto *arc = new LoadingArc;
            column->addStretch(1);
            column->addWidget(arc, 0, Qt::AlignCenter);
        }
        column->addStretch(1);
        place();
        return;
    }
    if (_list->actionError()) {
        auto *failed = label(own.t("actionFailed") + QStringLiteral(": ") + *_list->actionError(), T::font(12.5),
                             &T::danger);
        failed->setObjectName(QStringLiteral("conflicts-action-error"));
        column->addWidget(failed);
    }
    column->addWidget(new ClampedText(texts.text(QStringLiteral("conflictsIntro")), T::font(12.5), &T::textMuted, 8));
    const auto &pairs = *_list->pairs();
    if (pairs.empty()) {
        auto *none = label(texts.text(QStringLiteral("noConflicts")), T::font(13, 500), &T::text);
        none->setObjectName(QStringLiteral("conflicts-empty"));
        column->addWidget(none);
    }
    // A rebuild after a choice keeps as many cards as were there, so the place in the list stays.
    const int keep = _built;
    _column = column;
    _nextAt = column->count();
    _built = 0;
    _duplicatesAdded = false;
    column->addStretch(1);
    addCards(std::max(kFirstCards, keep));
    place();
}

void ConflictsView::addCards(int count)
{
    if (!_column || !_list->pairs()) return;
    const int total = int(_list->pairs()->size());
    const int end = std::min(total, _built + count);
    for (; _built < end; ++_built) _column->insertWidget(_nextAt++, pairCard(_built));
    if (_built == total && !_duplicatesAdded) addDuplicates();
}

void ConflictsView::addDuplicates()
{
    _duplicatesAdded = true;
    if (_list->duplicates().empty()) return;
    const vault::ConflictText texts = vault::ConflictText::of(_vault.language());
    _column->insertSpacing(_nextAt++, 6);
    _column->insertWidget(_nextAt++, label(texts.text(QStringLiteral("duplicates")), T::font(14, 600), &T::text));
    _column->insertWidget(_nextAt++,
                          label(texts.text(QStringLiteral("duplicatesIntro")), T::font(12.5), &T::textMuted));
    for (int i = 0; i < int(_list->duplicates().size()); ++i) _column->insertWidget(_nextAt++, duplicateRow(i));
}

void ConflictsView::moreWhenNearEnd()
{
    if (!_column || !_list->pairs() || _built >= int(_list->pairs()->size())) return;
    const QScrollBar *bar = _scroll->verticalScrollBar();
    if (bar->maximum() - bar->value() <= _scroll->viewport()->height()) addCards(kMoreCards);
}

QWidget *ConflictsView::pairCard(int index)
{
    const QString language = _vault.language();
    const vault::ConflictText texts = vault::ConflictText::of(language);
    const VaultViewTexts own(language);
    const wire::ConflictPairItem &pair = (*_list->pairs())[size_t(index)];
    const ShownPair shown = shownPair(texts, pair, localeOf(language));
    const QString id = QString::fromStdString(pair.id);
    auto *card = new QWidget;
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
    const bool free = !_list->busy(ConflictsList::pairKey(pair.id));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    QPointer<ConflictsList> list(_list);
    const std::string conflictId = pair.id;
    const auto resolve = [list, conflictId](const char *how) {
        return [list, conflictId, how] {
            if (list) list->resolve(conflictId, how);
        };
    };
    buttons->addWidget(choice(texts.text(QStringLiteral("keepThis")), kit::ButtonTone::secondary, resolve("this"),
                              QStringLiteral("keep-this-") + id, free));
    buttons->addWidget(choice(texts.text(QStringLiteral("keepOther")), kit::ButtonTone::secondary, resolve("other"),
                              QStringLiteral("keep-other-") + id, free));
    buttons->addWidget(choice(texts.text(QStringLiteral("keepBoth")), kit::ButtonTone::secondary, resolve("both"),
                              QStringLiteral("keep-both-") + id, free));
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addWidget(new kit::Hairline);
    return card;
}

QWidget *ConflictsView::duplicateRow(int index)
{
    const vault::ConflictText texts = vault::ConflictText::of(_vault.language());
    const wire::DuplicateItem &duplicate = _list->duplicates()[size_t(index)];
    const ShownDuplicate shown = shownDuplicate(duplicate);
    const QString id = QString::fromStdString(duplicate.secondId);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("duplicate-") + id);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(10);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *both = new kit::ElidedText(shown.names, T::font(13, 500), &T::text);
    both->setObjectName(QStringLiteral("duplicate-names-") + id);
    names->addWidget(both);
    names->addWidget(new kit::ElidedText(shown.target, T::font(11.5), &T::textMuted));
    line->addLayout(names, 1);
    const bool free = !_list->busy(ConflictsList::duplicateKey(duplicate.secondId));
    QPointer<ConflictsList> list(_list);
    const std::string first = duplicate.firstId, second = duplicate.secondId;
    line->addWidget(choice(
        texts.text(QStringLiteral("merge")), kit::ButtonTone::secondary,
        [list, first, second] {
            if (list) list->merge(first, second);
        },
        QStringLiteral("merge-") + id, free));
    line->addWidget(choice(
        texts.text(QStringLiteral("notSame")), kit::ButtonTone::ghost,
        [list, first, second] {
            if (list) list->dismiss(first, second);
        },
        QStringLiteral("not-same-") + id, free));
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
