#pragma once
// What a store item that is not a mail message shows of itself: a contact's card,
// an appointment's time, place and people, a task's dates and state, a note. The
// printout lays these lines out in place of a message's header block.
#include "mail/ItemContent.h"
#include "outlook/store/pff/Item.h"

namespace pendrel::outlook::pst {

// Sets content.kind and content.fields for an item of the given object class
// (outlook/ItemClass.h); leaves mail, and kinds it does not know, as they are.
void addItemFields(const pff::Item& item, int itemClass, mail::ItemContent& content);

} // namespace pendrel::outlook::pst
