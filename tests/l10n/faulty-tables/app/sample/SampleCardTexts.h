#pragma once

#include <QString>

struct SampleCardTexts {
    QString title, detail, open;

    static const SampleCardTexts &of(const QString &language);
};
