#pragma once

#include <QString>

// A table with faults of every kind the table check refuses (tests/l10n/CMakeLists.txt).
class SampleTexts final {
public:
    QString t(const char *key) const;
};
