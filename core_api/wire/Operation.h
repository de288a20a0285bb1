#pragma once

// Each core operation is described once by a small descriptor type, shared by the app's bindings
// and the core's dispatcher:
//
//   struct EntityList {
//       static constexpr int32_t id = 126;
//       static constexpr std::string_view name = "vault.entityList";
//       static constexpr OpKind kind = OpKind::Async;
//       static constexpr FailKind fail = FailKind::Message;
//       using Result = std::vector<StoredEntity>; // void for no result; the event type of a stream
//       using Args = std::tuple<std::string>;      // in encoding order; a stream's sink is not listed
//   };

#include <cstdint>
#include <string_view>
#include <tuple>

namespace wire {

enum class OpKind { Sync, Async, Stream };
// How an operation's error reply is encoded: a message String, a CoreError object (which encodes
// as one String too), or none at all.
enum class FailKind { Message, Object, CannotFail };

template<class Op>
concept Operation = requires
{
    {
        Op::id
        } -> std::convertible_to<int32_t>;
    {
        Op::name
        } -> std::convertible_to<std::string_view>;
    {
        Op::kind
        } -> std::convertible_to<OpKind>;
    {
        Op::fail
        } -> std::convertible_to<FailKind>;
    typename Op::Result;
    typename Op::Args;
};

} // namespace wire
