// Every record, enum and union of the interface survives encode then decode unchanged, with every
// field set to a value other than its default, and with nothing left over: a field that one side
// skips or reads with the wrong width shows up here.

#include "tests/core_api/bindings/RoundTrip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace bindings_test;

TEST(BindingRecords, EveryTypeRoundTrips)
{
    static_assert(std::tuple_size_v<RecordTypes> == std::size(kRecordTypeNames));
    static_assert(kRoundTripSlices == 4);
    checkTypeSlice0();
    checkTypeSlice1();
    checkTypeSlice2();
    checkTypeSlice3();
}

TEST(BindingRecords, ATruncatedRecordFailsInsteadOfReadingPastItsEnd)
{
    wire::SshOpenOptions options{};
    SampleFiller().fill(options);
    std::vector<uint8_t> bytes = encoded(options);
    for (size_t cut : {size_t(1), bytes.size() / 2, bytes.size() - 1}) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
        std::string error;
        decodedWhole<wire::SshOpenOptions>(part, error);
        EXPECT_NE(error, "") << "cut at " << cut;
    }
}

} // namespace
