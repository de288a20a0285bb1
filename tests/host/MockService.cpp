#include "tests/host/MockService.h"

#include <QDBusArgument>

namespace host_test {

namespace {
QVariant plain(const QVariant &value)
{
    if (value.userType() != qMetaTypeId<QDBusArgument>()) {
        if (value.userType() == qMetaTypeId<QDBusVariant>()) return plain(value.value<QDBusVariant>().variant());
        return value;
    }
    const auto argument = value.value<QDBusArgument>();
    switch (argument.currentType()) {
    case QDBusArgument::ArrayType: {
        QVariantList list;
        argument.beginArray();
        while (!argument.atEnd()) list.append(plain(argument.asVariant()));
        argument.endArray();
        return list;
    }
    case QDBusArgument::MapType: {
        QVariantMap map;
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            const QString key = plain(argument.asVariant()).toString();
            map.insert(key, plain(argument.asVariant()));
            argument.endMapEntry();
        }
        argument.endMap();
        return map;
    }
    case QDBusArgument::StructureType: {
        QVariantList list;
        argument.beginStructure();
        while (!argument.atEnd()) list.append(plain(argument.asVariant()));
        argument.endStructure();
        return list;
    }
    default:
        return argument.asVariant();
    }
}
} // namespace

QList<std::pair<QString, QVariantList>> MockService::calls(const QString &path) const
{
    // GetCalls answers a(tsav): time, method, arguments.
    const QDBusMessage reply = control(path, QStringLiteral("GetCalls"));
    QList<std::pair<QString, QVariantList>> result;
    if (reply.arguments().isEmpty()) return result;
    for (const QVariant &entry : plain(reply.arguments().constFirst()).toList()) {
        const QVariantList fields = entry.toList();
        if (fields.size() < 3) continue;
        QVariantList arguments;
        for (const QVariant &argument : fields[2].toList()) arguments.append(plain(argument));
        result.append({fields[1].toString(), arguments});
    }
    return result;
}

} // namespace host_test
