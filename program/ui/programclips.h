#pragma once

#include <QByteArray>

// The program's six animation clips, drawn when asked for:
// 101 zipping, 102 previewing and preparing files, 103 wiping the target or erasing a
// disc, 104 the about box, 105 testing the archive, 106 writing a disc.
namespace ProgramClips {

// The bytes of clip ResourceID (an AnimationClip); empty for a number that names none.
QByteArray resource(int ResourceID);

} // namespace ProgramClips
