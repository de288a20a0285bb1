#pragma once

// The phone editor's "Version history" page: the versions of the open file that this device kept
// when it was saved, newest first. A version opens the version page; when the user restores it
// there, this page closes and hands the version to `onDone`. Any other way out (back, the page
// going away) hands none. Results of the listing that arrive after the page went are dropped.

#include "data/editor/FileHistory.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace editor {
class EditSession;
}

namespace mobile {

class LargePage;
class PhoneNavigator;

class VersionHistoryPage final : public QWidget {
    Q_OBJECT

public:
    // `text` is the editor's current text, `name` the file's name (the back button's label).
    VersionHistoryPage(editor::EditSession &session, QString text, QString name, QString language,
                       std::function<void(std::optional<editor::FileVersion>)> onDone, QWidget *parent = nullptr);
    ~VersionHistoryPage() override;

    // Pushes the page on `navigator` and waits until it finishes: the version to restore, or none.
    static QCoro::Task<std::optional<editor::FileVersion>> open(PhoneNavigator &navigator, editor::EditSession &session,
                                                                QString text, QString name, QString language);

    const std::optional<QList<editor::FileVersion>> &versions() const { return _versions; }
    const std::optional<QString> &error() const { return _error; }
    // The tile's two lines for a version.
    QString whenLine(const editor::FileVersion &version) const;
    QString sizeLine(const editor::FileVersion &version) const;
    // As a tap on the version's tile: pushes its version page.
    void openVersion(const editor::FileVersion &version);

private:
    QCoro::Task<void> load();
    void rebuild();
    void finish(std::optional<editor::FileVersion> version);

    QPointer<editor::EditSession> _session;
    QString _text;
    QString _language;
    std::function<void(std::optional<editor::FileVersion>)> _onDone;
    std::optional<QList<editor::FileVersion>> _versions;
    std::optional<QString> _error;
    LargePage *_page = nullptr;
    QVBoxLayout *_body = nullptr;
};

} // namespace mobile
