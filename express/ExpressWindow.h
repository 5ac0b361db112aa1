#pragma once
// What the Outlook Express commands need of their window, so that they run the
// same against the real window and in tests without one.
#include "core/CheckList.h"
#include "platform/CommonDialog.h"
#include "platform/MousePointer.h"

#include <QStringList>

class QWidget;

namespace pendrel::express {

class ExpressWindow {
public:
    virtual ~ExpressWindow() = default;

    virtual core::CheckList& dbxList() = 0;     // ListView1: one DBX file per row
    virtual core::CheckList& messageList() = 0; // ListView2: one message per row
    // The DBX files the last search found.
    virtual QStringList& dbxPathList() = 0;
    // The .eml file behind each row of the message list, in row order.
    virtual QStringList& emlFileNames() = 0;
    virtual QString outputFolder() const = 0; // Text3
    virtual platform::MousePointer& pointer() = 0;
    virtual platform::CommonDialog& fileDialog() = 0; // CommonDialog1
    virtual QWidget* dialogOwner() = 0;
};

} // namespace pendrel::express
