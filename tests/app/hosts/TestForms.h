#pragma once

#include "app/hosts/HostsPageHooks.h"
#include "app/kit/Inspector.h"
#include "tests/support/KeptPoint.h"

#include <functional>
#include <memory>

namespace hosts_test {

// The editors a test wants: the plain ServerEditor unless the test makes the hosts' own.
class MadeEditors final : public hosts::ServerEditors {
public:
    using HostMaker = std::function<std::unique_ptr<hosts::ServerEditor>(std::shared_ptr<vault::Host>, bool isNew)>;
    explicit MadeEditors(HostMaker host = {}) : _host(std::move(host)) { }
    std::unique_ptr<hosts::ServerEditor> host(vault::AppData &, std::shared_ptr<vault::Host> host, bool isNew) override
    {
        return _host ? _host(std::move(host), isNew) : std::make_unique<hosts::ServerEditor>(std::move(host), isNew);
    }
    std::unique_ptr<hosts::ServerEditor> group(vault::AppData &, std::shared_ptr<vault::HostGroup> group) override
    {
        return std::make_unique<hosts::ServerEditor>(std::move(group));
    }

private:
    HostMaker _host;
};

// The inspector frame of a form, titled by its editor, with no fields.
class FramedForm final : public hosts::ServerForm {
public:
    QWidget *inspector(hosts::PageServices, hosts::ServerEditor &editor, hosts::FormActions actions) override
    {
        kit::Inspector::Params frame;
        frame.title = editor.name(QStringLiteral("en"));
        frame.onClose = actions.close;
        return new kit::Inspector(frame);
    }
};

// The hosts page's form points for one test, filled with the ones above, and given back after it.
class TestForms {
public:
    TestForms()
    {
        hosts::serverEditors().provide<MadeEditors>();
        hosts::serverForm().provide<FramedForm>();
    }
    void makeHosts(MadeEditors::HostMaker maker) { hosts::serverEditors().provide<MadeEditors>(std::move(maker)); }

private:
    testing_support::KeptPoint<hosts::ServerEditors> _editors{hosts::serverEditors()};
    testing_support::KeptPoint<hosts::ServerForm> _form{hosts::serverForm()};
};

} // namespace hosts_test
