// The password pages' key derivation against OpenSSL's PBKDF2 for the same inputs: passwords
// shorter and longer than a SHA-256 block, an empty salt, one and many iterations.
#include "zelvik/recording/ReportExport.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <string>

TEST(PasswordKey, DerivesWhatOpenSslDerives)
{
    struct Case {
        std::string password, salt;
        uint32_t iterations;
    };
    const Case cases[] = {
        {"passwd", "salt", 1},
        {"passwd", "salt", 2},
        {"correct horse battery staple", std::string(16, '\x7f'), 4096},
        {std::string(100, 'k'), "a longer salt than most", 1000},
        {"", "", 3},
        {"ünïcödé ✓", std::string("\0\1\2", 3), 600},
    };
    for (const Case &c : cases) {
        std::array<uint8_t, 32> ours{}, theirs{};
        zelvik::recording::pbkdf2Sha256(c.password, c.salt, c.iterations, ours.data());
        ASSERT_EQ(PKCS5_PBKDF2_HMAC(c.password.data(), int(c.password.size()),
                                    reinterpret_cast<const uint8_t *>(c.salt.data()), int(c.salt.size()),
                                    int(c.iterations), EVP_sha256(), int(theirs.size()), theirs.data()),
                  1);
        EXPECT_EQ(ours, theirs) << c.password.size() << " " << c.iterations;
    }
}
