// A test suite sharing one throw-away sshd that signs the current user in by key only.
#pragma once

#include "tests/support/sshd/TestSshd.h"

#include <gtest/gtest.h>

#include <memory>

namespace qv::test {

// The server starts before the suite's first test and stops after its last; no password account
// is made for it. A suite that needs more set-up calls these from its own.
class SshdSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestSshd::Options options;
        options.passwordUser = false;
        _sshd = std::make_unique<TestSshd>(options);
        _sshd->start();
    }
    static void TearDownTestSuite() { _sshd.reset(); }

    static inline std::unique_ptr<TestSshd> _sshd;
};

} // namespace qv::test
