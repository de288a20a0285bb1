#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace files {

// The selected paths of a file list in the order they were added, with constant-time lookup.
class PathSelection final {
public:
    bool contains(const QString &path) const { return _set.contains(path); }
    bool isEmpty() const { return _order.isEmpty(); }
    qsizetype size() const { return _order.size(); }
    const QStringList &paths() const { return _order; }
    void add(const QString &path)
    {
        if (_set.contains(path)) return;
        _set.insert(path);
        _order.append(path);
    }
    void remove(const QString &path)
    {
        if (_set.remove(path)) _order.removeOne(path);
    }
    void clear()
    {
        _set.clear();
        _order.clear();
    }
    // Keeps only the paths the predicate holds for, in their order.
    template<typename Keep> bool keepIf(Keep keep)
    {
        QStringList kept;
        kept.reserve(_order.size());
        for (const QString &path : std::as_const(_order))
            if (keep(path)) kept.append(path);
        if (kept.size() == _order.size()) return false;
        _order = std::move(kept);
        _set = QSet<QString>(_order.begin(), _order.end());
        return true;
    }

private:
    QStringList _order;
    QSet<QString> _set;
};

} // namespace files
