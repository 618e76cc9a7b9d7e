/*
 * Two thirteen-entry tables, built once on first call and returned by reference; index 0 is 64 in
 * both.
 */
#include "window/BendTables.h"

namespace BendTables {

const QList<int> &minimum()
{
    static const QList<int> values{64, 58, 53, 48, 43, 37, 32, 27, 22, 16, 11, 6, 0};
    return values;
}

const QList<int> &maximum()
{
    static const QList<int> values{64, 69, 74, 79, 85, 90, 95, 100, 106, 111, 116, 121, 127};
    return values;
}

}
