#pragma once

#include "data/NavSections.h"

#include <QWidget>

#include <functional>

namespace shell {

// The settings window's list of rows (account, devices, team, the settings groups, feedback,
// about) with the shown row marked; choosing a row hands it to the sheet, which shows it or,
// for a row it does not show itself, leaves the page as it is.
class SettingsRowList final : public QWidget {
    Q_OBJECT
public:
    SettingsRowList(const appdata::ProfileRow &shown, std::function<void(const appdata::ProfileRow &)> choose,
                    const QString &language, QWidget *parent = nullptr);
    void setShown(const appdata::ProfileRow &shown);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<QWidget *> _rows;
};

} // namespace shell
