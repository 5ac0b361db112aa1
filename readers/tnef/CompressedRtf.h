#pragma once
// The RTF body of a message as Outlook stores it: compressed, or stored whole
// behind the same header.
#include <QByteArray>
#include <optional>

namespace pendrel::readers::tnef {

// The RTF text; nullopt when the stored value is damaged (a header that does not
// match its length, an unknown form, a length no compressed text can reach).
std::optional<QByteArray> decompressRtf(const QByteArray& stored);

} // namespace pendrel::readers::tnef
