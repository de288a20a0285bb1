#include "mobile/editor/versions/DiffPage.h"

#include "data/ServerText.h"
#include "l10n/EditorTexts.h"
#include "mobile/editor/versions/DiffView.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"

#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace mobile {

DiffPage::DiffPage(const QString &title, const QString &subtitle, QList<editor::DiffHunk> hunks,
                   const QString &language, QWidget *parent)
    : QWidget(parent), _heading(title + QLatin1Char('\n') + subtitle)
{
    setObjectName(QStringLiteral("diff-page"));
    const editor::ET texts(language);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *headingBox = new QWidget;
    auto *headingColumn = new QVBoxLayout(headingBox);
    headingColumn->setContentsMargins(20, 4, 20, 10);
    headingColumn->setSpacing(0);
    // One line each: the text view keeps no line breaks of its own.
    for (const QString &line : {title, subtitle}) {
        auto *heading = new TextBlock(line, Ws::footnote.sized(13), Ws::secondary, 2);
        heading->setObjectName(QStringLiteral("diff-heading"));
        headingColumn->addWidget(heading);
    }
    column->addWidget(headingBox);
    auto *view = new DiffView(std::move(hunks), texts.t(QStringLiteral("noDifferences")));
    auto *margin = new QWidget;
    auto *row = new QVBoxLayout(margin);
    row->setContentsMargins(16, 0, 16, 0);
    row->addWidget(new DiffCard(view));
    column->addWidget(margin);
    column->addStretch(1);

    LargePage::Options options;
    options.back = texts.t(QStringLiteral("cancel"));
    auto *page = new LargePage(texts.t(QStringLiteral("changesTitle")), {body}, options);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);
}

QCoro::Task<void> DiffPage::open(PhoneNavigator &navigator, QString title, QString subtitle,
                                 QList<editor::DiffHunk> hunks, QString language)
{
    auto *page = new DiffPage(title, subtitle, std::move(hunks), language);
    // Told once the page's own destruction is over.
    auto *gone = new QTimer;
    gone->setSingleShot(true);
    QObject::connect(page, &QObject::destroyed, gone, [gone] { gone->start(0); });
    navigator.push(page);
    co_await qCoro(gone, &QTimer::timeout);
    gone->deleteLater();
}

} // namespace mobile
