#include "app/files/service/EditorHooks.h"

namespace files {

namespace {
kit::ExtensionPoint<DeskEditor> deskEditorPoint("files::deskEditor");
kit::ExtensionPoint<PhoneEditor> phoneEditorPoint("files::phoneEditor");
} // namespace

kit::ExtensionPoint<DeskEditor> &deskEditor() { return deskEditorPoint; }
kit::ExtensionPoint<PhoneEditor> &phoneEditor() { return phoneEditorPoint; }

} // namespace files
