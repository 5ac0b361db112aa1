#pragma once
// Bates numbers: one label per page of the whole run, a fixed prefix and a
// zero-padded count (ABC000001, ABC000002, ...), continuous from message to
// message in the order the sources give them.
#include <QString>
#include <optional>

namespace pendrel::batch {

struct BatesNumbering {
    // Printable ASCII only: the stamp is drawn in a standard font every reader
    // has, which holds no other characters.
    QString prefix;
    qint64 start = 1;
    int digits = 6;

    // The label of the page `offset` pages after the first of the run. A count
    // wider than `digits` is written whole, never cut; a run never stamps one
    // (see fits()).
    QString label(qint64 offset) const;
    // Whether the page `offset` pages after the first has a count of at most
    // `digits` digits. A run stops before it writes a PDF with a wider one: a
    // numbering that changes its width half-way no longer sorts as it counts,
    // and one cut short would repeat numbers.
    bool fits(qint64 offset) const;
    // The widest count: 999 for 3 digits.
    qint64 last() const;
};

struct ParsedBates {
    std::optional<BatesNumbering> numbering;
    QString error; // why the value is not usable; empty when it is
};

// Reads "PREFIX[:START[:DIGITS]]".
ParsedBates parseBates(const QString& value);

} // namespace pendrel::batch
