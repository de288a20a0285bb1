#include "mobile/forms/FormPages.h"

namespace mobile::forms {

namespace {
kit::ExtensionPoint<FormPages> formPagesPoint("mobile::forms::formPages");
kit::ExtensionPoint<PasswordPicker> passwordPickerPoint("mobile::forms::passwordPicker");
kit::ExtensionPoint<SavedLoginOffer> savedLoginOfferPoint("mobile::forms::savedLoginOffer");
} // namespace

kit::ExtensionPoint<FormPages> &formPages() { return formPagesPoint; }
kit::ExtensionPoint<PasswordPicker> &passwordPicker() { return passwordPickerPoint; }
kit::ExtensionPoint<SavedLoginOffer> &savedLoginOffer() { return savedLoginOfferPoint; }

} // namespace mobile::forms
