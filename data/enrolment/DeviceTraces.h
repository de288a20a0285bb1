#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace enrolment {

// What this device keeps of a vault's use besides the vault database: command history,
// recordings, file history and assistant answers, each a folder next to the vault file, and the
// copies of files the app keeps in its own temporary folder. They belong to the vault that was
// open when they were made, so they go with it: removing the vault wipes them, setting it aside
// moves them into the set-aside copy, opening a vault whose copy was taken back brings them home,
// and merging a copy merges its traces into the live ones. Nothing here fails towards its caller:
// a step that cannot be done is logged and the others go on.
class DeviceTraces final {
public:
    DeviceTraces() = default;
    // `root` holds the vault database; `temporary` is the app's own temporary folder, never the
    // system's shared one (folders of other programs may have the same names there).
    DeviceTraces(QString root, QString temporary) : _root(std::move(root)), _temporary(std::move(temporary)) { }
    // The traces of the vault in `root`, with the app's temporary folder (AppFolders).
    static DeviceTraces system(const QString &root);

    const QString &root() const { return _root; }
    const QString &temporary() const { return _temporary; }
    // The trace folders' names, in the order they are handled.
    static const QStringList &names();
    // Whether a folder of the temporary folder, by its name, holds the app's copies of files.
    static bool isTemporaryCopy(const QString &name);

    // Deletes the trace folders and the app's temporary copies.
    void wipe() const;
    // Moves the trace folders into `copyFolder`'s "traces" (or "traces-<ms>" when that is taken);
    // one that cannot be moved is deleted, so nothing is left for the next account. Empty trace
    // folders are made again, and the temporary copies are wiped.
    void moveAside(const QString &copyFolder) const;
    // Whether any file is left in the trace folders; true when that cannot be told.
    bool anyKept() const;
    // Moves the traces of a copy's folder into a new holding folder under the root, for a merge;
    // none when the copy holds no traces (or they could not be held).
    std::optional<QString> holdAside(const QString &copyFolder) const;
    // After a merge: moves the held entries into the live folders (never over one of the same
    // name) and deletes the holding folder.
    void mergeIn(const QString &holding) const;
    // After a failed merge: returns the held traces to the copy's folder.
    static void putBack(const QString &holding, const QString &copyFolder);

    // The set-aside copies of the vault at `databasePath` ("<databasePath>.aside/<name>" holding a
    // file of the vault's name).
    static QStringList asideHolding(const QString &databasePath);
    // When exactly one set-aside copy lost its vault file but holds "traces", brings them home
    // beside the vault; live content is never replaced.
    static void takeBack(const QString &databasePath);

private:
    QString _root;
    QString _temporary;
};

} // namespace enrolment
