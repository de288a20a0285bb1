#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <initializer_list>
#include <optional>

namespace product {

struct FeedbackDraft;

// The app's own version, read once from the shipped assets/version.txt, and the system it runs on.
struct AppInfo {
    QString version; // digits and dots
    int build = 0;
    QString platform = QStringLiteral("linux");
    QString osVersion; // "Debian 12"

    // "1.0.2+50": what reports and the version report carry.
    QString wire() const { return version + QLatin1Char('+') + QString::number(build); }
    // "1.0.2 (50)": what the user sees.
    QString label() const { return version + QStringLiteral(" (") + QString::number(build) + QLatin1Char(')'); }

    // The first line "version: 1.0.2+50" of the version file; none without one.
    static std::optional<std::pair<QString, int>> parseVersionFile(const QString &text);
    // Reads the shipped file and /etc/os-release once and tells the core; the first success is
    // kept. Throws "No version line" when the file has none (nothing is kept then).
    static AppInfo load();
    static const std::optional<AppInfo> &loaded();
    // The file read (a seam for tests; the app's resource by default).
    static std::function<QString()> &versionFile();
};

// The object's members in the given order, as compact JSON (QJsonObject keeps its keys sorted);
// keys it lacks are left out.
QByteArray orderedJson(const QJsonObject &object, std::initializer_list<const char *> keys);

// The object a settings file of ours holds; none when there is no file, or it is not one object
// (what went wrong logged as "<what> not read: …", and the file left as it is).
std::optional<QJsonObject> readJsonObject(const QString &path, const QString &what);

// "Debian 12" from the text of /etc/os-release: the first word of NAME and VERSION_ID; "Linux"
// without a name.
QString osLabel(const QString &osRelease);

// A release newer than this app.
struct UpdateInfo {
    QString version;
    int build = 0;
    QUrl url; // the download page
    bool required = false;
    QString label() const { return version + QStringLiteral(" (") + QString::number(build) + QLatin1Char(')'); }
};

// -1, 0 or 1: versions part by part (a part that is not a number counts as 0, a missing one as
// 0), then the builds.
int compareVersions(const QString &a, int buildA, const QString &b, int buildB);
// The release the answer names when it is newer than `app`; throws when the answer is not JSON.
std::optional<UpdateInfo> readRelease(const QString &answer, const AppInfo &app);
// Where a release is downloaded.
QUrl downloadPage();

// The small file product-notes.json: the last check's time and answer, the version reported.
class ProductNotes final {
public:
    static QCoro::Task<ProductNotes> read();
    QCoro::Task<void> save() const;
    QJsonObject values;
};

// The release check of the open vault's life: asks the sync server at most every four hours (and
// when asked), keeping what it learns in the notes. The newest one made is `current()`.
class ProductService final : public QObject {
    Q_OBJECT
public:
    ProductService(std::function<bool()> linked, std::function<QString()> syncBase, QObject *parent = nullptr);
    ~ProductService() override;
    static ProductService *current();

    const std::optional<UpdateInfo> &release() const { return _release; }
    bool checking() const { return _checking; }
    bool upToDate() const { return _upToDate; }
    bool failed() const { return _failed; }

    // The check by hand (also past the four hours).
    QCoro::Task<void> check();
    // The check when due, else the last answer read again.
    QCoro::Task<void> autoCheck();

    // The start-up work after the shell's first frame: the version report, then the release check.
    QCoro::Task<void> start();
    // Once per version and system, while linked: tells the account's server this device's
    // version. A failure is only logged; the next start tries again.
    QCoro::Task<void> reportVersion();
    // Sends one form to the sync server; `onSent` runs once it went. Failures reach the caller,
    // a refusal as the core's core::Refusal.
    QCoro::Task<void> send(const FeedbackDraft &form);
    std::function<void()> onSent;
    // The sync server's base address the service sends to.
    QString syncBase() const { return _syncBase ? _syncBase() : QString(); }

    // Seams: the core's release answer (base address, platform), the version report (device
    // token, device name), the form's send (base address, JSON text) and the clock.
    static std::function<QCoro::Task<QString>(QString, QString)> &fetchRelease();
    static std::function<QCoro::Task<void>(QString, QString)> &reportDevice();
    static std::function<QCoro::Task<void>(QString, QByteArray)> &sendForm();
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<ProductNotes *> notes();

    std::function<bool()> _linked;
    std::function<QString()> _syncBase;
    std::optional<UpdateInfo> _release;
    bool _checking = false, _upToDate = false, _failed = false;
    std::optional<ProductNotes> _notes;
};

} // namespace product
