/*
 * Declares the widget that shows the paid plans and hands the chosen one to its owner through a
 * signal. The owner fills it with `setPlans` and `setBgImageUrl`, and calls `updateLayout` after
 * giving it a new size. The subscribe button, the arrows and the checkbox have no widgets of their
 * own: the class keeps pixmaps and a QRect for them and overrides the mouse and paint events. Plan
 * cells, the gift and benefit lists and the labels are child widgets.
 */
#pragma once

#include "commerce/CommerceTypes.h"

#include <QList>
#include <QPixmap>
#include <QRect>
#include <QSet>
#include <QWidget>

#include <cstdint>

class CommerceService;

class MembershipBenefitList;
class QLabel;

/// The paid-membership panel: up to three plan cards at a time with paging arrows, the selected
/// plan's gifts and benefits, its note, the subscribe button and the agreement row. A valid
/// subscribe click emits `subscribeClicked`; the page places the order.
class MembershipVipCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kVisiblePlans = 3;

    /// Reports through `service`, which outlives the card.
    MembershipVipCard(const CommerceService& service, int fromId, QWidget* parent);

    // The window calls this with the list already on show as well, so an equal list must not be
    // treated as a call with nothing to do.
    void setPlans(const QList<commerce::MonthlyGoodsInfo>& plans);
    void setBgImageUrl(const QString& url);
    /// Places every child for the card's size.
    void updateLayout();

    int selectedIndex() const { return m_selectedIndex; }
    int firstVisibleIndex() const { return m_firstVisibleIndex; }
    bool agreed() const { return m_agreed; }
    // The window tests this list for emptiness to tell whether older cells can stay on show while
    // new plans wait.
    const QList<QWidget*>& planCells() const { return m_cells; }
    QRect subscribeRect() const { return m_subscribeRect; }
    QRect checkboxRect() const { return m_checkboxRect; }
    QRect previousArrowRect() const { return m_previousRect; }
    QRect nextArrowRect() const { return m_nextRect; }
    MembershipBenefitList* giftList() const { return m_giftList; }
    MembershipBenefitList* benefitList() const { return m_benefitList; }
    QLabel* agreementLabel() const { return m_agreementLabel; }

signals:
    // The plan travels by value, so a handler can still read it if the card's own list is replaced
    // meanwhile.
    void subscribeClicked(commerce::MonthlyGoodsInfo info);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const CommerceService& m_service;
    bool hasSelection() const;
    void selectPlan(int index);
    void rebuildPlanCards();
    QWidget* buildCell(int slot, const commerce::MonthlyGoodsInfo& plan, bool selected);
    void updateGiftList();
    void updateBenefitList();
    void updateAgreementDesc();
    std::map<std::string, std::string> reportParams(const QString& goodsId) const;
    int px(double value) const;

    QPixmap m_background;
    QPixmap m_scaledBackground;
    std::uint64_t m_backgroundRequest = 0;
    QPixmap m_giftTitle;
    MembershipBenefitList* m_giftList = nullptr;
    QPixmap m_benefitTitle;
    MembershipBenefitList* m_benefitList = nullptr;
    QList<commerce::MonthlyGoodsInfo> m_plans;
    int m_selectedIndex = 0;
    int m_firstVisibleIndex = 0;
    QList<QWidget*> m_cells;
    /// What the cells were last built for.
    struct CellsKey {
        double scale = 0;
        QSize strip;
        int selected = -1;
        int first = -1;
        std::uint64_t plans = 0;
        double ratio = 0;
        // The defaulted comparison covers each field, so a field added to the key takes part
        // without further code.
        bool operator==(const CellsKey&) const = default;
    };
    // An index of -1 lies outside any list, so this initial key differs from one taken for the
    // plan at index 0.
    CellsKey m_builtCells;
    std::uint64_t m_plansVersion = 0;
    QWidget* m_strip = nullptr;
    QPixmap m_priceSymbol;
    QLabel* m_noteLabel = nullptr;
    QPixmap m_subscribeNormal;
    QPixmap m_subscribeHover;
    QRect m_subscribeRect;
    bool m_subscribeHovered = false;
    QString m_agreementText;
    QPixmap m_checkUnticked;
    QPixmap m_checkTicked;
    QRect m_checkboxRect;
    QLabel* m_agreementLabel = nullptr;
    bool m_agreed = false;
    QPixmap m_previousNormal;
    QPixmap m_previousHover;
    QPixmap m_nextNormal;
    QPixmap m_nextHover;
    QRect m_previousRect;
    QRect m_nextRect;
    bool m_previousHovered = false;
    bool m_nextHovered = false;
    const int m_scene = 5;
    const int m_fromId;
    QSet<QString> m_exposedGoods;
};
