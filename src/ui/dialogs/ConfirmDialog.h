#pragma once

#include "ui/dialogs/OverlayDialog.h"

#include <functional>

class ClickableLabel;
class MappedImageTextWidget;
class QLabel;

/// A question with a confirm and a cancel button. It deletes itself after either.
class ConfirmDialog : public OverlayDialog {
    Q_OBJECT
public:
    explicit ConfirmDialog(QWidget* parent = nullptr);

    /// `content` may carry the badge tokens "[coin]" and "[token]".
    void setTexts(const QString& title, const QString& content, const QString& confirmText,
                  const QString& cancelText);

    /// Runs after `confirmed`, when the dialog is already closed.
    void setConfirmHandler(std::function<void()> handler);

signals:
    void confirmed();
    /// The cancel button, or a click beside the panel.
    void cancelled();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void onOutsideClick() override;

private:
    void initUI();
    void createPanel();
    ClickableLabel* createButton(const QString& name, const QString& text, const QString& style);
    void fitPanel();
    void confirm();

    QWidget* m_panel = nullptr;
    QLabel* m_title = nullptr;
    MappedImageTextWidget* m_content = nullptr;
    ClickableLabel* m_confirmButton = nullptr;
    ClickableLabel* m_cancelButton = nullptr;
    std::function<void()> m_confirmHandler;
};
