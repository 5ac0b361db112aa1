/*
 * StyleSheetSkin answers SkinFramework's numbers. LoadSkin reads a file into the kept style sheet,
 * ApplyWindow sets that sheet on a window found by its handle, and the three properties are stored
 * values. Any other number throws a Failure carrying the same code.
 */
#include "app/SkinFramework.h"

#include "platform/Failure.h"

#include <QFile>
#include <QWidget>

namespace pendrel::app {

QVariant StyleSheetSkin::call(int member, const QVariantList& arguments) {
    switch (member) {
    case LoadSkin: {
        QFile file(arguments.value(0).toString());
        // A file that cannot be opened throws, and the style sheet loaded before stays in place.
        if (!file.open(QIODevice::ReadOnly))
            throw Failure(QStringLiteral("Cannot load the skin file ") + file.fileName());
        styleSheet_ = QString::fromUtf8(file.readAll());
        return true;
    }
    case ApplyWindow: {
        // The handle arrives as a 64-bit number; QWidget::find gives null for a handle that is no
        // widget of this application.
        QWidget* window = QWidget::find(static_cast<WId>(arguments.value(0).toULongLong()));
        if (window == nullptr)
            throw Failure(QStringLiteral("Invalid window handle"));
        // With both apply flags off, the call succeeds but changes nothing. The options value is
        // stored here but never read.
        if (applyColors_ || applyMetrics_)
            window->setStyleSheet(styleSheet_);
        return true;
    }
    default:
        throw Failure(QStringLiteral("Member not found"), 0x80020003L);
    }
}

QVariant StyleSheetSkin::get(int property) const {
    switch (property) {
    case Options:
        return static_cast<qlonglong>(options_);
    case ApplyColors:
        return applyColors_;
    case ApplyMetrics:
        return applyMetrics_;
    default:
        throw Failure(QStringLiteral("Member not found"), 0x80020003L);
    }
}

void StyleSheetSkin::put(int property, const QVariant& value) {
    switch (property) {
    case Options:
        options_ = value.toLongLong();
        break;
    case ApplyColors:
        applyColors_ = value.toBool();
        break;
    case ApplyMetrics:
        applyMetrics_ = value.toBool();
        break;
    default:
        throw Failure(QStringLiteral("Member not found"), 0x80020003L);
    }
}

} // namespace pendrel::app
