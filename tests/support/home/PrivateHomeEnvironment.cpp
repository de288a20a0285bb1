// Linked into every test executable by qv_add_test: the whole run uses a home folder of its own
// (see PrivateHome.h), entered before the first test and removed after the last.

#include "tests/support/home/PrivateHome.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class PrivateHomeEnvironment final : public testing::Environment {
public:
    void SetUp() override
    {
        _home = std::make_unique<qv::test::PrivateHome>();
        _home->enter();
    }
    void TearDown() override { _home.reset(); }

private:
    std::unique_ptr<qv::test::PrivateHome> _home;
};

// gtest owns the environment; registering it before main() is its documented way.
[[maybe_unused]] testing::Environment *const registered = testing::AddGlobalTestEnvironment(new PrivateHomeEnvironment);

} // namespace
