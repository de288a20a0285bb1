#include "mobile/files/browse/FolderPane.h"

#include "mobile/files/browse/FolderPage.h"
#include "mobile/kit/PhoneNavigator.h"
#include "tablet/SplitPane.h"

#include <QVBoxLayout>

namespace mobile::files {

FolderPane::FolderPane(BrowseServices services, std::shared_ptr<BrowseSession> session, const QString &title,
                       QWidget *parent)
    : QWidget(parent), _session(std::move(session)), _navigator(new PhoneNavigator(this))
{
    setObjectName(QStringLiteral("folder-pane"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_navigator);
    FolderPage::Options options;
    // A pane made again for a session it showed before starts where that one was.
    options.path = std::exchange(_session->resumePath, std::nullopt);
    options.backTitle = title;
    options.isRoot = true;
    options.inPane = true;
    _navigator->push(new FolderPage(services, _session, options));
}

FolderPane::~FolderPane()
{
    // While the split pane still holds the session, the pane only leaves the detail for now (the
    // terminal shows, or the window stops being split): the connection stays, and the next page
    // of the session starts in this folder.
    tablet::SplitPane *split = tablet::SplitPane::current();
    if (split && split->session() == _session.get()) {
        _session->resumePath = _session->currentPath();
        _session->moved = true;
    }
}

bool FolderPane::focusNextPrevChild(bool next)
{
    // Keyboard focus cycles within the pane instead of leaving it.
    QWidget *start = focusWidget();
    QWidget *candidate = start ? (next ? start->nextInFocusChain() : start->previousInFocusChain()) : nullptr;
    while (candidate && candidate != start) {
        if (isAncestorOf(candidate) && candidate->isVisibleTo(this) && (candidate->focusPolicy() & Qt::TabFocus)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
    }
    return true;
}

} // namespace mobile::files
