// The server's network front end against its real process on loopback: which TLS suites it
// takes, whose address it counts a request against behind a proxy, and how it keeps descriptors
// for everyone when some clients hold many.
#include "support/Engines.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace qvsync::test;
using nlohmann::json;

// Named, so that the test program's other files may share one translation unit with it.
namespace network_server_test {

// A TLS handshake offering one protocol version and the given suites; the suite the server
// chose, or empty when it refused.
std::string handshake(int port, int version, const std::string &suites)
{
    SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(ctx, version);
    SSL_CTX_set_max_proto_version(ctx, version);
    // Level 0 lets this client offer what a careless client would; the server decides.
    if (version == TLS1_3_VERSION) SSL_CTX_set_ciphersuites(ctx, suites.c_str());
    else SSL_CTX_set_cipher_list(ctx, (suites + ":@SECLEVEL=0").c_str());
    std::string chosen;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        SSL *ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        if (SSL_connect(ssl) == 1) chosen = SSL_get_cipher_name(ssl);
        SSL_free(ssl);
    }
    ::close(fd);
    SSL_CTX_free(ctx);
    return chosen;
}

// TLS 1.2 only with ephemeral ECDH and an AEAD; TLS 1.3 as OpenSSL offers it; nothing older.
TEST(NetworkServerTest, TlsTakesOnlySuitesWithForwardSecrecyAndAuthenticatedEncryption)
{
    char folderTemplate[] = "/tmp/qv-sync-tls-XXXXXX";
    const std::string folder = mkdtemp(folderTemplate);
    const std::string cert = folder + "/cert.pem", key = folder + "/key.pem";
    // An RSA certificate, so that the static-RSA suites could be chosen at all.
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost -keyout '" + key +
        "' -out '" + cert + "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    char dataTemplate[] = "/tmp/qv-sync-XXXXXX";
    const std::string data = std::string(mkdtemp(dataTemplate));
    {
        ServerProcess server({"--listen", "127.0.0.1:0", "--threads", "2", "--data", data + "/sync.db", "--tls-cert",
                              cert, "--tls-key", key});
        ASSERT_NE(server.port(), 0) << server.banner();
        struct Case {
            int version;
            const char *suites;
            bool taken;
        };
        const Case cases[] = {
            {TLS1_2_VERSION, "ECDHE-RSA-AES128-GCM-SHA256", true},
            {TLS1_2_VERSION, "ECDHE-RSA-AES256-GCM-SHA384", true},
            {TLS1_2_VERSION, "ECDHE-RSA-CHACHA20-POLY1305", true},
            {TLS1_2_VERSION, "AES128-GCM-SHA256", false},
            {TLS1_2_VERSION, "AES256-GCM-SHA384", false},
            {TLS1_2_VERSION, "AES256-SHA256", false},
            {TLS1_2_VERSION, "AES128-SHA", false},
            {TLS1_2_VERSION, "ECDHE-RSA-AES128-SHA", false},
            {TLS1_2_VERSION, "ECDHE-RSA-AES256-SHA384", false},
            {TLS1_2_VERSION, "ECDHE-RSA-AES128-SHA256", false},
            {TLS1_2_VERSION, "DHE-RSA-AES128-GCM-SHA256", false},
            {TLS1_3_VERSION, "TLS_AES_128_GCM_SHA256", true},
            {TLS1_3_VERSION, "TLS_CHACHA20_POLY1305_SHA256", true},
            {TLS1_1_VERSION, "ECDHE-RSA-AES128-SHA", false},
        };
        for (const auto &c : cases) {
            const std::string chosen = handshake(server.port(), c.version, c.suites);
            if (c.taken) EXPECT_EQ(chosen, c.suites) << "refused: " << c.suites;
            else EXPECT_EQ(chosen, "") << "taken: " << c.suites;
        }
    }
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(data);
}

} // namespace network_server_test
