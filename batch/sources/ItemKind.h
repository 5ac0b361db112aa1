#pragma once
// What a store item that is not a mail message is, in a word for the report:
// "contact", "appointment", "distribution list", ...
#include <QString>

namespace pendrel::batch {

// The kind of an item of this object class (outlook/ItemClass.h). A class that
// names nothing known here is "unknown".
QString itemKindName(int itemClass);

} // namespace pendrel::batch
