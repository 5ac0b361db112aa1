#pragma once
// Probes of the machine's mail set-up; they never fail.
#include "outlook/ApplicationFactory.h"
#include "platform/Registry.h"

namespace pendrel::outlook {

// "Outlook" or "Express" as the machine's default mail program names them
// (HKEY_LOCAL_MACHINE\SOFTWARE\Clients\Mail), otherwise "".
QString GetDefaultMailClient(platform::Registry& registry);

// Whether an Outlook application object can be created.
bool IsOutlookAvailable(const ApplicationFactory& factory);

// The leading number of a version text ("11.0.0.8169" -> 11), read as a number at
// the start of a text (digits with at most one decimal point) and rounded to the
// nearest integer, halves to even. Raises a Failure when it does not fit 16 bits.
qint16 majorVersion(const QString& version);

} // namespace pendrel::outlook
