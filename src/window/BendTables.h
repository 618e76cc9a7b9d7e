#pragma once

#include <QList>

// Bend range in semitones (index 0 to 12) to the controller's 7-bit bend limits around the centre
// 64; index 12 spans the whole range. The values are the controller's own and follow no single
// formula.
namespace BendTables {

const QList<int> &minimum();
const QList<int> &maximum();

}
