#pragma once

#include "app/kit/ExtensionPoint.h"
#include "data/NavSections.h"

#include <QFont>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace app {
class OpenVault;
}

namespace mobile {
class LargePage;
}

namespace mobile::accountpage {

// The pages of the profile tab's rows, of the phone shell's join: opens a row's page over the tab
// (pushed on its navigator). While none is there a tap on a row opens nothing.
class ProfilePages {
public:
    virtual ~ProfilePages() = default;
    virtual void open(QWidget *context, app::OpenVault &vault, const appdata::ProfileRow &row) = 0;
};
kit::ExtensionPoint<ProfilePages> &profilePages();

// A row's second line lent by another area: the security row's (how the app lock unlocks, of the
// app lock's join) and the team row's (the team's name, or that access is awaited, of the teams'
// join). While none is there the row has none.
class ProfileValue {
public:
    virtual ~ProfileValue() = default;
    virtual std::optional<QString> value(app::OpenVault &vault, const QString &language) = 0;
    // Calls `changed`, while `context` lives, whenever the value may have changed.
    virtual void follow(app::OpenVault &vault, QObject *context, std::function<void()> changed) = 0;
};
kit::ExtensionPoint<ProfileValue> &securityValue();
kit::ExtensionPoint<ProfileValue> &teamValue();
// The about row's "Update ready" while an update waits (of the account's join, over the shell's
// updates); none otherwise, and the row shows the app's version.
kit::ExtensionPoint<ProfileValue> &updateValue();

// The largest text of `text` that fits `width` on one line: the size lowered from `size` down to
// `smallest`, then, for an e-mail address, the start of its local part cut before "…" and the
// whole domain; `chosen` gets the size used.
QString fitOneLine(const QString &text, QFont font, int size, int smallest, int width, int *chosen = nullptr);

// The "Profile" tab of the phone: the account card (sign in or make an account; or the account's
// address and sync state, opening the account page), "Link a device" while linked, the team, the
// six settings groups, feedback and about. Keys: "profile-no-account", "profile-create-account",
// "profile-sign-in", "profile-account", "profile-email", "profile-sync", "profile-add-device",
// "profile-team", "profile-settings", "profile-group-" and the group, "profile-feedback",
// "profile-about".
//
// Given a show action (the tablet settings sheet's), the tab is compact: a row the action shows
// beside the tab opens nothing of its own and is marked as the one shown ("-selected" after its
// key, its icon in the accent colour; the card on the chosen colour for the account).
class ProfileTab final : public QWidget {
    Q_OBJECT

public:
    // Answers true when it shows the row's page itself.
    using Show = std::function<bool(const appdata::ProfileRow &)>;

    ProfileTab(app::OpenVault &vault, QString language, Show show = {},
               std::optional<appdata::ProfileRow> shown = std::nullopt, QWidget *parent = nullptr);

    static QString keyOf(const appdata::ProfileRow &row);
    bool compact() const { return bool(_show); }
    const std::optional<appdata::ProfileRow> &shown() const { return _shown; }
    void setShown(std::optional<appdata::ProfileRow> row);
    void open(const appdata::ProfileRow &row);

private:
    void rebuild();
    // A sync pass (its state goes syncing, then up to date) or a vault change: the rows are made
    // again only when what they show besides the sync's state changed, so that a row under the
    // finger stays; the card's sync line follows in place.
    void refresh();
    QString shape() const;
    bool followSync();
    QWidget *card();

    app::OpenVault &_vault;
    QString _language;
    Show _show;
    std::optional<appdata::ProfileRow> _shown;
    LargePage *_page = nullptr;
    QVBoxLayout *_column = nullptr;
    bool _queued = false;
    QString _shape;
};

} // namespace mobile::accountpage
