#pragma once

#include "commerce/CommerceTypes.h"
#include "commerce/views/EnergyExchangeFlow.h"
#include "commerce/views/EnergyExchangeLook.h"
#include "commerce/views/EnergyExchangeReports.h"
#include "commerce/views/EnergyExchangeSelection.h"
#include "ui/dialogs/OverlayDialog.h"

#include <QString>

#include <memory>

class CommerceService;

class EnergyConfirmBar;
class EnergyGainColumn;
class EnergyPayColumn;
class EnergyQuickBar;
class EnergyRuleFrame;
class LoadStateWidget;
class QLabel;
class QPushButton;
class QTextEdit;

/// Turns the user's coins into energy at the rate of the server's energy goods. Laid over a page
/// of the host window; it closes itself (close button, a press beside its panel) and deletes
/// itself. Open it through `showEnergyExchangeDialog`. GUI thread.
class EnergyExchangeDialog : public OverlayDialog {
    Q_OBJECT
public:
    /// The panel's design size; every length inside it is scaled by the panel's width over this.
    static constexpr int kDesignWidth = 1330;
    static constexpr int kDesignHeight = 830;

    /// Where the panel lies in a dialog of `size`, and its scale.
    struct PanelGeometry {
        QRect rect;
        double scale = 1.0;
    };
    static PanelGeometry panelGeometry(QSize size);

    /// `scene` and `from` only feed analytics and the order.
    /// Loads and exchanges through `service`, which outlives the dialog.
    EnergyExchangeDialog(CommerceService& service, QWidget* parent, int scene, int from);
    ~EnergyExchangeDialog() override;

    /// The signed-in user's coins; the selection never exceeds them.
    void setCoinBalance(qint64 coins);
    /// Loads the goods and the energy rules again; the first load draws from the caches.
    void loadPageData();

    int scene() const { return m_scene; }
    int fromId() const { return m_from; }
    int exchangeCount() const { return m_selection.count(); }
    /// What the selected coins buy.
    qint64 energyAmount() const { return m_selection.energy(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Content and flow.
    void showLoading(bool fromCache);
    void applyPageData();
    void showSections(bool shown);
    void rebuildQuickButtons();
    void selectAmount(int amount);
    void onAmountTextChanged();
    void setEditText(const QString& text);
    void updateExchangeButtonState();
    bool exchangeDisabled() const;
    void resetAmount();
    void updateConfirmText();
    void restyleQuickButtons();
    void onExchangeBtnClicked();
    void placeOrder(const EnergyExchangeFlow::Exchange& exchange, ReportParams params);
    void showBusyOverlay();

    // Geometry and looks.
    void buildUi();
    void relayout();
    void layoutHeader(int contentWidth);
    void layoutDescBar();
    void layoutExchangeSection();
    void layoutQuickBar(int x0, int y0, int barWidth);
    void layoutConfirmBar(int x0, int y0, int barWidth);
    void positionConfirmText();
    void restyleAmountEdit();
    bool stylePass() const { return m_look.stylePass; }
    int r(double value) const { return m_look.r(value); }

    const int m_scene;
    const int m_from;
    EnergyExchangeReports m_reports;
    EnergyExchangeFlow m_flow;
    EnergyExchangeSelection m_selection;
    bool m_inTextChange = false;

    EnergyExchangeLook m_look;
    double m_appliedScale = -1.0;

    QLabel* m_panel = nullptr;
    QWidget* m_content = nullptr;
    LoadStateWidget* m_loadState = nullptr;
    QLabel* m_title = nullptr;
    QPushButton* m_closeButton = nullptr;
    QWidget* m_descBar = nullptr;
    QLabel* m_descLabel = nullptr;
    QWidget* m_gradientLine = nullptr;
    EnergyRuleFrame* m_ruleFrame = nullptr;
    QWidget* m_exchangeSection = nullptr;
    QLabel* m_sectionBackground = nullptr;
    std::unique_ptr<EnergyPayColumn> m_pay;
    /// The pay column's amount.
    QTextEdit* m_amountEdit = nullptr;
    QLabel* m_arrow = nullptr;
    std::unique_ptr<EnergyGainColumn> m_gain;
    EnergyQuickBar* m_quickBar = nullptr;
    EnergyConfirmBar* m_confirmBar = nullptr;
    QWidget* m_busyOverlay = nullptr;
};
