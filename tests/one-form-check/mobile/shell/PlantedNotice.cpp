// Not compiled: a page telling that a part is missing, where the entry should be left out.
#include "mobile/kit/NoticePage.h"

QWidget *historyPage(const QString &language)
{
    // fault:
    static constexpr const char *text = "This part of the app is not available yet.";
    const QString title = QStringLiteral("Command history");
    // fault:
    const QString line = QString::fromUtf8("Cette partie de l’app n’est pas encore disponible.");
    auto *page = new mobile::NoticePage(mobile::phoneicon::info, title, line);
    // fault:
    page->setObjectName(QStringLiteral("page-unavailable"));
    return page;
}

void openHistory(QWidget *context, const QString &language)
{
    // fault:
    mobile::hosts::showUnavailable(context, QStringLiteral("Command history"), language);
}

// A note about an entry that is "not available yet" in a comment is no page.
QString editorMissing() { return QStringLiteral("The editor is not available in this version."); }
