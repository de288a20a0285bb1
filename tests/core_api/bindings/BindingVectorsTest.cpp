// Byte-exact encodings of representative calls and replies, written out by hand from the
// interface's encoding rules, so that a descriptor or record with a wrong type or field order fails
// here rather than against the core.

#include "tests/core_api/bindings/WireBytes.h"

#include "core_api/wire/ops/AllOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

namespace {

using namespace bindings_test;
namespace ops = wire::ops;

wire::SshHop plainHop()
{
    wire::SshHop hop;
    hop.address = "h";
    hop.port = 22;
    hop.username = "u";
    hop.auths = {wire::SshAuthKeyboardInteractive{}};
    return hop;
}

TEST(BindingVectors, ArgumentsEncodeExactly)
{
    wire::MoshOpenOptions mosh;
    mosh.hop = plainHop();
    mosh.cols = 80;
    mosh.rows = 24;
    mosh.commandHistory = true;
    mosh.predict = "adaptive";

    wire::RecordingStart local;
    local.title = "Local Terminal";
    local.partBytes = 268435456;
    local.limitBytes = 5ull << 30;
    local.cols = 80;
    local.rows = 24;

    struct Case {
        const char *what;
        std::vector<uint8_t> actual;
        const char *expected;
    };
    const Case cases[] = {
        {"vault.entityList of hosts", argumentBytes<ops::vault::EntityList>("host"), "04 00 00 00 68 6f 73 74"},
        {"the personal vault is an absent vault id",
         argumentBytes<ops::vault::EntityCreateMany>(std::nullopt, std::vector{wire::NewEntity{"host", "{}"}}),
         "00  01 00 00 00  04 00 00 00 68 6f 73 74  02 00 00 00 7b 7d"},
        {"an absent folder is one zero byte", argumentBytes<ops::crash::CrashReportsEnable>(std::nullopt), "00"},
        {"an empty key list is four zero bytes",
         argumentBytes<ops::ssh_agent::SshAgentSetKeys>(std::vector<wire::SshAgentKey>{}), "00 00 00 00"},
        {"a String counts UTF-8 bytes, not characters", argumentBytes<ops::vault::AccountWebLink>("/\xC3\xA9"),
         "03 00 00 00 2f c3 a9"},
        {"i64 before the limits record",
         argumentBytes<ops::edit::FileHistoryEnforce>(-1, wire::FileHistoryLimits{50, 30, 104857600}),
         "ff ff ff ff ff ff ff ff  32 00 00 00  1e 00 00 00  00 00 40 06 00 00 00 00"},
        {"session id, cols, rows", argumentBytes<ops::terminal::TerminalResize>(7, 80, 24),
         "07 00 00 00 00 00 00 00 50 00 18 00"},
        {"a dismissed prompt sends an absent list", argumentBytes<ops::terminal::AnswerPrompts>(5, std::nullopt),
         "05 00 00 00 00 00 00 00 00"},
        {"an empty answer list is not an absent one",
         argumentBytes<ops::terminal::AnswerPrompts>(5, std::vector<std::string>{}),
         "05 00 00 00 00 00 00 00 01 00 00 00 00"},
        {"mosh options: nested hop with a union, options and the trailing flag",
         argumentBytes<ops::mosh::OpenMosh>(1, mosh),
         "01 00 00 00 00 00 00 00"
         "  01 00 00 00 68  16 00  01 00 00 00 75  01 00 00 00 03 00 00 00  00  00  00 00 00 00" // hop
         "  00 00 00 00  50 00  18 00  00 00 00 00  00  00  01  01 08 00 00 00 61 64 61 70 74 69 76 65  00"},
        {"recording of the local terminal", argumentBytes<ops::recording::RecordingStart>(1, local),
         "01 00 00 00 00 00 00 00  00  0e 00 00 00 4c 6f 63 61 6c 20 54 65 72 6d 69 6e 61 6c  00 00 00 00  00  00"
         "  00 00 00 00  00 00 00 10 00 00 00 00  00 00 00 40 01 00 00 00  00  50 00  18 00"},
        {"a conflict answer is one byte",
         argumentBytes<ops::tools::FsAnswerConflict>(9, uint8_t(wire::ConflictAnswer::KeepBoth), true),
         "09 00 00 00 00 00 00 00 02 01"},
        {"hiding settings with no secrets and no rules still send both flags",
         argumentBytes<ops::sensitive::TerminalSetSensitive>(3, true, false, std::vector<wire::KnownSecret>{},
                                                             std::vector<std::string>{}),
         "03 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00"},
        {"a known secret encodes exactly like an environment variable", encoded(wire::KnownSecret{"pw", "password"}),
         "02 00 00 00 70 77 08 00 00 00 70 61 73 73 77 6f 72 64"},
    };
    for (const auto &c : cases) EXPECT_EQ(hexOf(c.actual), hexOf(hex(c.expected))) << c.what;
    EXPECT_EQ(encoded(wire::KnownSecret{"pw", "password"}), encoded(wire::EnvVar{"pw", "password"}));
}

TEST(BindingVectors, RepliesDecodeExactly)
{
    std::string error;

    const auto entities = decodedWhole<ops::vault::EntityList::Result>(
        hex("01 00 00 00  02 00 00 00 69 64  01 00 00 00 76  02 00 00 00 7b 7d"), error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(entities, (std::vector{wire::StoredEntity{"id", "v", "{}"}}));

    const auto event = decodedWhole<wire::TerminalEvent>(hex("07 00 00 00 02 00 00 00 6c 73 01"), error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(event, wire::TerminalEvent(wire::TerminalEventCommand{"ls", true}));

    const auto rates = decodedWhole<ops::serial::SerialBaudRates::Result>(hex("02 00 00 00 80 25 00 00 00 c2 01 00"),
                                                                          error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(rates, (std::vector<uint32_t>{9600, 115200}));

    // A bool byte of 2 reads as true.
    const auto qr = decodedWhole<wire::QrMatrix>(hex("02 00 00 00 04 00 00 00 01 00 00 02"), error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(qr.size, 2u);
    EXPECT_EQ(qr.modules, (std::vector<bool>{true, false, false, true}));

    const auto id = decodedWhole<ops::terminal::NewSessionId::Result>(hex("ff ff ff ff ff ff ff ff"), error);
    EXPECT_EQ(id, std::numeric_limits<uint64_t>::max());

    const auto state = decodedWhole<ops::recording::RecordingState::Result>(hex("03 00 00 00"), error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(state, wire::RecordingState::Full);

    // A branch side by side with two leaves; leaves carry their pane.
    const auto cell = decodedWhole<wire::TmuxCell>(hex("50 00 18 00 00 00  02 00 00 00"
                                                       "  27 00 18 00 01 01 00 00 00 00 00 00 00 00"
                                                       "  28 00 18 00 01 02 00 00 00 00 00 00 00 00"),
                                                   error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(cell.children.size(), 2u);
    EXPECT_FALSE(cell.pane.has_value());
    EXPECT_EQ(cell.children[1].pane, 2u);
    EXPECT_EQ(cell.children[1].cols, 40);

    const auto save = decodedWhole<wire::EditSave>(hex("02 00 00 00 01 e8 03 00 00 00"), error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(save, wire::EditSave(wire::EditSaveOwnerWouldChange{1000, std::nullopt}));
}

TEST(BindingVectors, ExtraBytesAfterARecordAreNotRead)
{
    wire::AccountStatus status;
    status.email = "a@b.c";
    status.serverTime = 1700000000000;
    status.twoFactor = true;
    std::vector<uint8_t> bytes = encoded(status);
    bytes.insert(bytes.end(), {1, 2, 3});
    wire::Reader r(bytes.data(), bytes.size());
    EXPECT_EQ(wire::decodeValue<wire::AccountStatus>(r), status);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 3u);
}

TEST(BindingVectors, UnknownTagsAndIndexesFailDecoding)
{
    struct Case {
        const char *what;
        std::string error;
        const char *expected;
    };
    std::string e1, e2, e3, e4;
    decodedWhole<wire::TerminalEvent>(hex("11 00 00 00"), e1);
    decodedWhole<wire::SshAgentEvent>(hex("07 00 00 00"), e2);
    decodedWhole<wire::ConnectionRecord>(
        hex("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00 00"
            "  09 00 00 00 00"),
        e3);
    decodedWhole<wire::RecordingState>(hex("04 00 00 00"), e4);
    const Case cases[] = {
        {"terminal event 17", e1, "unknown union tag 17"},
        {"agent event 7", e2, "unknown union tag 7"},
        {"connection outcome 9", e3, "unknown enum index 9"},
        {"recording state 4", e4, "unknown enum index 4"},
    };
    for (const auto &c : cases) EXPECT_NE(c.error.find(c.expected), std::string::npos) << c.what << ": " << c.error;
}

// The descriptor list: every operation once, every id once, ids within the dispatcher's range.
TEST(BindingOperations, EveryOperationHasItsOwnIdAndName)
{
    std::vector<int32_t> ids;
    std::vector<std::string> names;
    [&]<class... Op>(std::tuple<Op...> *) {
        (ids.push_back(Op::id), ...);
        (names.push_back(std::string(Op::name)), ...);
    }(static_cast<ops::AllOps *>(nullptr));

    EXPECT_EQ(ids.size(), ops::kOperationCount);
    EXPECT_EQ(ids.size(), 402u);
    std::set<int32_t> uniqueIds(ids.begin(), ids.end());
    std::set<std::string> uniqueNames(names.begin(), names.end());
    EXPECT_EQ(uniqueIds.size(), ids.size());
    EXPECT_EQ(uniqueNames.size(), names.size());
    EXPECT_GE(*uniqueIds.begin(), 1);
    EXPECT_LE(*uniqueIds.rbegin(), 422);

    std::set<std::string> modules;
    for (const auto &n : names) {
        const auto dot = n.find('.');
        ASSERT_NE(dot, std::string::npos) << n;
        modules.insert(n.substr(0, dot));
    }
    EXPECT_EQ(modules.size(), 31u);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
}

} // namespace
