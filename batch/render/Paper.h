#pragma once
// The paper a run's printouts are laid out on (--paper). A4 is the default, as
// the windows print; a US court wants Letter or Legal. Only what the run itself
// lays out takes it: an attached PDF's pages keep the size they came with.
#include <QPageSize>
#include <QString>
#include <optional>

namespace pendrel::batch {

enum class Paper { A4, Letter, Legal };

// The name the command line and the run's record use: "a4", "letter", "legal".
QString paperName(Paper paper);
// The paper of that name (case ignored), or none.
std::optional<Paper> paperNamed(const QString& name);

QPageSize pageSizeOf(Paper paper);

} // namespace pendrel::batch
