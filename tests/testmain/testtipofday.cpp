/*
 * Defines frmTipofDay::newRandomSource() for the test binaries, answering with a copy of the
 * installed source or a new seeded generator.
 */
#include "tests/testmain/testtipofday.h"

#include <memory>
#include <random>

namespace TestTipOfDay {

namespace {

frmTipofDay::RandomSource &installedTestRandom()
{
    static frmTipofDay::RandomSource current;
    return current;
}

} // namespace

void setRandomSource(frmTipofDay::RandomSource source)
{
    installedTestRandom() = std::move(source);
}

} // namespace TestTipOfDay

frmTipofDay::RandomSource frmTipofDay::newRandomSource()
{
    if (const auto &installed = TestTipOfDay::installedTestRandom())
        return installed;
    // Copies of the returned function share this generator and continue one sequence; another
    // newRandomSource() call begins again at seed 1.
    auto fixedSeed = std::make_shared<std::mt19937_64>(1);
    return [fixedSeed] { return std::uniform_real_distribution<double>(0.0, 1.0)(*fixedSeed); };
}
