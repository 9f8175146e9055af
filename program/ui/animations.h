#pragma once

#include <QString>

class AnimationControl;

namespace modCommon {

// The temporary file of the clip loaded last; empty until the first load.
inline QString sTempAni;

// Plays the program's clip ResourceID in AniCtrl: writes the clip to a new temporary
// file whose name begins with "ANI", sets the control's "Tag" to the clip's number as
// decimal text, opens the file in the control and plays it. A clip the control already
// shows is unloaded first, so each control keeps at most one temporary file, which goes
// with the control when the control is destroyed still showing it. A clip the temporary
// folder does not take (no room, no access) is left out: the control stays empty, untagged,
// with no file. A clip the program lacks is an error.
void LoadVideo(AnimationControl *AniCtrl, int ResourceID);

// Closes the control's clip, clears its "Tag" and deletes the clip's temporary file
// (a failure to delete is passed over). Does nothing when the control shows no clip
// that LoadVideo loaded.
void UnLoadVideo(AnimationControl *AniCtrl);

} // namespace modCommon
