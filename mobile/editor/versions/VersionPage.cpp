#include "mobile/editor/versions/VersionPage.h"

#include "core_api/ShownText.h"
#include "data/editor/EditSession.h"
#include "data/editor/EditorFlow.h"
#include "l10n/EditorTexts.h"
#include "mobile/editor/versions/DiffView.h"
#include "mobile/editor/versions/Spinner.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace mobile {

namespace {

constexpr char32_t restoreIcon = 0xe8b3; // Material Icons "restore"

} // namespace

VersionPage::VersionPage(editor::EditSession &session, editor::FileVersion version, QString text, QString language,
                         std::function<void(bool)> onDone, QWidget *parent)
    : QWidget(parent), _session(&session), _version(std::move(version)), _text(std::move(text)),
      _language(std::move(language)), _onDone(std::move(onDone))
{
    setObjectName(QStringLiteral("version-page"));
    const editor::ET texts(_language);
    auto *body = new QWidget;
    _body = new QVBoxLayout(body);
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(0);
    _counts = new TextBlock(countsText(), Ws::footnote.sized(13), Ws::secondary, 2);
    _counts->setObjectName(QStringLiteral("history-counts"));
    auto *countsBox = new QWidget;
    auto *countsColumn = new QVBoxLayout(countsBox);
    countsColumn->setContentsMargins(20, 0, 20, 10);
    countsColumn->addWidget(_counts);
    _body->addWidget(countsBox);
    _waiting = new PageSpinner(10, QStringLiteral("history-diff-loading"));
    _body->addWidget(_waiting);
    // Room for the last lines to scroll above the floating button.
    auto *room = new QWidget;
    room->setFixedHeight(76);
    _body->addWidget(room);
    _body->addStretch(1);

    LargePage::Options options;
    options.back = texts.t(QStringLiteral("history"));
    _page = new LargePage(editor::versionWhen(_language, _version.time), {body}, options);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_page);

    makeRestore(true);
    computeDifferences();
}

void VersionPage::makeRestore(bool enabled)
{
    const editor::ET texts(_language);
    PhoneButton::Options buttonOptions;
    buttonOptions.icon = restoreIcon;
    buttonOptions.key = QStringLiteral("history-restore");
    std::function<void()> action;
    if (enabled) action = [this] { restore(); };
    delete _restore;
    _restore = new PhoneButton(texts.t(QStringLiteral("restore")), std::move(action), buttonOptions, this);
    _restore->setGeometry(16, height() - 12 - 50, width() - 32, 50);
    _restore->show();
    _restore->raise();
}

VersionPage::~VersionPage() { finish(false); }

QString VersionPage::countsText() const
{
    const editor::ET texts(_language);
    const QString title = texts.t(QStringLiteral("changesTitle"));
    if (!_lines) return title;
    const editor::DiffCounts counts = editor::diffCounts(*_lines);
    return title + QStringLiteral(": ") +
        texts.t(QStringLiteral("diffCounts"),
                {{QStringLiteral("added"), QString::number(counts.added)},
                 {QStringLiteral("removed"), QString::number(counts.removed)}});
}

QCoro::Task<void> VersionPage::computeDifferences()
{
    QPointer<VersionPage> self(this);
    if (!_session) co_return;
    std::optional<QString> old;
    try {
        old = co_await _session->versionText(_version);
    } catch (const std::exception &e) {
        if (!self) co_return;
        // Bytes that cannot be read cannot be written back either: the page says why, and
        // Restore is off.
        _readError = core::shownError(e, core::ShownLines::first);
        _counts->setText(*_readError);
        _waiting->hide();
        makeRestore(false);
        co_return;
    }
    if (!self) co_return;
    // Away from the screen: two long texts far apart take a while to compare.
    const QString before = old.value_or(QString());
    editor::LineDiff diff = co_await editor::compareLinesAway(before, _text);
    if (!self) co_return;
    _lines = std::move(diff.lines);
    _unaligned = diff.unaligned;
    showDifferences();
}

void VersionPage::showDifferences()
{
    const editor::ET texts(_language);
    _counts->setText(_unaligned ? countsText() + QLatin1Char('\n') + editor::diffNotAlignedText(_language)
                                : countsText());
    _waiting->hide();
    auto *view = new DiffView(editor::diffHunks(*_lines), texts.t(QStringLiteral("noDifferences")));
    auto *card = new DiffCard(view);
    auto *margin = new QWidget;
    auto *row = new QVBoxLayout(margin);
    row->setContentsMargins(16, 0, 16, 0);
    row->addWidget(card);
    _body->insertWidget(_body->indexOf(_waiting) + 1, margin);
}

void VersionPage::restore()
{
    if (_readError) return;
    finish(true);
    if (PhoneNavigator *navigator = PhoneNavigator::of(this)) navigator->pop();
}

void VersionPage::finish(bool used)
{
    if (!_onDone) return;
    auto done = std::move(_onDone);
    _onDone = nullptr;
    done(used);
}

void VersionPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int height = 50;
    _restore->setGeometry(16, this->height() - 12 - height, width() - 32, height);
    _restore->raise();
}

} // namespace mobile
