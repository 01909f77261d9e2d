/*
 * Makes fresh random UUID strings through QUuid, upper-cased because QUuid writes hexadecimal
 * digits in lower case; one shared instance serves all callers.
 */
#include "core/UUIDGenerator.h"

#include <QUuid>

namespace corvantis {

UUIDGenerator& UUIDGenerator::sharedInstance()
{
    static UUIDGenerator instance;
    return instance;
}

QString UUIDGenerator::createUUID() const
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString UUIDGenerator::stringWithoutDashes() const
{
    return QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

} // namespace corvantis
