#pragma once

#include "mobile/kit/PhoneNavigator.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace tablet {

class TabletFormSheet;

// One row of the profile tab, as far as the tablet settings sheet tells rows apart.
enum class ProfileRowKind { account, group, addDevice, team, about, other };

struct ProfileRow {
    ProfileRowKind kind = ProfileRowKind::group;
    // The settings group of a group row ("general", "appearance", …); the name of another row.
    QString name = QStringLiteral("general");

    bool operator==(const ProfileRow &) const = default;
};

// The settings sheet of the tablet forms: the profile tab's rows in a column 340 wide on the
// left, the shown row's page on the right in a navigator of its own. The list and the pages come
// from the profile and settings screens; a side they give nothing for stays empty.
class TabletSettings final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kListWidth = 340;

    struct Pages {
        // The profile rows, told to call show() when a row is chosen.
        std::function<QWidget *(TabletSettings &)> list;
        // The page of a row.
        std::function<QWidget *(const ProfileRow &)> page;
    };

    TabletSettings(ProfileRow row, Pages pages, QWidget *parent = nullptr);

    // Opens the sheet (1000 by 760) over the opener's window with the given row first: with
    // none, the account page when account is set, else the general settings. While a sheet is
    // open a second request is ignored and answers the open sheet.
    static TabletFormSheet *open(QWidget *opener, Pages pages, bool account = false,
                                 std::optional<ProfileRow> row = std::nullopt);
    // The settings sheet open now, or none.
    static TabletFormSheet *openSheet();

    // Shows the row's page in the sheet, answering true, for the rows the sheet shows itself;
    // any other row changes nothing and answers false (the profile tab handles it).
    bool show(const ProfileRow &row);
    const ProfileRow &shown() const { return _shown; }
    QWidget *list() const { return _list; }
    mobile::PhoneNavigator *pageNavigator() const { return _navigator; }

Q_SIGNALS:
    void shownChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildPage();
    void place();

    Pages _pages;
    ProfileRow _shown;
    QWidget *_list;
    QWidget *_separator;
    QPointer<mobile::PhoneNavigator> _navigator;
};

} // namespace tablet
