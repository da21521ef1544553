#pragma once

#include "commerce/CommerceTypes.h"

#include <QList>
#include <QWidget>

#include <vector>

class MembershipTokenDetailRowWidget;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

/// "我的能量": every energy batch with the day it expires, four rows at a time. The energy chip
/// fills, scales, places and shows it; its close button only hides it.
class MembershipTokenDetailPopupWidget : public QWidget {
    Q_OBJECT

public:
    // Design pixels.
    static constexpr int kWidth = 550;
    static constexpr int kHeight = 322;
    static constexpr int kVisibleRows = 4;
    static constexpr int kRowHeight = 52;

    explicit MembershipTokenDetailPopupWidget(QWidget* parent);

    void setTokenBatches(const std::vector<commerce::TokenBatch>& batches);
    void rebuildRows();
    void updateScale(const QWidget* scaleSource);

    const QList<MembershipTokenDetailRowWidget*>& rows() const { return m_rows; }
    QScrollArea* scrollArea() const { return m_scrollArea; }
    QPushButton* closeButton() const { return m_closeButton; }

private:
    double m_scale = 1.0;
    QWidget* m_panel;
    QScrollArea* m_scrollArea;
    QWidget* m_content;
    QVBoxLayout* m_contentLayout;
    QLabel* m_title;
    QLabel* m_amountHeader;
    QLabel* m_expiryHeader;
    QPushButton* m_closeButton;
    QList<MembershipTokenDetailRowWidget*> m_rows;
    std::vector<commerce::TokenBatch> m_batches;
};
