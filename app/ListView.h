#pragma once
// A check-list in report form: the view of a CheckList model, with its column
// widths given in twips.
#include "core/CheckList.h"

#include <QTreeView>

namespace pendrel::app {

class ListView final : public QTreeView {
    Q_OBJECT
public:
    explicit ListView(QWidget* parent = nullptr);

    core::CheckList& items() { return model_; }
    const core::CheckList& items() const { return model_; }

private:
    void applyColumnWidth(int column, int widthTwips);

    core::CheckList model_;
};

} // namespace pendrel::app
