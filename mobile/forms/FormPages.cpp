#include "mobile/forms/FormPages.h"

namespace mobile::forms {

FormPages &FormPages::instance()
{
    static FormPages pages;
    return pages;
}

} // namespace mobile::forms
