#pragma once
// The name of one exported message's PDF file: its subject, "_", the run's
// sequence number and ".pdf", with each of / \ * : ? < > | replaced by a blank.
// Nothing else changes: no trimming, no length limit, quotes stay.
#include <QString>

namespace pendrel::pdfexport {

// The name before the replacements.
QString outputFileBaseName(const QString& subject, qint64 sequence);
// The characters that become blanks, in the order they are replaced.
inline constexpr char16_t kReplacedInFileNames[] = {u'/', u'\\', u'*', u':',
                                                    u'?', u'<',  u'>', u'|'};
QString OutputFileName(const QString& subject, qint64 sequence);

} // namespace pendrel::pdfexport
