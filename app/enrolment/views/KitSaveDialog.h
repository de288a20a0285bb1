#pragma once

#include "data/enrolment/RecoveryKitPdf.h"

class QWidget;

namespace enrolment {

// The kit's save target of this platform: a save dialog for PDF files over `parent`, DejaVu
// Sans as the fallback font (Debian's Inter is OpenType only, which libharu cannot embed) and
// the app's logo from its resources.
KitSaveTarget systemKitSaveTarget(QWidget *parent);

} // namespace enrolment
