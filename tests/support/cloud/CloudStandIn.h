#pragma once

// Starts the loopback HTTPS stand-in of the cloud providers (cloud_stand_in.py) and points the
// app's and the core's host settings at it: every provider's API host becomes a name under
// cloud.test, every connection goes to the stand-in's port, and its throw-away CA is trusted
// through the test setting alone. The scenario (answers and accepted credentials) is written by
// the test; every request the stand-in saw can be read back.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace qv::test {

class CloudStandIn final {
public:
    static constexpr const char *kAwsSuffix = "aws.cloud.test";

    CloudStandIn()
    {
        _process.setProgram(QStringLiteral("python3"));
        _process.setArguments({QStringLiteral(QV_SOURCE_DIR "/tests/support/cloud/cloud_stand_in.py"), _dir.path()});
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start();
        // The stand-in prints its port once it listens: a read, not a wait for time to pass.
        while (_process.state() != QProcess::NotRunning && !_process.canReadLine()) _process.waitForReadyRead(20000);
        const QString line = QString::fromUtf8(_process.readLine()).trimmed();
        if (!line.startsWith(QLatin1String("port "))) {
            ADD_FAILURE() << "the cloud stand-in did not start: " << line.toStdString();
            return;
        }
        _port = line.mid(5).toInt();
        setenv("QUORVANE_CLOUD_CONNECT_TO", ("127.0.0.1:" + std::to_string(_port)).c_str(), 1);
        setenv("QUORVANE_CLOUD_CA_FILE", QDir(_dir.path()).filePath(QStringLiteral("ca.pem")).toUtf8().constData(), 1);
        for (const auto &[name, host] : hosts()) setenv(name, host, 1);
        setenv("QUORVANE_CLOUD_AWS_HOST", "{region}.aws.cloud.test", 1);
    }
    ~CloudStandIn()
    {
        _process.closeWriteChannel();
        if (!_process.waitForFinished(10000)) _process.kill();
        for (const auto &[name, host] : hosts()) unsetenv(name);
        for (const char *name : {"QUORVANE_CLOUD_CONNECT_TO", "QUORVANE_CLOUD_CA_FILE", "QUORVANE_CLOUD_AWS_HOST"})
            unsetenv(name);
    }
    CloudStandIn(const CloudStandIn &) = delete;
    CloudStandIn &operator=(const CloudStandIn &) = delete;

    bool started() const { return _port > 0; }
    int port() const { return _port; }

    static std::vector<std::pair<const char *, const char *>> hosts()
    {
        return {{"QUORVANE_CLOUD_DIGITALOCEAN_HOST", "digitalocean.cloud.test"},
                {"QUORVANE_CLOUD_HETZNER_HOST", "hetzner.cloud.test"},
                {"QUORVANE_CLOUD_LINODE_HOST", "linode.cloud.test"},
                {"QUORVANE_CLOUD_VULTR_HOST", "vultr.cloud.test"},
                {"QUORVANE_CLOUD_SCALEWAY_HOST", "scaleway.cloud.test"},
                {"QUORVANE_CLOUD_AZURE_HOST", "azure.cloud.test"},
                {"QUORVANE_CLOUD_GOOGLE_HOST", "google.cloud.test"},
                {"QUORVANE_CLOUD_AZURE_LOGIN_HOST", "login.cloud.test"},
                {"QUORVANE_CLOUD_GOOGLE_TOKEN_HOST", "oauth.cloud.test"}};
    }

    // The scenario: `routes` (host, path, query subset, status, body) and the credentials the
    // stand-in accepts. Host names and credentials the tests use are filled in here.
    void setScenario(QJsonObject scenario)
    {
        QJsonObject byHost;
        for (const char *provider : {"digitalocean", "hetzner", "linode", "vultr", "scaleway", "azure", "google"})
            byHost.insert(QString::fromLatin1(provider) + QStringLiteral(".cloud.test"), QString::fromLatin1(provider));
        scenario.insert(QStringLiteral("hosts"), byHost);
        scenario.insert(QStringLiteral("awsSuffix"), QString::fromLatin1(kAwsSuffix));
        scenario.insert(QStringLiteral("azureLoginHost"), QStringLiteral("login.cloud.test"));
        scenario.insert(QStringLiteral("googleTokenHost"), QStringLiteral("oauth.cloud.test"));
        QFile file(QDir(_dir.path()).filePath(QStringLiteral("scenario.json.new")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(scenario).toJson());
        file.close();
        // Replaced in one step, so a request never reads half a scenario.
        QFile::remove(QDir(_dir.path()).filePath(QStringLiteral("scenario.json")));
        ASSERT_TRUE(file.rename(QDir(_dir.path()).filePath(QStringLiteral("scenario.json"))));
        clearRequests();
    }

    // What reached the stand-in since the scenario was set, in order.
    std::vector<QJsonObject> requests() const
    {
        std::vector<QJsonObject> out;
        QFile file(QDir(_dir.path()).filePath(QStringLiteral("requests.log")));
        if (!file.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.isEmpty()) out.push_back(QJsonDocument::fromJson(line).object());
        return out;
    }
    void clearRequests() { QFile::remove(QDir(_dir.path()).filePath(QStringLiteral("requests.log"))); }

private:
    QTemporaryDir _dir;
    QProcess _process;
    int _port = 0;
};

} // namespace qv::test
