// Not compiled: no screen (it includes no Qt Widgets header), so the check leaves it alone.
#include <QString>

QString failure(const std::exception &error) { return QString::fromUtf8(error.what()); }
