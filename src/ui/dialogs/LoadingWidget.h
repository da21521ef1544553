#pragma once

#include "ui/dialogs/OverlayDialog.h"

#include <QElapsedTimer>

/// A busy overlay with a turning arc. The user cannot dismiss it.
class LoadingWidget : public OverlayDialog {
    Q_OBJECT
public:
    /// Keep the result in a `QPointer`; close it and delete it later when the work ends.
    static LoadingWidget* showOn(QWidget* parent, const QString& text);

protected:
    bool closesOnOutsideClick(QMouseEvent*) const override { return false; }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    LoadingWidget(QWidget* parent, QString text);

    void paintArc(QPainter& painter, QPointF middle) const;

    QString m_text;
    QElapsedTimer m_elapsed;
};
