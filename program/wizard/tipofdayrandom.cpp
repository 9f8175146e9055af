// The random source of the tip of the day. This file stands alone (compiled on its own,
// see pendrel_stand_alone): a test binary links a source of its own in its place.
#include "program/wizard/frmtipofday.h"

#include <QDateTime>

#include <memory>
#include <random>

frmTipofDay::RandomSource frmTipofDay::newRandomSource()
{
    auto generator = std::make_shared<std::mt19937_64>(quint64(QDateTime::currentMSecsSinceEpoch()));
    return [generator] { return std::uniform_real_distribution<double>(0.0, 1.0)(*generator); };
}
