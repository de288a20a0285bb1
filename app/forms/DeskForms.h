#pragma once

#include "app/hosts/HostsPageHooks.h"

class QWidget;

namespace forms {

// The hosts page's editors and inspector forms: ServerEdit for hosts and groups, and the host or
// group form for the edit shown.
QWidget *inspectorForm(hosts::PageServices services, hosts::ServerEditor &editor, hosts::FormActions actions);
// Fills the hosts page's form point with the form above.
void joinFormToPage();

} // namespace forms
