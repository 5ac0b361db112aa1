#include "app/ListView.h"

#include "app/Twips.h"

#include <QHeaderView>

namespace pendrel::app {

ListView::ListView(QWidget* parent) : QTreeView(parent) {
    // A walk appends a row and lets window events run, thousands of times a
    // second: the view lays out and paints the new rows ten times a second.
    model_.setNotificationInterval(100);
    setModel(&model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true); // keeps long lists quick to lay out
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setMinimumSectionSize(1); // a column may be one twip wide: present, not seen
    connect(&model_, &core::CheckList::columnWidthChanged, this, &ListView::applyColumnWidth);
}

void ListView::applyColumnWidth(int column, int widthTwips) {
    setColumnWidth(column - 1, std::max(widthTwips > 0 ? 1 : 0,
                                        twipsToPixels(widthTwips, horizontalDpi(*this))));
}

} // namespace pendrel::app
