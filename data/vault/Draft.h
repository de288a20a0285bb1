#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace vault {

// A form's working copy of one vault item. The model keeps the stored item untouched until the
// form saves; the printed forms tell whether the copy differs from what was last saved.
template<class T> class Draft final {
public:
    using Clone = std::function<std::shared_ptr<T>(const T &)>;
    using Print = std::function<QString(const T &)>;

    Draft(std::shared_ptr<T> original, const Clone &clone, bool isNew, Print print)
        : _original(std::move(original)), _working(clone(*_original)), _print(std::move(print)), _isNew(isNew),
          _savedPrint(_print(*_original))
    { }

    const std::shared_ptr<T> &original() const { return _original; }
    const std::shared_ptr<T> &working() const { return _working; }
    bool isNew() const { return _isNew; }
    bool changed() const { return _print(*_working) != _savedPrint; }
    QString settle()
    {
        _savedPrint = _print(*_working);
        return _savedPrint;
    }
    QString print(const T &value) const { return _print(value); }

private:
    std::shared_ptr<T> _original;
    std::shared_ptr<T> _working;
    Print _print;
    bool _isNew;
    QString _savedPrint;
};

class AutoSaver;

// A draft plus the operations that save it into the model and put earlier values back.
template<class T> class EntryEdit final {
public:
    using Apply = std::function<void(const T &source, T &target)>;
    using Commit = std::function<void(const std::shared_ptr<T> &)>;
    using Capture = std::function<std::shared_ptr<T>(const T &)>;

    EntryEdit(std::shared_ptr<T> original, Apply apply, typename Draft<T>::Clone clone, Commit commit, bool isNew,
              typename Draft<T>::Print print, Capture capture = {})
        : _capture(capture ? std::move(capture) : clone), _draft(std::move(original), clone, isNew, std::move(print)),
          _apply(std::move(apply)), _commit(std::move(commit)), _isNew(isNew)
    { }

    bool dirty() const { return _draft.changed(); }
    bool canSave() const { return dirty() || _isNew; }
    bool isNew() const { return _isNew; }
    const std::shared_ptr<T> &original() const { return _draft.original(); }
    const std::shared_ptr<T> &working() const { return _draft.working(); }

    // Copies the working values onto the stored item and makes it part of the model. Does not
    // notify the model: the editing page decides when it is told.
    void save()
    {
        _apply(*_draft.working(), *_draft.original());
        _commit(_draft.original());
        _draft.settle();
        _isNew = false;
    }
    void putBack(const T &value) { _apply(value, *_draft.working()); }
    QString printValue() const { return _draft.print(*_draft.working()); }
    std::shared_ptr<T> copyValue() const { return _capture(*_draft.working()); }

    // The auto-saver the editing page attached; owned by that page.
    AutoSaver *autoSaver = nullptr;

private:
    Capture _capture;
    Draft<T> _draft;
    Apply _apply;
    Commit _commit;
    bool _isNew;
};

} // namespace vault
