#pragma once

// What is asked before a saved workgroup reopens, desktop and phone alike: the production hosts
// and the hosts of vaults whose sender is not verified, each shell putting the question in its own
// dialog.

#include "data/teams/WorkgroupTexts.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vault {
class AppData;
class Workgroup;
} // namespace vault

namespace teams {

// The hosts a reopening would connect to without a question of their own: the production hosts
// and the hosts of vaults whose sender is not verified; titles in the vault's host order.
struct OpenChecks {
    QStringList production;
    QStringList unverified;
    int leftOut = 0;
    int live = 0;
};
OpenChecks checkBeforeOpening(const vault::AppData &data, const vault::Workgroup &workgroup);

// The question before such a reopening: those hosts listed once each, a warning line for each
// kind; none when there are neither.
struct OpenQuestion {
    QString title;
    QString block;
    QStringList warnings;
    QString confirm;
};
std::optional<OpenQuestion> openQuestion(const OpenChecks &checks, const WorkgroupTexts &t);

} // namespace teams
