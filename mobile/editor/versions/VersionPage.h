#pragma once

// The phone editor's version page: what changed between a kept version and the editor's text,
// and "Restore", which closes the page with true. Any other way out finishes it with false. A
// version whose bytes cannot be read shows why, and its Restore is off.

#include "data/editor/FileHistory.h"
#include "data/editor/TextDiff.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace editor {
class EditSession;
}

namespace mobile {

class LargePage;
class PhoneButton;
class TextBlock;

class VersionPage final : public QWidget {
    Q_OBJECT

public:
    VersionPage(editor::EditSession &session, editor::FileVersion version, QString text, QString language,
                std::function<void(bool)> onDone, QWidget *parent = nullptr);
    ~VersionPage() override;

    const editor::FileVersion &version() const { return _version; }
    // The differences once computed.
    const std::optional<QList<editor::DiffLine>> &lines() const { return _lines; }
    QString countsText() const;
    // The version's bytes could not be read: the shown reason.
    const std::optional<QString> &readError() const { return _readError; }
    // Chooses the version: finishes with true and closes the page.
    void restore();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> computeDifferences();
    void showDifferences();
    void makeRestore(bool enabled);
    void finish(bool used);

    QPointer<editor::EditSession> _session;
    editor::FileVersion _version;
    QString _text;
    QString _language;
    std::function<void(bool)> _onDone;
    std::optional<QList<editor::DiffLine>> _lines;
    bool _unaligned = false;
    std::optional<QString> _readError;
    LargePage *_page = nullptr;
    QVBoxLayout *_body = nullptr;
    TextBlock *_counts = nullptr;
    QWidget *_waiting = nullptr;
    PhoneButton *_restore = nullptr;
};

} // namespace mobile
