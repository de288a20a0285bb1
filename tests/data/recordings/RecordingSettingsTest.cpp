// The recording settings' JSON: what reads as what, which texts are refused whole, the order the
// keys are written in, and which hosts are recorded.

#include "data/recordings/RecordingSettings.h"

#include <gtest/gtest.h>

namespace {

using appdata::RecordingSettings;

TEST(RecordingSettings, ReadsLeniently_AndRefusesWrongKindsWhole)
{
    struct Case {
        const char *json;
        bool accepted;
        bool always, redact, typed, deleteOldest, skip;
        int limit;
    };
    const Case cases[] = {
        {"{}", true, false, true, false, false, true, 5},
        {R"({"always":true,"redact":false,"typedInput":true,"deleteOldest":true,"skipPauses":false,"limitGb":12})",
         true, true, false, true, true, false, 12},
        // Anything but the literals: the defaults of each side.
        {R"({"always":"yes","redact":0,"typedInput":1,"skipPauses":null})", true, false, true, false, false, true, 5},
        {R"({"limitGb":null,"servers":null})", true, false, true, false, false, true, 5},
        {R"({"limitGb":5.0})", false},
        {R"({"limitGb":"5"})", false},
        {R"({"servers":{"h1":3}})", false},
        {R"({"servers":[]})", false},
        {"[]", false},
        {"not json", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const auto s = RecordingSettings::fromJson(c.json);
        ASSERT_EQ(s.has_value(), c.accepted);
        if (!s) continue;
        EXPECT_EQ(s->always, c.always);
        EXPECT_EQ(s->redact, c.redact);
        EXPECT_EQ(s->typedInput, c.typed);
        EXPECT_EQ(s->deleteOldest, c.deleteOldest);
        EXPECT_EQ(s->skipPauses, c.skip);
        EXPECT_EQ(s->limitGb, c.limit);
    }
}

TEST(RecordingSettings, WritesInOrderAndDecidesPerHost)
{
    RecordingSettings s;
    s.servers[QStringLiteral("a")] = QStringLiteral("always");
    s.servers[QStringLiteral("n")] = QStringLiteral("never");
    s.servers[QStringLiteral("x")] = QStringLiteral("sometimes");
    EXPECT_EQ(s.toJson(),
              R"({"always":false,"redact":true,"typedInput":false,"deleteOldest":false,"skipPauses":true,)"
              R"("limitGb":5,"servers":{"a":"always","n":"never","x":"sometimes"}})");
    EXPECT_EQ(RecordingSettings::fromJson(s.toJson())->toJson(), s.toJson());
    EXPECT_EQ(s.limitBytes(), 5368709120u);
    EXPECT_TRUE(s.wantedFor(QStringLiteral("a")));
    EXPECT_FALSE(s.wantedFor(QStringLiteral("n")));
    EXPECT_FALSE(s.wantedFor(QStringLiteral("x")));
    EXPECT_FALSE(s.wantedFor(QStringLiteral("other")));
    s.always = true;
    EXPECT_TRUE(s.wantedFor(QStringLiteral("x")));
    EXPECT_TRUE(s.wantedFor(QStringLiteral("other")));
    EXPECT_FALSE(s.wantedFor(QStringLiteral("n")));
}

} // namespace
