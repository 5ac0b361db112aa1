#pragma once
// The rows of a check-list: a model of rows, each with a text, sub-items and a
// tick, shown by a list view in report form. Rows are addressed from 1, as the
// windows' procedures count them; an index outside the list raises a Failure.
//
// One model row per list row (not one widget), so a list of 100,000 rows stays
// quick to fill, scroll and tick.
#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <vector>

namespace pendrel::core {

class CheckList final : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString title;
        int widthTwips = 0;
    };

    explicit CheckList(QObject* parent = nullptr);

    // How often views hear of appended rows. 0 (the default): at once, row by
    // row. A list that grows by many rows a second (a collection walk lets window
    // events run after every row) tells its views at most once per interval, so
    // they lay out and paint once per batch instead of once per row. Everything
    // but the model interface sees every row at once.
    void setNotificationInterval(int milliseconds) { notifyInterval_ = milliseconds; }
    // Tells the views of every row appended so far.
    void announcePendingRows();

    // Columns
    void addColumn(const QString& title, int widthTwips);
    // column: 1 is the first
    void setColumnWidth(int column, int widthTwips);
    const std::vector<Column>& columns() const { return columns_; }

    // Rows
    int count() const { return static_cast<int>(rows_.size()); }
    // Appends an unticked row and returns its index. cells[0] is the row's text,
    // the others its sub-items.
    int add(const QStringList& cells);
    int add(const QString& text) { return add(QStringList{text}); }
    QString text(int row) const;
    // sub: 1 is the first sub-item (the second column)
    QString subItem(int row, int sub) const;
    void setSubItem(int row, int sub, const QString& text);
    bool checked(int row) const;
    void setChecked(int row, bool checked);
    void setAllChecked(bool checked);
    void clear();

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void columnWidthChanged(int column, int widthTwips);

private:
    struct Row {
        QStringList cells;
        bool checked = false;
    };
    const Row& at(int row) const;
    Row& at(int row);

    void rowsAppended();
    bool announced(int row) const { return row <= announced_; }

    std::vector<Column> columns_;
    std::vector<Row> rows_;
    int announced_ = 0; // rows the views know of
    int notifyInterval_ = 0;
    QElapsedTimer sinceAnnounce_;
    QTimer announceTimer_;
};

} // namespace pendrel::core
