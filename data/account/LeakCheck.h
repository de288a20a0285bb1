#pragma once

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vault {
class AppData;
}

namespace account {

// A saved password a check tests: where the list shows it, and the plain text or a secret
// reference (whose hashing and comparison the core does, so the plain text never reaches us).
struct CheckablePassword {
    QString where;
    QString password;
    // The five hex digits asked for it, where the list already worked them out: for a reference
    // each is a round through the core, which opens the vault entry.
    std::optional<QString> prefix;
    // For a reference, the rest of its SHA-1 as the core sealed it with the prefix, so that the
    // answer is compared without the entry opened again; only the core can read it.
    std::optional<std::vector<uint8_t>> sealedRest;
};

// One password found by the range service, and how often.
struct LeakedPassword {
    QString where;
    qint64 count = 0;
    bool operator==(const LeakedPassword &) const = default;
};

enum class LeakFailure { status, unreachable, connectTimeout, answerTimeout, untrusted, tooLarge, notText, badAddress };

// A range request that failed: what went wrong, with the status of an answer other than 200.
class LeakCheckError final : public std::runtime_error {
public:
    explicit LeakCheckError(LeakFailure failure, int status = 0);
    LeakFailure failure() const { return _failure; }
    int status() const { return _status; }
    // The failure in the language ("en", "es", "fr", "it"; English else).
    QString text(const QString &language) const;

private:
    LeakFailure _failure;
    int _status;
};

// Where and how patiently the range service is asked; the base address is empty for the
// setting's (LeakCheck::defaultBase).
struct LeakRangeOptions {
    QString base;
    int connectMs = 10000;
    int answerMs = 15000;
};

// The leaked-password check: each saved password's SHA-1 is asked of the range service by its
// first five hex digits only (k-anonymity), and the answer is compared here, or by the core for a
// reference. Requests go one after another; nothing is kept between runs.
class LeakCheck final {
public:
    LeakCheck() = delete;

    // The largest answer read; a range answer is a few tens of KiB.
    static constexpr qint64 kMaxAnswerBytes = 1024 * 1024;

    // The request of one prefix; the answer body as text.
    using Fetch = std::function<QCoro::Task<QString>(QString prefix)>;

    using Options = LeakRangeOptions;

    // QUORVANE_LEAK_RANGE names another range service (a test's on loopback); else the public one.
    static QString defaultBase();

    // Identities first (label, else user name), then each host's root and proxy passwords
    // ("<name> (root)", "<name> (proxy)"), only those a check sends (a prefix).
    static std::vector<CheckablePassword> vaultPasswords(const vault::AppData &data, const QString &language);
    static int countOf(const vault::AppData &data);

    // Suffix (upper case) → count; padding (count 0), blank and malformed lines left out.
    static QHash<QString, qint64> parseRange(const QString &body);
    // Five upper-case hex digits; none for a plain password under four characters or a
    // reference the core gives no prefix for.
    static std::optional<QString> breachPrefix(const QString &password);
    // How often the answer lists the password (0 when absent or the core fails).
    static qint64 breachCount(const QString &password, const QString &body);
    // A reference's prefix with the rest of its SHA-1 sealed by the core, from one opening of the
    // entry; none where breachPrefix gives none.
    static std::optional<std::pair<QString, std::vector<uint8_t>>> breachProbe(const QString &reference);

    // GET <base>range/<prefix> with "Add-Padding: true", TLS verified; throws LeakCheckError.
    static QCoro::Task<QString> fetchRange(QString prefix, LeakRangeOptions options);
    static QCoro::Task<QString> fetchRange(QString prefix);

    // The passwords found, most often found first; fails with the first failing request.
    static QCoro::Task<std::vector<LeakedPassword>> run(const vault::AppData &data, const QString &language,
                                                        Fetch fetch = {});
    static QCoro::Task<std::vector<LeakedPassword>> runOn(std::vector<CheckablePassword> passwords, Fetch fetch);
};

} // namespace account
