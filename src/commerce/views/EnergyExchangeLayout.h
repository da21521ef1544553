#pragma once

#include "commerce/views/EnergyExchangeLook.h"
#include "ui/controls/LoadStateWidget.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

class EnergyConfirmBar;
class EnergyExchangeSelection;
class EnergyGainColumn;
class EnergyPayColumn;
class EnergyQuickBar;
class EnergyRuleFrame;
class QLabel;
class QPushButton;
class QTextEdit;

/// The energy exchange dialog's widgets and where they lie: it builds them into the dialog in the
/// order they stack, places them at the panel's own scale and shows the sections a page state
/// allows. It hands the dialog the widgets the dialog drives; the exchange, its checks and its
/// signals stay with the dialog. Lengths are design pixels of the 1330 × 830 panel times that
/// scale; styles, fonts and pictures are applied again only when the scale moves or a pass is
/// forced. GUI thread.
class EnergyExchangeLayout {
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

    /// What the dialog's state decides of the places and looks.
    struct State {
        /// The page has goods with a description, which pushes the sections below down.
        bool description = false;
        /// The page has energy rules, whose frame lies above the exchange.
        bool rules = false;
        /// The exchange button is off.
        bool exchangeOff = true;
    };

    /// Builds every widget as a child of `dialog`, which owns them and outlives the layout; the
    /// description, its line, the rules and the exchange start hidden.
    explicit EnergyExchangeLayout(QWidget& dialog);
    ~EnergyExchangeLayout();

    LoadStateWidget* loadState() const { return m_loadState; }
    QPushButton* closeButton() const { return m_closeButton; }
    EnergyRuleFrame* ruleFrame() const { return m_ruleFrame; }
    EnergyPayColumn& pay() const { return *m_pay; }
    /// The pay column's amount.
    QTextEdit* amountEdit() const { return m_amountEdit; }
    EnergyGainColumn& gain() const { return *m_gain; }
    EnergyQuickBar* quickBar() const { return m_quickBar; }
    EnergyConfirmBar* confirmBar() const { return m_confirmBar; }
    QWidget* busyOverlay() const { return m_busyOverlay; }

    /// The panel and its content, in the dialog's coordinates.
    QRect panelArea() const;
    QRect contentArea() const;

    /// Shows `state` in the load state widget; while loading or failed no section shows.
    void showLoadState(LoadStateWidget::State state);
    /// Shows or hides the description, its line, the rules and the exchange together.
    void showSections(bool shown);
    void showExchange();
    /// Shows the description bar and its line with `text`, or hides both when it is empty.
    void showDescription(const QString& text);
    /// Covers the content while a page drawn from the caches is refreshed; the close button stays
    /// above the cover and the amount loses the focus.
    void showBusyOverlay();
    void hideBusyOverlay();

    /// Applies styles, fonts and pictures again on the next `relayout`.
    void forceStylePass() { m_appliedScale = -1.0; }
    /// Places every widget for the dialog's size and `state`; the quick amounts are drawn after
    /// `selection` on a style pass.
    void relayout(const State& state, const EnergyExchangeSelection& selection);
    /// Draws each quick amount chosen or not after `selection` and the amount's text.
    void restyleQuickButtons(const EnergyExchangeSelection& selection);
    void positionConfirmText();
    void restyleAmountEdit();

private:
    void build();
    void layoutHeader(int contentWidth);
    void layoutDescBar();
    void layoutExchangeSection(const State& state, const EnergyExchangeSelection& selection);
    void layoutQuickBar(int x0, int y0, int barWidth, const EnergyExchangeSelection& selection);
    void layoutConfirmBar(int x0, int y0, int barWidth, bool exchangeOff);
    bool stylePass() const { return m_look.stylePass; }
    int r(double value) const { return m_look.r(value); }

    QWidget& m_dialog;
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
    QTextEdit* m_amountEdit = nullptr;
    QLabel* m_arrow = nullptr;
    std::unique_ptr<EnergyGainColumn> m_gain;
    EnergyQuickBar* m_quickBar = nullptr;
    EnergyConfirmBar* m_confirmBar = nullptr;
    QWidget* m_busyOverlay = nullptr;
};
