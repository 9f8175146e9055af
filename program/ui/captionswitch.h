#pragma once

class QCheckBox;
class QGroupBox;

// A check box that switches a frame on and off and stands at the start of the frame's
// caption, a sibling of the frame (so that it stays usable while the frame is
// disabled). The caption opens with as many blanks as the box needs, so the box covers
// none of its letters in any font or style.
namespace CaptionSwitch {

// Places box over the start of frame's caption, vertically centred on it, and gives the
// caption the blanks the box takes. Call again after the frame has moved or resized.
void place(QCheckBox &box, QGroupBox &frame);

} // namespace CaptionSwitch
