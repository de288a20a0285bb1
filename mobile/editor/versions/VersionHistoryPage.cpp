#include "mobile/editor/versions/VersionHistoryPage.h"

#include "core_api/ShownText.h"
#include "data/ServerText.h"
#include "data/editor/EditSession.h"
#include "data/editor/EditorFlow.h"
#include "l10n/EditorTexts.h"
#include "mobile/editor/versions/Spinner.h"
#include "mobile/editor/versions/VersionPage.h"
#include "mobile/kit/GroupHeader.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/Ws.h"

#include "app/kit/AnyIcon.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace mobile {

namespace {

// Material Icons code points.
constexpr char32_t warningIcon = 0xe002, clockIcon = 0xe8b5;

// The clock at the start of a version's tile, 22 high in the accent colour of the appearance in
// force when it paints.
class ClockMark final : public QWidget {
public:
    ClockMark() { setFixedSize(28, 28); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        kit::AnyIcon::paint(p, clockIcon, QRectF(3, 3, 22, 22), Ws::accent.resolve(this));
    }
};

// The view with space around it.
QWidget *padded(QWidget *view, const QMargins &margins)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(margins);
    column->addWidget(view);
    return box;
}

// Carries a page's result to the one who waits for it, after the page is gone.
class HistoryResult final : public QObject {
    Q_OBJECT
public:
    std::optional<editor::FileVersion> version;
signals:
    void ready();
};

} // namespace

VersionHistoryPage::VersionHistoryPage(editor::EditSession &session, QString text, QString name, QString language,
                                       std::function<void(std::optional<editor::FileVersion>)> onDone, QWidget *parent)
    : QWidget(parent), _session(&session), _text(std::move(text)), _language(std::move(language)),
      _onDone(std::move(onDone))
{
    setObjectName(QStringLiteral("history-page"));
    const editor::ET texts(_language);
    auto *body = new QWidget;
    _body = new QVBoxLayout(body);
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(0);
    LargePage::Options options;
    options.back = appdata::shownFromServer(name);
    _page = new LargePage(texts.t(QStringLiteral("historyTitle")), {body}, options);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_page);
    rebuild();
    load();
}

VersionHistoryPage::~VersionHistoryPage() { finish(std::nullopt); }

QCoro::Task<std::optional<editor::FileVersion>> VersionHistoryPage::open(PhoneNavigator &navigator,
                                                                         editor::EditSession &session, QString text,
                                                                         QString name, QString language)
{
    auto *result = new HistoryResult;
    QPointer<HistoryResult> guard(result);
    auto *page = new VersionHistoryPage(session, std::move(text), std::move(name), std::move(language),
                                        [guard](std::optional<editor::FileVersion> version) {
                                            if (!guard) return;
                                            guard->version = std::move(version);
                                            // Told after the page's own closing is over.
                                            QMetaObject::invokeMethod(guard, &HistoryResult::ready,
                                                                      Qt::QueuedConnection);
                                        });
    navigator.push(page);
    co_await qCoro(result, &HistoryResult::ready);
    std::optional<editor::FileVersion> version = std::move(result->version);
    result->deleteLater();
    co_return version;
}

QCoro::Task<void> VersionHistoryPage::load()
{
    QPointer<VersionHistoryPage> self(this);
    if (!_session) co_return;
    try {
        QList<editor::FileVersion> versions = co_await _session->versions();
        if (!self) co_return;
        _versions = std::move(versions);
    } catch (const std::exception &e) {
        if (!self) co_return;
        _error = core::shownError(e, core::ShownLines::first);
    }
    rebuild();
}

QString VersionHistoryPage::whenLine(const editor::FileVersion &version) const
{
    return editor::versionWhen(_language, version.time);
}

QString VersionHistoryPage::sizeLine(const editor::FileVersion &version) const
{
    return editor::ET(_language).t(QStringLiteral("sizeLine"),
                                   {{QStringLiteral("size"), editor::editorSize(version.size)},
                                    {QStringLiteral("server"), appdata::shownFromServer(version.serverLabel)}});
}

void VersionHistoryPage::rebuild()
{
    while (QLayoutItem *item = _body->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const editor::ET texts(_language);
    if (_session) {
        auto *where = new TextBlock(
            appdata::shownFromServer(_session->serverLabel + QStringLiteral(": ") + _session->path),
            Ws::footnote.sized(13), Ws::secondary, 2);
        where->setObjectName(QStringLiteral("history-where"));
        _body->addWidget(padded(where, QMargins(20, 0, 20, 4)));
    }
    if (_error) {
        auto *failed = new EmptyView(warningIcon, texts.t(QStringLiteral("historyTitle")), *_error);
        failed->setObjectName(QStringLiteral("history-error"));
        _body->addWidget(failed, 1);
    } else if (!_versions) {
        _body->addWidget(new PageSpinner(13, QStringLiteral("history-loading")), 1);
    } else if (_versions->isEmpty()) {
        auto *empty = new EmptyView(kit::QvGlyph::history, texts.t(QStringLiteral("historyEmpty")),
                                    texts.t(QStringLiteral("historyEmptyText")));
        empty->setObjectName(QStringLiteral("history-empty"));
        _body->addWidget(empty, 1);
    } else {
        std::vector<QWidget *> tiles;
        for (const auto &version : *_versions) {
            Tile::Parts parts;
            parts.leading = new ClockMark;
            parts.title = new TextBlock(whenLine(version), Ws::body, Ws::label, 1);
            parts.subtitle = new TextBlock(sizeLine(version), Ws::footnote.sized(13), Ws::secondary, 1);
            parts.trailing = new TileChevron;
            parts.key = QStringLiteral("history-version-") + version.id;
            QPointer<VersionHistoryPage> self(this);
            parts.onTap = [self, version] {
                if (self) self->openVersion(version);
            };
            tiles.push_back(new Tile(std::move(parts)));
        }
        auto *section = new Section(tiles, {});
        section->setContentsMargins(0, 12, 0, 0);
        _body->addWidget(section);
        _body->addStretch(1);
    }
}

void VersionHistoryPage::openVersion(const editor::FileVersion &version)
{
    if (!_session) return;
    Haptic::select();
    PhoneNavigator *navigator = PhoneNavigator::of(this);
    if (!navigator) return;
    QPointer<VersionHistoryPage> self(this);
    navigator->push(new VersionPage(*_session, version, _text, _language, [self, version](bool used) {
        if (!used || !self) return;
        // Closes after the version page's own closing is over.
        QTimer::singleShot(0, self, [self, version] {
            if (!self) return;
            self->finish(version);
            if (PhoneNavigator *nav = PhoneNavigator::of(self)) nav->pop();
        });
    }));
}

void VersionHistoryPage::finish(std::optional<editor::FileVersion> version)
{
    if (!_onDone) return;
    auto done = std::move(_onDone);
    _onDone = nullptr;
    done(std::move(version));
}

} // namespace mobile

#include "VersionHistoryPage.moc"
