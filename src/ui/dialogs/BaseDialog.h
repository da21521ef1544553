#pragma once

#include "ui/dialogs/OverlayDialog.h"

/// A message under the character's picture, with one button to acknowledge it.
class BaseDialog : public OverlayDialog {
    Q_OBJECT
public:
    explicit BaseDialog(const QString& message, QWidget* parent = nullptr);

protected:
    QColor overlayColor() const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_panel;
};
