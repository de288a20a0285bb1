// The bindings against core libraries: one that declares every operation and implements none, so
// that each descriptor's id, name, kind and failure encoding meet the dispatcher's; and the real
// libzelvik.so through the typed functions.

#include "core_api/Zelvik.h"
#include "core_api/modules/Send.h"
#include "core_api/modules/Share.h"
#include "core_api/modules/Terminal.h"
#include "core_api/modules/Tools.h"
#include "core_api/wire/ops/AllOps.h"
#include "tests/support/AwaitTask.h"

#include <gtest/gtest.h>

#include <QObject>

#include <string>
#include <tuple>

using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

constexpr int kReplyTimeoutMs = 5000;

core::ZelvikLibrary::Candidates coreIn(const std::string &folder)
{
    core::ZelvikLibrary::Candidates c;
    c.developmentPath = folder + "/libzelvik.so";
    c.builderName = folder + "/no-builder-here.so";
    c.releaseName = folder + "/no-release-here.so";
    return c;
}

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

std::string textOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "(not an exception)";
    }
}

// Listens to a stream until it ends; its error text, "(closed)" or "(no end)".
template<class E> std::string endOf(const core::EventStream<E> &stream)
{
    QObject context;
    std::string end;
    stream.listen(
        &context, [](const E &) {}, [&](std::exception_ptr e) { end = textOf(e); }, [&] { end = "(closed)"; });
    if (!spinUntil([&] { return !end.empty(); }, kReplyTimeoutMs)) return "(no end)";
    return end;
}

// Calls Op with default arguments through the API object; the failure's text, or "(no failure)".
// The call expects no result (an event of one byte for a stream): every call here fails before a
// result is read, and one decoder and one coroutine for all operations keep this file quick to
// compile.
template<class Op> std::string failureOfCall(const core::ZelvikApiImpl &api)
{
    using R = std::conditional_t<Op::kind == wire::OpKind::Stream, bool, void>;
    constexpr core::ErrorKind errors = core::errorKindOf(Op::fail);
    const typename Op::Args args{};
    try {
        return std::apply(
            [&](const auto &...arg) -> std::string {
                if constexpr (Op::kind == wire::OpKind::Sync) {
                    (void)api.template callSync<R>(Op::id, errors, arg...);
                } else if constexpr (Op::kind == wire::OpKind::Async) {
                    (void)awaitTask(api.template callAsync<R>(Op::id, errors, arg...), kReplyTimeoutMs);
                } else {
                    return endOf(api.template callStream<R>(Op::id, errors, arg...));
                }
                return "(no failure)";
            },
            args);
    } catch (const std::exception &e) {
        return e.what();
    }
}

TEST(BindingDeclarations, EveryOperationAnswersByNameThatItIsNotAvailable)
{
    core::Zelvik zelvik(coreIn(QV_DECLARED_CORE_DIR));
    awaitTask(zelvik.init());
    const auto &api = zelvik.api();
    int checked = 0;
    [&]<class... Op>(std::tuple<Op...> *) {
        auto one = [&]<class O>() {
            if constexpr (O::id != wire::ops::terminal::InitApp::id) {
                const std::string expected = std::string(O::name) + " (function " + std::to_string(O::id) +
                    ") is not available in this build";
                const std::string failure = failureOfCall<O>(api);
                EXPECT_TRUE(contains(failure, expected)) << O::name << ": " << failure;
                ++checked;
            }
        };
        (one.template operator()<Op>(), ...);
    }(static_cast<wire::ops::AllOps *>(nullptr));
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

// A call that this build cannot serve ends promptly with a failure that names the operation, and
// one that fails on its arguments ends promptly too, whatever its kind: no crash, no reply that
// never comes.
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
    check("send.sendBlocked", failureOf([] { awaitTask(core::send::sendBlocked(), kReplyTimeoutMs); }));
    // Every sync and stream operation is served now: these fail at once on what they are given.
    check("share.shareHostAdmit", failureOf([] { core::share::shareHostAdmit(core::terminal::newSessionId(), "x"); }));
    check("share.shareHostStart",
          endOf(core::share::shareHostStart(core::terminal::newSessionId(), "", false, false, false, true, false)));
}

} // namespace
