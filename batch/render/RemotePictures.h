#pragma once
// Pictures a message's HTML would fetch from the network. A printout never
// fetches them, so the page shows none of them; the report says how many, as
// the sender's reader would have shown them.
#include "mail/ItemContent.h"

#include <QString>

namespace pendrel::batch {

// How many references to pictures by a network address the HTML body holds
// (img and input sources, srcset entries, background attributes, CSS url()s in
// style attributes and style elements); 0 for a body of text or a document too
// costly to parse.
int remotePictureCount(const mail::ItemContent& content);

// "remote pictures not shown: 4"; "" when there are none.
QString remotePicturesNote(const mail::ItemContent& content);

} // namespace pendrel::batch
