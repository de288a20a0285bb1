// The bindings against core libraries: one that declares every operation and implements none, so
// that each descriptor's id, name, kind and failure encoding meet the dispatcher's; and the real
// libzelvik.so through the typed functions.

#include "core_api/Zelvik.h"
#include "core_api/modules/Send.h"
#include "core_api/modules/Share.h"
#include "core_api/modules/Terminal.h"
#include "core_api/modules/Tools.h"
#include "tests/core_api/bindings/DeclaredCalls.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace bindings_core_test;

TEST(BindingDeclarations, EveryOperationAnswersByNameThatItIsNotAvailable)
{
    core::Zelvik zelvik(coreIn(QV_DECLARED_CORE_DIR));
    awaitTask(zelvik.init());
    const auto &api = zelvik.api();
    static_assert(kDeclaredSlices == 4);
    const int checked = checkDeclaredSlice0(api) + checkDeclaredSlice1(api) + checkDeclaredSlice2(api) +
        checkDeclaredSlice3(api);
    EXPECT_EQ(checked, int(wire::ops::kOperationCount) - 1);
}

// The process-wide bindings over the real core library of this build.
void initRealCore()
{
    static const bool done = [] {
        awaitTask(core::Zelvik::instance().init());
        return true;
    }();
    (void)done;
}

TEST(BindingRealCore, HandsOutIdsThatNeverRepeatAcrossSessionsAndToolConnections)
{
    initRealCore();
    const uint64_t session = core::terminal::newSessionId();
    const uint64_t tool = core::tools::newToolId();
    const uint64_t later = core::terminal::newSessionId();
    EXPECT_GE(session, 1u);
    EXPECT_LT(session, tool);
    EXPECT_LT(tool, later);
}

// A call that this build cannot serve ends promptly with a failure that names the operation,
// whatever its kind: no crash, no reply that never comes.
TEST(BindingRealCore, ACallTheBuildCannotServeFailsClearly)
{
    initRealCore();
    auto check = [](const std::string &operation, const std::string &failure) {
        EXPECT_NE(failure, "(no failure)") << operation;
        EXPECT_NE(failure, "(no end)") << operation;
        if (contains(failure, "not available")) {
            EXPECT_TRUE(contains(failure, operation)) << failure;
        }
    };
    auto failureOf = [](auto &&call) -> std::string {
        try {
            call();
        } catch (const std::exception &e) {
            return e.what();
        }
        return "(no failure)";
    };
    check("share.shareEntryKind", failureOf([] { core::share::shareEntryKind("not a share"); }));
    check("send.sendBlocked", failureOf([] { awaitTask(core::send::sendBlocked(), kReplyTimeoutMs); }));
    check("share.shareGuestOpen", endOf(core::share::shareGuestOpen(core::terminal::newSessionId())));
}

} // namespace
