/*
 * Stores a check-list's rows and columns and serves them to views as a flat table model. The
 * public calls count rows and columns from 1 and raise a Failure on a bad index. count, text and
 * checked see an appended row at once. Views learn of new rows only through announcePendingRows,
 * which rowsAppended calls at once or defers with a single-shot timer, and announced_ marks how
 * many rows the model shows. Changes to rows not yet announced emit nothing, because those rows
 * reach views with their announcement.
 */
#include "core/CheckList.h"

#include "platform/Failure.h"

namespace pendrel::core {

namespace {
[[noreturn]] void outOfBounds() {
    throw Failure(QStringLiteral("Index out of bounds"), 35600);
}
} // namespace

CheckList::CheckList(QObject* parent) : QAbstractTableModel(parent) {
    // One deferred announcement covers every row appended while it waits.
    announceTimer_.setSingleShot(true);
    connect(&announceTimer_, &QTimer::timeout, this, &CheckList::announcePendingRows);
}

void CheckList::announcePendingRows() {
    announceTimer_.stop();
    // Restarted here, so rowsAppended measures from the last announcement, whether the timer or a
    // direct call made it.
    sinceAnnounce_.start();
    const int total = count();
    // Nothing new, as after a second call in a row: no insert signal.
    if (announced_ >= total)
        return;
    // One signal for the whole pending block; announced_ rises before endInsertRows, so rowCount
    // already gives the new total when views react.
    beginInsertRows({}, announced_, total - 1);
    announced_ = total;
    endInsertRows();
}

void CheckList::rowsAppended() {
    // Announces at once when no interval is set, on the first append, or once the interval has
    // passed; otherwise the timer waits out the rest: interval 200 ms with 150 elapsed waits 50
    // ms.
    if (notifyInterval_ <= 0 || !sinceAnnounce_.isValid() ||
        sinceAnnounce_.elapsed() >= notifyInterval_) {
        announcePendingRows();
        return;
    }
    if (!announceTimer_.isActive())
        announceTimer_.start(std::max<qint64>(1, notifyInterval_ - sinceAnnounce_.elapsed()));
}

void CheckList::addColumn(const QString& title, int widthTwips) {
    const int position = static_cast<int>(columns_.size());
    beginInsertColumns({}, position, position);
    columns_.push_back({title, widthTwips});
    endInsertColumns();
    // The signal numbers columns from 1, as setColumnWidth takes them.
    emit columnWidthChanged(position + 1, widthTwips);
}

void CheckList::setColumnWidth(int column, int widthTwips) {
    if (column < 1 || column > static_cast<int>(columns_.size()))
        outOfBounds();
    columns_[column - 1].widthTwips = widthTwips;
    emit columnWidthChanged(column, widthTwips);
}

int CheckList::add(const QStringList& cells) {
    rows_.push_back({cells, false});
    rowsAppended();
    // The new row's 1-based index equals the count.
    return count();
}

const CheckList::Row& CheckList::at(int row) const {
    if (row < 1 || row > count())
        outOfBounds();
    return rows_[row - 1];
}

CheckList::Row& CheckList::at(int row) {
    if (row < 1 || row > count())
        outOfBounds();
    return rows_[row - 1];
}

QString CheckList::text(int row) const {
    return at(row).cells.value(0);
}

QString CheckList::subItem(int row, int sub) const {
    // sub must name a column after the first: with 3 columns, 1 and 2 are valid; cells the row
    // lacks read as empty.
    if (sub < 1 || sub >= static_cast<int>(columns_.size()))
        outOfBounds();
    return at(row).cells.value(sub);
}

void CheckList::setSubItem(int row, int sub, const QString& text) {
    if (sub < 1 || sub >= static_cast<int>(columns_.size()))
        outOfBounds();
    Row& r = at(row);
    // Pads a short row with empty cells up to sub.
    while (r.cells.size() <= sub)
        r.cells << QString();
    r.cells[sub] = text;
    // row counts from 1, so row <= announced_ means the views have it; the model index uses row -
    // 1.
    if (announced(row)) {
        const QModelIndex changed = index(row - 1, sub);
        emit dataChanged(changed, changed, {Qt::DisplayRole});
    }
}

bool CheckList::checked(int row) const {
    return at(row).checked;
}

void CheckList::setChecked(int row, bool checked) {
    Row& r = at(row);
    if (r.checked == checked)
        return;
    r.checked = checked;
    if (announced(row)) {
        const QModelIndex changed = index(row - 1, 0);
        emit dataChanged(changed, changed, {Qt::CheckStateRole});
    }
}

void CheckList::setAllChecked(bool checked) {
    for (Row& r : rows_)
        r.checked = checked;
    // One dataChanged over the first column of every announced row, not one signal per row.
    if (announced_ > 0)
        emit dataChanged(index(0, 0), index(announced_ - 1, 0), {Qt::CheckStateRole});
}

void CheckList::clear() {
    beginResetModel();
    rows_.clear();
    // Views are reset too, and any deferred announcement is dropped.
    announced_ = 0;
    announceTimer_.stop();
    endResetModel();
}

int CheckList::rowCount(const QModelIndex& parent) const {
    // Views see only the announced rows, even while more are stored.
    return parent.isValid() ? 0 : announced_;
}

int CheckList::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant CheckList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= announced_)
        return {};
    const Row& r = rows_[index.row()];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return r.cells.value(index.column());
    if (role == Qt::CheckStateRole && index.column() == 0)
        return r.checked ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool CheckList::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    // Model rows count from 0 and setChecked counts from 1; setChecked also emits the change.
    setChecked(index.row() + 1, value.toInt() == Qt::Checked);
    return true;
}

QVariant CheckList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < static_cast<int>(columns_.size()))
        return columns_[section].title;
    return {};
}

Qt::ItemFlags CheckList::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

} // namespace pendrel::core
