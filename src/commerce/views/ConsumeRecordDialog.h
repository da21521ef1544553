#pragma once

#include "ui/dialogs/OverlayDialog.h"

#include <QtGlobal>

class CommerceService;

class ConsumeRecordTabBase;
class ConsumeRecordTabCharge;
class ConsumeRecordTabConsume;
class QLabel;
class QPushButton;

/// The records over the membership page, in two tabs: "消费记录" (bought with money) and
/// "货币消耗记录" (coins and energy spent). A tab loads its first page whenever it is chosen and
/// the next as the user scrolls to its end. Deletes itself when closed.
class ConsumeRecordDialog : public OverlayDialog {
    Q_OBJECT

public:
    /// Pages through the records of `service`, which outlives the dialog.
    ConsumeRecordDialog(CommerceService& service, QWidget* parent);

    void fetchChargePage(qint64 cursor);
    void fetchConsumePage(qint64 cursor);
    void switchTab(int index);
    void updateLayout();

    int currentTab() const { return m_currentTab; }
    double uiScale() const { return m_uiScale; }
    QWidget* panel() const { return m_panel; }
    QLabel* chargeLabel() const { return m_chargeLabel; }
    QLabel* consumeLabel() const { return m_consumeLabel; }
    QLabel* noticeLabel() const { return m_noticeLabel; }
    bool isNoticeVisible() const { return m_isNoticeVisible; }
    ConsumeRecordTabCharge* chargeTab() const { return m_chargeTab; }
    ConsumeRecordTabConsume* consumeTab() const { return m_consumeTab; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CommerceService& m_service;
    void initUI();
    int r(double value) const;
    void styleTabLabels();
    void placeIndicator();
    void showNotice(const std::string& text);
    ConsumeRecordTabBase* tab(int index) const;

    QWidget* m_panel = nullptr;
    QPushButton* m_closeButton = nullptr;
    QWidget* m_tabBar = nullptr;
    QLabel* m_chargeLabel = nullptr;
    QLabel* m_consumeLabel = nullptr;
    QWidget* m_indicator = nullptr;
    QWidget* m_divider = nullptr;
    QLabel* m_noticeLabel = nullptr;
    ConsumeRecordTabCharge* m_chargeTab = nullptr;
    ConsumeRecordTabConsume* m_consumeTab = nullptr;
    int m_currentTab = -1;
    int m_requestGeneration = 0;
    bool m_isNoticeVisible = false;
    double m_uiScale = 1.0;
};
