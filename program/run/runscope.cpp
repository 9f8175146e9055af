/*
 * Copies both engines' settings when a run begins; at its end puts them back, empties the
 * modCommon values shared by the run and makes the disc step forget its own.
 */
#include "program/run/runscope.h"

#include "platform/zip/zipengine.h"
#include "program/disc/rundiscstep.h"
#include "program/run/backup.h"

RunScope::RunScope(ZipEngine &zip, ZipEngine &preview, RunDiscStep &disc)
    : m_Zip(hold(zip))
    , m_Preview(hold(preview))
    , m_Disc(disc)
{
}

RunScope::~RunScope()
{
    // An engine destroyed meanwhile has a null QPointer and is skipped.
    giveBack(m_Zip);
    giveBack(m_Preview);
    modCommon::DestinDir.clear();
    modCommon::OUTFILE.clear();
    modCommon::NativeFolder.reset();
    modCommon::DestinationFolder.reset();
    m_Disc.Forget();
}

RunScope::Held RunScope::hold(ZipEngine &engine)
{
    return {&engine, engine.Settings()};
}

void RunScope::giveBack(const Held &held)
{
    // An operation still under way works on its own copy of the settings.
    if (held.engine)
        held.engine->setSettings(held.before);
}
