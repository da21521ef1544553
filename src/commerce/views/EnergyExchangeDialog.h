#pragma once

#include "commerce/CommerceTypes.h"
#include "commerce/views/EnergyExchangeFlow.h"
#include "commerce/views/EnergyExchangeLayout.h"
#include "commerce/views/EnergyExchangeReports.h"
#include "commerce/views/EnergyExchangeSelection.h"
#include "ui/dialogs/OverlayDialog.h"

#include <QString>

#include <memory>

class CommerceService;

class QTextEdit;

/// Turns the user's coins into energy at the rate of the server's energy goods. Laid over a page
/// of the host window; it closes itself (close button, a press beside its panel) and deletes
/// itself. Open it through `showEnergyExchangeDialog`. GUI thread.
class EnergyExchangeDialog : public OverlayDialog {
    Q_OBJECT
public:
    /// The panel's design size; every length inside it is scaled by the panel's width over this.
    static constexpr int kDesignWidth = EnergyExchangeLayout::kDesignWidth;
    static constexpr int kDesignHeight = EnergyExchangeLayout::kDesignHeight;

    /// Where the panel lies in a dialog of `size`, and its scale.
    using PanelGeometry = EnergyExchangeLayout::PanelGeometry;
    static PanelGeometry panelGeometry(QSize size)
    {
        return EnergyExchangeLayout::panelGeometry(size);
    }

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
    void rebuildQuickButtons();
    void selectAmount(int amount);
    void onAmountTextChanged();
    void setEditText(const QString& text);
    void updateExchangeButtonState();
    bool exchangeDisabled() const;
    void resetAmount();
    void updateConfirmText();
    void onExchangeBtnClicked();
    void placeOrder(const EnergyExchangeFlow::Exchange& exchange, ReportParams params);

    // The widgets, built and placed by the layout.
    void buildUi();
    void relayout();
    QTextEdit* amountEdit() const { return m_layout->amountEdit(); }

    const int m_scene;
    const int m_from;
    EnergyExchangeReports m_reports;
    EnergyExchangeFlow m_flow;
    EnergyExchangeSelection m_selection;
    bool m_inTextChange = false;
    std::unique_ptr<EnergyExchangeLayout> m_layout;
};
