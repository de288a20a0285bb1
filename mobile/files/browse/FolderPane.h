#pragma once

#include "mobile/files/browse/BrowseSession.h"

#include <QWidget>

#include <memory>

namespace mobile {
class PhoneNavigator;
}

namespace mobile::files {

// A browse session inside a region of a larger screen: the tablet split pane's files half. It
// holds a navigator of its own whose first page is the session's root folder page, so moving
// between folders leaves the rest of the window as it is.
class FolderPane final : public QWidget {
    Q_OBJECT

public:
    FolderPane(BrowseServices services, std::shared_ptr<BrowseSession> session, const QString &title,
               QWidget *parent = nullptr);
    ~FolderPane() override;

    PhoneNavigator *navigator() const { return _navigator; }
    const std::shared_ptr<BrowseSession> &session() const { return _session; }

protected:
    bool focusNextPrevChild(bool next) override;

private:
    std::shared_ptr<BrowseSession> _session;
    PhoneNavigator *_navigator;
};

} // namespace mobile::files
