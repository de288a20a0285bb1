#pragma once

// Calls every operation with default arguments through the bindings, in slices
// (DeclaredSlice*.cpp): the call path instantiated for every operation is the heaviest compile of
// the tests, and slices compile side by side.

#include "core_api/Zelvik.h"
#include "core_api/wire/ops/AllOps.h"
#include "tests/support/AwaitTask.h"

#include <gtest/gtest.h>

#include <QObject>

#include <string>
#include <tuple>
#include <utility>

namespace bindings_core_test {

using testing_support::awaitTask;
using testing_support::spinUntil;

inline constexpr int kReplyTimeoutMs = 5000;

inline core::ZelvikLibrary::Candidates coreIn(const std::string &folder)
{
    core::ZelvikLibrary::Candidates c;
    c.developmentPath = folder + "/libzelvik.so";
    c.builderName = folder + "/no-builder-here.so";
    c.releaseName = folder + "/no-release-here.so";
    return c;
}

inline bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

inline std::string textOf(std::exception_ptr error)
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
template<class Op> std::string failureOfCall(const core::ZelvikApiImpl &api)
{
    using R = typename Op::Result;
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

// Checks that each operation [Begin, End) of AllOps fails with the dispatcher's "not available"
// text; the number checked.
template<size_t Begin, size_t End> int checkDeclared(const core::ZelvikApiImpl &api)
{
    int checked = 0;
    auto one = [&]<class O>() {
        if constexpr (O::id != wire::ops::terminal::InitApp::id) {
            const std::string expected = std::string(O::name) + " (function " + std::to_string(O::id) +
                ") is not available in this build";
            const std::string failure = failureOfCall<O>(api);
            EXPECT_TRUE(contains(failure, expected)) << O::name << ": " << failure;
            ++checked;
        }
    };
    [&]<size_t... I>(std::index_sequence<I...>)
    {
        (one.template operator()<std::tuple_element_t<Begin + I, wire::ops::AllOps>>(), ...);
    }
    (std::make_index_sequence<End - Begin>());
    return checked;
}

inline constexpr size_t kDeclaredSlices = 4;
template<size_t Slice> int checkDeclaredSlice(const core::ZelvikApiImpl &api)
{
    constexpr size_t count = std::tuple_size_v<wire::ops::AllOps>;
    return checkDeclared<count * Slice / kDeclaredSlices, count *(Slice + 1) / kDeclaredSlices>(api);
}

int checkDeclaredSlice0(const core::ZelvikApiImpl &api);
int checkDeclaredSlice1(const core::ZelvikApiImpl &api);
int checkDeclaredSlice2(const core::ZelvikApiImpl &api);
int checkDeclaredSlice3(const core::ZelvikApiImpl &api);

} // namespace bindings_core_test
