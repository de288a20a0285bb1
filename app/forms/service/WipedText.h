#pragma once

#include <QString>

#include <memory>
#include <optional>

class QDebug;

namespace forms {

// A secret held in memory of its own that is overwritten when the holder drops it. It is never
// printed as text: diagnostics get a short digest that tells two values apart and nothing more.
// Undo snapshots of the host and group forms keep passwords in it.
class WipedText final {
public:
    WipedText() = default;
    explicit WipedText(const std::optional<QString> &text);
    WipedText(WipedText &&other) noexcept;
    WipedText &operator=(WipedText &&other) noexcept;
    WipedText(const WipedText &) = delete;
    WipedText &operator=(const WipedText &) = delete;
    ~WipedText() { wipe(); }

    bool has() const { return _present; }
    // A fresh copy of the secret (none when none was held).
    std::optional<QString> text() const;
    // "sha256:" and the first 16 hex digits of the secret's SHA-256; "none" without one.
    QString digest() const;
    void wipe();

    // Overwrites a text's characters when nothing else shares them, then empties it.
    static void wipe(QString &text);

private:
    std::unique_ptr<char16_t[]> _chars;
    qsizetype _size = 0;
    bool _present = false;
};

QDebug operator<<(QDebug debug, const WipedText &secret);

} // namespace forms
