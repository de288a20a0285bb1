#include "app/sample/SamplePage.h"

#include "app/sample/SampleTexts.h"

QString shown(const SampleTexts &t) { return t.t("greet") + t.t(QStringLiteral("gone")); }
