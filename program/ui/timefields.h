#pragma once

class QDateTimeEdit;

// Date and time fields that take digits where they were clicked: a click in the field's
// text selects the part (hour, minute, day, month, year) under it, as Tab selects a part,
// so that the digits typed next replace that part. Without it a click leaves the cursor
// inside a full part, where a further digit does not fit and is refused.
namespace TimeFields {

void takeDigitsWhereClicked(QDateTimeEdit &field);

} // namespace TimeFields
