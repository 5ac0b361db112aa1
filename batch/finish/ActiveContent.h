#pragma once
// What an attached PDF could do besides show its pages, taken out before its
// pages join the message's PDF: mail from the other side must not run a
// script, open a file or an address, or carry a file along when the record is
// read. What stays is what a page shows: its text, pictures and drawings, and
// a form's filled-in fields as they look.
//
// Removed, wherever the document holds it (every object reachable from its
// trailer, so nothing reaches the copy through a page, its resources or its
// annotations):
// - every action: a link's, a field's, an outline entry's, a chained /Next,
//   the document's open action, and every additional action (/AA) of the
//   document, its pages, fields and annotations;
// - the document's scripts (/Names /JavaScript), its embedded files
//   (/EmbeddedFiles, and the /EF and /RF of any file entry) and a stream whose
//   data lies in an outside file;
// - the form (/AcroForm, XFA included): each field's widget is drawn into its
//   page as it looked, and the form itself goes;
// - link annotations, even those to a page of the same document (its pages
//   are copied one by one into another document, where a link to a later page
//   would lead nowhere; the outline names where each attachment starts), and
//   annotations that carry or play files: file attachments, rich media, 3D,
//   screen, movie and sound.
// Other annotations (notes, highlights) stay, without their actions.
class QPDF;

namespace pendrel::batch {

// Cleans the document in place; returns how many active parts were removed
// (0 when it held none; navigation within the document, which goes too, is not
// counted). Raises what the PDF library raises on a document it cannot read:
// the caller then appends none of its pages.
int removeActiveContent(QPDF& pdf);

} // namespace pendrel::batch
