#pragma once

#include <QStringList>
#include <QVariantMap>

// The controller's factory settings as a preset map: 494 keys, integers as int, texts as QString.
// A preset read from a file or from a message is completed from it, so that every reader gets a
// whole preset.
namespace FactoryPreset {

QVariantMap values();
// The preset with every factory key it lacks, at its factory value; its own keys are kept as they are.
QVariantMap completed(QVariantMap preset);
// The factory keys the preset lacks, in key order: what completed() takes from the factory.
QStringList missingFrom(const QVariantMap &preset);

}
