#pragma once

#include "app/kit/EntryEditing.h"
#include "data/vault/AppData.h"
#include "data/vault/Draft.h"

#include <memory>

namespace keys {

// The editor of one key or login on the keychain page: the draft of the item, whose save writes
// it into the vault model and tells the model (the page's save and the auto-saver alike).
template<class T> class KeychainEdit final : public kit::EntryEditBase {
public:
    KeychainEdit(vault::AppData &data, std::unique_ptr<vault::EntryEdit<T>> edit) : _data(data), _edit(std::move(edit))
    { }
    const std::shared_ptr<T> &working() const { return _edit->working(); }
    const std::shared_ptr<T> &original() const { return _edit->original(); }
    bool canSave() const { return _edit->canSave(); }

    bool changed() const override { return _edit->dirty(); }
    bool isNew() const override { return _edit->isNew(); }
    const void *stored() const override { return _edit->original().get(); }
    void save() override
    {
        _edit->save();
        errorsShown = false;
        _data.changed(_edit->original()->id);
    }
    std::any copyValue() const override { return _edit->copyValue(); }
    QString printValue() const override { return _edit->printValue(); }
    void putBack(const std::any &value) override
    {
        if (const auto *held = std::any_cast<std::shared_ptr<T>>(&value); held && *held) _edit->putBack(**held);
    }

private:
    vault::AppData &_data;
    std::unique_ptr<vault::EntryEdit<T>> _edit;
};

} // namespace keys
