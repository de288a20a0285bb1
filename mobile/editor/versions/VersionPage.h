#pragma once

// The phone editor's version page: what changed between a kept version and the editor's text,
// and "Restore", which closes the page with true. Any other way out finishes it with false.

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
    // Chooses the version: finishes with true and closes the page.
    void restore();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> computeDifferences();
    void showDifferences();
    void finish(bool used);

    QPointer<editor::EditSession> _session;
    editor::FileVersion _version;
    QString _text;
    QString _language;
    std::function<void(bool)> _onDone;
    std::optional<QList<editor::DiffLine>> _lines;
    LargePage *_page = nullptr;
    QVBoxLayout *_body = nullptr;
    TextBlock *_counts = nullptr;
    QWidget *_waiting = nullptr;
    PhoneButton *_restore = nullptr;
};

} // namespace mobile
