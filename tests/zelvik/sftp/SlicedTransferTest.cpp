// Whole files through our SFTP client on a terminal session's own connection to a real sshd, the
// way transfers run: one slice per connection task, the next slice queued as a new task, the
// requests kept outstanding in between. The shell answers while a download is half done, and
// the download and an upload arrive whole and in order.

#include "zelvik/sftp/SftpClient.h"

#include "tests/support/sshd/SshdSuite.h"
#include "tests/support/sshd/TestSshd.h"
#include "zelvik/transport/SessionListener.h"
#include "zelvik/transport/ssh/QuestionRouter.h"
#include "zelvik/transport/ssh/SshSession.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <random>

namespace sliced_transfer_test {

namespace fs = std::filesystem;
using namespace zelvik::sftp;
using namespace zelvik::ssh;
using namespace zelvik::transport;
using qv::test::TestSshd;

constexpr auto kWait = std::chrono::seconds(60);

class Terminal final : public SessionListener {
public:
    void onConnected() override
    {
        note([&] { _connected = true; });
    }
    void onOutput(std::string_view bytes) override
    {
        note([&] { _output.append(bytes); });
    }
    void onClosed(const SessionEnd &) override
    {
        note([&] { _closed = true; });
    }
    bool waitConnected()
    {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, kWait, [&] { return _connected || _closed; }) && _connected;
    }
    bool saw(const std::string &needle)
    {
        std::lock_guard lock(_mutex);
        return _output.find(needle) != std::string::npos;
    }

private:
    template<class F> void note(F change)
    {
        std::lock_guard lock(_mutex);
        change();
        _changed.notify_all();
    }
    std::mutex _mutex;
    std::condition_variable _changed;
    std::string _output;
    bool _connected = false;
    bool _closed = false;
};

// What a transfer keeps on the connection: its client.
struct ClientAttachment final : ConnectionAttachment {
    std::shared_ptr<SftpClient> client;
};

SftpClient &clientOf(ConnectionScope &scope)
{
    if (auto *open = dynamic_cast<ClientAttachment *>(scope.attachment.get())) return *open->client;
    auto made = std::make_unique<ClientAttachment>();
    made->client = std::make_shared<SftpClient>(openSubsystemPipe(scope.session));
    SftpClient &client = *made->client;
    scope.attachment = std::move(made);
    return client;
}

class SlicedTransfer : public qv::test::SshdSuite {
protected:
    void SetUp() override
    {
        std::random_device random;
        _folder = fs::temp_directory_path() / ("qv-sliced-" + std::to_string(random()));
        fs::create_directories(_folder);
        SshOpenConfig config;
        config.hop.address = _sshd->address();
        config.hop.port = _sshd->port();
        config.hop.username = _sshd->userName();
        config.hop.auths = {KeyAuth{_sshd->userPrivateKey(), std::nullopt}};
        config.hop.knownKeys = {{"ssh-ed25519", _sshd->hostPublicKey()}};
        _session = std::make_unique<SshSession>(config, _terminal, _router);
        _session->start();
        ASSERT_TRUE(_terminal.waitConnected());
    }
    void TearDown() override
    {
        _session.reset();
        fs::remove_all(_folder);
    }

    static std::string randomBytes(size_t n)
    {
        std::mt19937 gen(11);
        std::string out(n, '\0');
        for (auto &c : out) c = char(gen());
        return out;
    }

    fs::path _folder;
    QuestionRouter _router;
    Terminal _terminal;
    std::unique_ptr<SshSession> _session;
};

// The state of one sliced job, kept between its tasks.
struct Download {
    std::string handle;
    std::unique_ptr<RemoteFileReader> reader;
    std::string received;
    int slices = 0;
    bool askedShell = false;
    bool shellAnsweredMidway = false;
    std::promise<std::string> done; // the error text, empty on success
};

TEST_F(SlicedTransfer, TheShellAnswersWhileADownloadIsHalfDoneAndTheFileArrivesWhole)
{
    const std::string content = randomBytes(6 * 1024 * 1024 + 4321);
    const fs::path file = _folder / "big file\n\xff";
    std::ofstream(file, std::ios::binary) << content;

    auto job = std::make_shared<Download>();
    auto future = job->done.get_future();
    auto task = std::make_shared<ConnectionTask>();
    SshSession *session = _session.get();
    Terminal *terminal = &_terminal;
    const size_t half = content.size() / 2;
    *task = [job, task, session, terminal, half, path = file.string()](ConnectionScope *scope) {
        if (scope == nullptr) {
            job->done.set_value("the session ended");
            return;
        }
        try {
            SftpClient &client = clientOf(*scope);
            if (!job->reader) {
                job->handle = client.open(path, kOpenRead);
                RemoteFileReader::Options options;
                options.path = path;
                job->reader = std::make_unique<RemoteFileReader>(
                    client, job->handle, [job](std::string_view b) { job->received.append(b); }, options);
            }
            ++job->slices;
            // Half way the job holds still, its requests outstanding, until the shell answered.
            const bool halfway = job->received.size() >= half;
            if (halfway && !job->askedShell) {
                session->write("echo sliced-$((6*7))\n");
                job->askedShell = true;
            }
            if (halfway && !job->shellAnsweredMidway) {
                job->shellAnsweredMidway = terminal->saw("sliced-42");
                EXPECT_GT(client.outstanding(), 0u);
            } else if (job->reader->step(Budget::forMillis(5, 256 * 1024))) {
                job->reader.reset();
                client.close(job->handle, path);
                job->done.set_value({});
                return;
            }
        } catch (const std::exception &e) {
            job->done.set_value(e.what());
            return;
        }
        if (!session->runOnConnection(*task)) job->done.set_value("could not queue the next slice");
    };
    ASSERT_TRUE(_session->runOnConnection(*task));
    ASSERT_EQ(future.wait_for(kWait), std::future_status::ready);
    EXPECT_EQ(future.get(), "");
    *task = nullptr; // the task held itself
    EXPECT_TRUE(job->shellAnsweredMidway);
    EXPECT_GT(job->slices, 10);
    EXPECT_EQ(job->received.size(), content.size());
    EXPECT_TRUE(job->received == content);
}

TEST_F(SlicedTransfer, AnUploadInSlicesArrivesWhole)
{
    const std::string content = randomBytes(4 * 1024 * 1024 + 77);
    const fs::path file = _folder / "upload 'quoted'";
    struct Upload {
        std::string handle;
        std::unique_ptr<RemoteFileWriter> writer;
        size_t taken = 0;
        int slices = 0;
        std::promise<std::string> done;
    };
    auto job = std::make_shared<Upload>();
    auto future = job->done.get_future();
    auto task = std::make_shared<ConnectionTask>();
    SshSession *session = _session.get();
    *task = [job, task, session, &content, path = file.string()](ConnectionScope *scope) {
        if (scope == nullptr) {
            job->done.set_value("the session ended");
            return;
        }
        try {
            SftpClient &client = clientOf(*scope);
            if (!job->writer) {
                job->handle = client.open(path, kOpenWrite | kOpenCreate | kOpenExclusive);
                RemoteFileWriter::Options options;
                options.path = path;
                options.chunk = 200 * 1024;
                options.window = 3;
                job->writer = std::make_unique<RemoteFileWriter>(
                    client, job->handle,
                    [job, &content](char *into, size_t max) {
                        const size_t n = std::min(max, content.size() - job->taken);
                        std::memcpy(into, content.data() + job->taken, n);
                        job->taken += n;
                        return n;
                    },
                    options);
            }
            ++job->slices;
            if (job->writer->step(Budget::forMillis(5, 512 * 1024))) {
                EXPECT_EQ(job->writer->bytesDone(), content.size());
                job->writer.reset();
                client.close(job->handle, path);
                job->done.set_value({});
                return;
            }
        } catch (const std::exception &e) {
            job->done.set_value(e.what());
            return;
        }
        if (!session->runOnConnection(*task)) job->done.set_value("could not queue the next slice");
    };
    ASSERT_TRUE(_session->runOnConnection(*task));
    ASSERT_EQ(future.wait_for(kWait), std::future_status::ready);
    EXPECT_EQ(future.get(), "");
    *task = nullptr;
    EXPECT_GT(job->slices, 5);
    std::ifstream in(file, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(written == content) << written.size() << " bytes";
}

} // namespace sliced_transfer_test
