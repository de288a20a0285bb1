#pragma once

// The app's side of session recording (the recordings themselves are the core library's): it
// prepares the core's sealed store once per open vault, keeps the recording settings, starts and
// stops the recording of terminal sessions, applies the storage limit, keeps the list the pages
// show, and checks once a second whether each live recording still runs. One per open vault,
// a child of the controller (of(): found or made there); the controller stops every recording
// when the vault is left.

#include "data/recordings/RecordingSettings.h"

#include "core_api/wire/records/CommonRecords.h"
#include "core_api/wire/records/RecordingRecords.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace terminal {
class TerminalSession;
}

namespace recordings {

// The two forms of an export: the page that plays the recording, or the signed report zip.
enum class ExportFormat { player, report };

// What one export writes, as the export screens collected it.
struct ExportJob {
    QString id;
    QString path;
    ExportFormat format = ExportFormat::player;
    QString labels; // the JSON of the pages' texts
    QString language;
    std::optional<QString> password; // none, or empty, for none
    bool showServer = false;
    QString reportName;
};

// The core operations the service uses, apart so that tests can stand in for the core.
class RecordingCore {
public:
    virtual ~RecordingCore() = default;
    // Opens the store in the application-support folder's "recordings" under the local key.
    virtual QCoro::Task<void> open() = 0;
    virtual QCoro::Task<std::optional<std::string>> loadSettings() = 0;
    virtual QCoro::Task<void> saveSettings(std::string json) = 0;
    virtual QCoro::Task<void> start(uint64_t sessionId, wire::RecordingStart options) = 0;
    virtual QCoro::Task<void> stop(uint64_t sessionId) = 0;
    virtual wire::RecordingState state(uint64_t sessionId) = 0;
    virtual QCoro::Task<std::vector<wire::RecordingItem>> list() = 0;
    virtual QCoro::Task<uint64_t> usedBytes() = 0;
    virtual QCoro::Task<void> enforceLimit(uint64_t limitBytes) = 0;
    virtual QCoro::Task<void> remove(std::string id) = 0;
    virtual QCoro::Task<void> exportReport(std::string id, std::string path, bool showServer, std::string appVersion,
                                           std::optional<std::string> password, std::string labels,
                                           std::string language, std::string reportName) = 0;
    virtual QCoro::Task<void> exportPlayer(std::string id, std::string path, bool showServer, std::string appVersion,
                                           std::optional<std::string> password, std::string labels,
                                           std::string language) = 0;
    virtual QCoro::Task<wire::ReportCheck> verify(std::string path) = 0;
    // The real core library's.
    static std::shared_ptr<RecordingCore> real();
};

class RecordingService final : public QObject {
    Q_OBJECT

public:
    static constexpr uint64_t kPartBytes = uint64_t(1) << 28;
    static constexpr int kCheckMs = 1000;

    explicit RecordingService(std::shared_ptr<RecordingCore> core = RecordingCore::real(), QObject *parent = nullptr);
    // The service of the open vault whose lifetime object is `owner`, made there on first use.
    static RecordingService &of(QObject &owner);

    appdata::RecordingSettings &settings() { return _settings; }
    const std::vector<wire::RecordingItem> &recordings() const { return _recordings; }
    bool prepared() const { return _prepared; }
    bool preparing() const { return _preparing; }
    // The app's "version+build" sent with each recording: the one set here (tests), else the app
    // information's once it was read, else empty.
    void setAppVersion(const QString &version) { _appVersion = version; }
    QString appVersion() const;

    QCoro::Task<void> prepare();
    QCoro::Task<void> reload();
    // True when the session records afterwards (also when it already did).
    QCoro::Task<bool> start(terminal::TerminalSession *session, std::optional<QString> hostId,
                            std::vector<wire::KnownSecret> secrets, QString title);
    QCoro::Task<void> stop(terminal::TerminalSession *session, bool idle = false);
    QCoro::Task<void> stopAll();
    QCoro::Task<void> remove(QString id);
    QCoro::Task<uint64_t> usedBytes();
    uint64_t limitBytes() const { return _settings.limitBytes(); }
    // The recorded sessions with the titles they were started with, in the order they started.
    std::vector<std::pair<terminal::TerminalSession *, QString>> live() const;
    QCoro::Task<void> saveSettings();
    QCoro::Task<void> setDeleteOldest(bool on);
    QCoro::Task<void> setLimit(int gb);
    // Writes the file through the core; fails with the core's message. Needs no preparation.
    QCoro::Task<void> exportRecording(ExportJob job);
    // Checks an exported report after the preparation; fails with the core's message.
    QCoro::Task<wire::ReportCheck> verify(QString path);

    // The live check the watch runs every second while something records; public for tests.
    void check();
    bool watching() const { return _watch.isActive(); }

Q_SIGNALS:
    void changed();
    void settingsWriteEnded();
    void prepareFinished(bool ok, const QString &error);

private:
    uint64_t _settingsWanted = 0;
    uint64_t _settingsStored = 0;
    bool _settingsWriting = false;

    struct Live {
        QPointer<terminal::TerminalSession> session;
        uint64_t id = 0;
        QString title;
    };
    QCoro::Task<void> runPrepare();
    QCoro::Task<void> applyDeleteOldest();
    void stopWatchIfIdle();
    std::vector<Live>::iterator findLive(const terminal::TerminalSession *session);

    std::shared_ptr<RecordingCore> _core;
    appdata::RecordingSettings _settings;
    std::vector<wire::RecordingItem> _recordings;
    std::vector<Live> _live;
    bool _prepared = false;
    bool _preparing = false;
    QString _appVersion;
    QTimer _watch;
};

} // namespace recordings
