#pragma once
// What the collection and list commands need of the main window, so that they
// run the same against the real window and in tests without one.
#include "core/CheckList.h"
#include "outlook/MailListState.h"
#include "platform/CommonDialog.h"
#include "platform/MousePointer.h"

class QWidget;

namespace pendrel::outlook {

class MailWindow {
public:
    virtual ~MailWindow() = default;

    virtual bool profileSourceSelected() const = 0; // Option3
    virtual bool pstSourceSelected() const = 0;     // Option4
    virtual QString pstPath() const = 0;            // Text2
    virtual void setPstPath(const QString& path) = 0;
    virtual QString filterText() const = 0;  // Text1
    virtual core::CheckList& mailList() = 0; // ListView1
    virtual void redrawMailList() = 0;
    virtual MailListState& mailState() = 0;
    virtual platform::MousePointer& pointer() = 0;
    virtual platform::CommonDialog& fileDialog() = 0; // CommonDialog1
    virtual QWidget* dialogOwner() = 0;
};

} // namespace pendrel::outlook
