#include "app/editor/panel/VersionDialogs.h"

#include "app/editor/panel/DiffLinesView.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "core_api/ShownText.h"
#include "data/editor/EditSession.h"
#include "data/editor/EditorFlow.h"
#include "l10n/EditorTexts.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace editor {

namespace {

using kit::T;

constexpr char32_t versionsGlyph = 0xe889; // Material Icons "history"

// Dialog content sizes that make the cards 860 by 460 and 720 by 440.
constexpr QSize kHistoryContent(812, 337);
constexpr QSize kDiffContent(672, 317);

// A bordered box with corners of 6, filled or not.
class Box final : public QWidget {
public:
    explicit Box(bool filled) : _filled(filled) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(T::line(), 1));
        p.setBrush(_filled ? QBrush(T::field()) : Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

private:
    bool _filled;
};

// A hairline in the line colour of the palette in force when drawn.
class Hairline final : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), T::line());
    }
};

// One kept version in the list: when, then size and server; chosen, hovered or plain.
class VersionRow final : public QWidget {
public:
    VersionRow(const QString &when, const QString &line, std::function<void()> onClick) : _onClick(std::move(onClick))
    {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 9, 12, 9);
        column->setSpacing(2);
        _when = new kit::KitLabel(when, T::font(13, 600), &T::text);
        _when->setObjectName(QStringLiteral("history-version-when"));
        _line = new kit::KitLabel(line, T::font(11.5), &T::textMuted);
        column->addWidget(_when);
        column->addWidget(_line);
        setChosen(false);
    }
    void setChosen(bool chosen)
    {
        _chosen = chosen;
        // Roles, not colours: the row follows a change of appearance.
        _when->setColour(chosen ? kit::ColourRole(&T::amber) : kit::ColourRole(&T::text));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The selected-row colour: the accent text on it stays readable in both appearances.
        if (_chosen) p.fillRect(rect(), T::amberWash());
        else if (underMouse()) p.fillRect(rect(), T::hover());
        p.fillRect(QRect(0, height() - 1, width(), 1), T::line());
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onClick) _onClick();
    }

private:
    std::function<void()> _onClick;
    kit::KitLabel *_when;
    kit::KitLabel *_line;
    bool _chosen = false;
};

QWidget *diffArea(const LineDiff &diff, const QString &language, QScrollArea *scroll)
{
    const ET et(language);
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(6, 8, 6, 8);
    column->setSpacing(6);
    if (diff.unaligned) {
        auto *note = new kit::KitLabel(diffNotAlignedText(language), T::font(12), &T::textMuted);
        note->setObjectName(QStringLiteral("diff-not-aligned"));
        note->setWordWrap(true);
        column->addWidget(note);
    }
    column->addWidget(new DiffLinesView(diffHunks(diff.lines), et.t(QStringLiteral("noDifferences"))));
    column->addStretch(1);
    scroll->setWidget(inner);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    return scroll;
}

} // namespace

QCoro::Task<void> showDiffDialog(QWidget *opener, QString language, QString title, QString subtitle, LineDiff diff)
{
    const ET et(language);
    auto *content = new QWidget;
    content->setFixedSize(kDiffContent);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *sub = new kit::KitLabel(subtitle, T::font(12), &T::textMuted);
    sub->setObjectName(QStringLiteral("diff-subtitle"));
    column->addWidget(sub);
    column->addSpacing(10);
    auto *box = new Box(true);
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(1, 1, 1, 1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("diff-scroll"));
    boxColumn->addWidget(diffArea(diff, language, scroll));
    column->addWidget(box, 1);
    auto *close = new kit::PrimaryButton(et.t(QStringLiteral("close")), nullptr);
    close->setObjectName(QStringLiteral("diff-close"));
    close->setOnPressed([close] { kit::closeDialogWith(close, QVariant()); });
    auto *card = new kit::DialogCard(title, content, {close});
    card->setObjectName(QStringLiteral("diff-dialog"));
    auto opening = kit::openDialog(opener, card);
    co_await std::move(opening);
}

HistoryDialog::HistoryDialog(EditSession &session, QString currentText, QString language, QWidget *parent)
    : QWidget(parent), _session(&session), _text(std::move(currentText)), _language(std::move(language))
{
    setObjectName(QStringLiteral("history-dialog"));
    const ET et(_language);
    setFixedSize(kHistoryContent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *where = new kit::ElidedText(core::shownFromServer(session.serverLabel) + QStringLiteral("  ·  ") +
                                          core::shownFromServer(session.path),
                                      T::font(12), &T::textMuted);
    where->setObjectName(QStringLiteral("history-where"));
    column->addWidget(where);
    column->addSpacing(10);
    auto *body = new QWidget;
    _stack = new QStackedLayout(body);
    column->addWidget(body, 1);

    _loading = new QLabel(QStringLiteral("…"));
    _loading->setObjectName(QStringLiteral("history-loading"));
    static_cast<QLabel *>(_loading)->setAlignment(Qt::AlignCenter);
    _stack->addWidget(_loading);
    _errorLabel = new QLabel;
    _errorLabel->setObjectName(QStringLiteral("history-error"));
    _errorLabel->setAlignment(Qt::AlignCenter);
    _errorLabel->setWordWrap(true);
    _stack->addWidget(_errorLabel);
    _empty = new kit::EmptyState(kit::AnyIcon::Source(versionsGlyph), et.t(QStringLiteral("historyEmpty")),
                                 et.t(QStringLiteral("historyEmptyText")));
    _empty->setObjectName(QStringLiteral("history-empty"));
    _stack->addWidget(_empty);

    _box = new Box(false);
    auto *row = new QHBoxLayout(_box);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    auto *listScroll = new QScrollArea;
    listScroll->setFixedWidth(230);
    listScroll->setFrameShape(QFrame::NoFrame);
    listScroll->setWidgetResizable(true);
    auto *list = new QWidget;
    _rows = new QVBoxLayout(list);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    _rows->addStretch(1);
    listScroll->setWidget(list);
    row->addWidget(listScroll);
    auto *divider = new Hairline;
    divider->setFixedWidth(1);
    row->addWidget(divider);
    auto *right = new QWidget;
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);
    _header = new kit::KitLabel(et.t(QStringLiteral("changesTitle")), T::font(12, 500), &T::textMuted);
    _header->setObjectName(QStringLiteral("history-counts"));
    _header->setFixedHeight(34);
    _header->setContentsMargins(12, 0, 12, 0);
    rightColumn->addWidget(_header);
    auto *line = new Hairline;
    line->setFixedHeight(1);
    rightColumn->addWidget(line);
    _diffScroll = new QScrollArea;
    _diffScroll->setObjectName(QStringLiteral("history-diff"));
    _diffScroll->setFrameShape(QFrame::NoFrame);
    _diffScroll->setWidgetResizable(true);
    _diffScroll->setWidget(new QWidget);
    rightColumn->addWidget(_diffScroll, 1);
    row->addWidget(right, 1);
    _stack->addWidget(_box);

    _close = new kit::FlatButton(et.t(QStringLiteral("close")), nullptr);
    _close->setObjectName(QStringLiteral("history-close"));
    kit::ButtonFrame *closeButton = _close;
    _close->setOnPressed([closeButton] { kit::closeDialogWith(closeButton, QVariant()); });
    _restore = new kit::PrimaryButton(et.t(QStringLiteral("restore")), nullptr);
    _restore->setObjectName(QStringLiteral("history-restore"));
    refreshButtons();
    load();
}

QCoro::Task<std::optional<FileVersion>> HistoryDialog::run(QWidget *opener, EditSession &session, QString currentText,
                                                           QString language)
{
    const ET et(language);
    auto *dialog = new HistoryDialog(session, std::move(currentText), language);
    auto *card = new kit::DialogCard(et.t(QStringLiteral("historyTitle")), dialog,
                                     {dialog->closeButton(), dialog->restoreButton()});
    card->setObjectName(QStringLiteral("history-card"));
    auto opening = kit::openDialog(opener, card);
    const std::optional<QVariant> answer = co_await std::move(opening);
    if (!answer || !answer->isValid()) co_return std::nullopt;
    co_return answer->value<FileVersion>();
}

QString HistoryDialog::countsText() const
{
    const ET et(_language);
    const QString title = et.t(QStringLiteral("changesTitle"));
    if (_readError) return title + QStringLiteral(": ") + *_readError;
    if (!_counts) return title;
    return title + QStringLiteral(": ") +
        et.t(QStringLiteral("diffCounts"),
             {{QStringLiteral("added"), QString::number(_counts->added)},
              {QStringLiteral("removed"), QString::number(_counts->removed)}});
}

QCoro::Task<void> HistoryDialog::load()
{
    QPointer<HistoryDialog> self(this);
    _stack->setCurrentWidget(_loading);
    if (!_session) co_return;
    try {
        QList<FileVersion> versions = co_await _session->versions();
        if (!self) co_return;
        _versions = std::move(versions);
    } catch (const std::exception &e) {
        if (!self) co_return;
        _error = core::shownError(e, core::ShownLines::first);
        _errorLabel->setText(*_error);
        QPalette p = _errorLabel->palette();
        p.setColor(QPalette::WindowText, T::danger());
        _errorLabel->setPalette(p);
        _stack->setCurrentWidget(_errorLabel);
        emit stateChanged();
        co_return;
    }
    showList();
    if (!_versions->isEmpty()) choose(_versions->first());
    emit stateChanged();
}

void HistoryDialog::showList()
{
    if (_versions->isEmpty()) {
        _stack->setCurrentWidget(_empty);
        return;
    }
    const ET et(_language);
    for (const FileVersion &version : *_versions) {
        const QString line = et.t(QStringLiteral("sizeLine"),
                                  {{QStringLiteral("size"), editorSize(version.size)},
                                   {QStringLiteral("server"), core::shownFromServer(version.serverLabel)}});
        auto *row = new VersionRow(versionWhen(_language, version.time), line, [this, version] { choose(version); });
        row->setObjectName(QStringLiteral("history-version-") + version.id);
        _rows->insertWidget(_rows->count() - 1, row);
    }
    _stack->setCurrentWidget(_box);
}

void HistoryDialog::choose(const FileVersion &version)
{
    _chosen = version;
    _counts.reset();
    _readError.reset();
    _unaligned = false;
    for (auto *row : findChildren<QWidget *>(QRegularExpression(QStringLiteral("^history-version-"))))
        if (auto *r = dynamic_cast<VersionRow *>(row))
            r->setChosen(r->objectName() == QStringLiteral("history-version-") + version.id);
    _diffScroll->setWidget(new QWidget);
    _header->setText(countsText());
    refreshButtons();
    compareWith(version);
}

QCoro::Task<void> HistoryDialog::compareWith(FileVersion version)
{
    QPointer<HistoryDialog> self(this);
    _comparing = true;
    std::optional<QString> old;
    try {
        old = co_await _session->versionText(version);
    } catch (const std::exception &e) {
        if (!self || !_chosen || _chosen->id != version.id) co_return;
        _readError = core::shownError(e, core::ShownLines::first);
        _comparing = false;
        _header->setText(countsText());
        refreshButtons();
        emit stateChanged();
        co_return;
    }
    if (!self || !_chosen || _chosen->id != version.id) co_return;
    const QString before = old.value_or(QString());
    LineDiff diff = co_await compareLinesAway(before, _text);
    // A later click wins: an answer for a version no longer chosen is dropped.
    if (!self || !_chosen || _chosen->id != version.id) co_return;
    _comparing = false;
    _counts = diffCounts(diff.lines);
    _unaligned = diff.unaligned;
    _header->setText(countsText());
    showDifferences(diff);
    refreshButtons();
    emit stateChanged();
}

void HistoryDialog::showDifferences(const LineDiff &diff)
{
    auto *scroll = _diffScroll;
    diffArea(diff, _language, scroll);
}

void HistoryDialog::refreshButtons()
{
    if (_chosen && !_readError) {
        const FileVersion version = *_chosen;
        kit::ButtonFrame *restore = _restore;
        _restore->setOnPressed([restore, version] { kit::closeDialogWith(restore, QVariant::fromValue(version)); });
    } else {
        _restore->setOnPressed(nullptr);
    }
}

} // namespace editor
