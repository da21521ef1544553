/*
 * Lays out a title, a content line with inline images and two buttons in a panel that grows with
 * its text. initUI builds it all once, setTexts fills it in and refits the panel, and the buttons
 * lead to a signal followed by dismiss. Confirming also runs an optional handler, which the cancel
 * paths leave alone. Sizes use the scale found at construction; a resize only centres the panel
 * again.
 */
#include "ui/dialogs/ConfirmDialog.h"

#include "ui/dialogs/DialogStyle.h"
#include "ui/icons/MembershipBadges.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/text/ClickableLabel.h"
#include "ui/text/MappedImageTextWidget.h"

#include <QBoxLayout>
#include <QGraphicsDropShadowEffect>

#include <utility>

namespace {

constexpr QSize kPanelSize{600, 260};
constexpr QMargins kPanelMargins{40, 34, 40, 33};
constexpr int kPanelRadius = Radius::kLarge;
constexpr int kShadowBlur = 20;
constexpr int kShadowDrop = 4;
const QColor kShadowColor = Palette::withAlpha(Palette::kBlack, 40);
constexpr int kTitleFontSize = 24;
constexpr int kTitleGap = 15;
constexpr int kContentGap = 30;
constexpr QSize kButtonSize{200, 54};
constexpr int kButtonFontSize = 20;
constexpr int kButtonPadding = 57;
constexpr int kButtonGap = 30;

constexpr MappedImageTextWidget::Style kContentStyle{.width = 520,
                                                     .fontStyle = FontManager::Regular,
                                                     .fontSize = 20,
                                                     .color = Palette::kInk,
                                                     .imageSize = 36,
                                                     .centred = true};

}

ConfirmDialog::ConfirmDialog(QWidget* parent)
    : OverlayDialog(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    initUI();
}

void ConfirmDialog::initUI()
{
    const DesignScale::Scaler px(this);
    // Has to come first: the labels, buttons and layout below are all created with the panel as
    // their parent.
    createPanel();

    m_title = new QLabel(m_panel);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(FontManager::font(FontManager::Medium, px(kTitleFontSize)));
    m_title->setStyleSheet(StyleSheet::label(Palette::kInk));
    m_title->setAlignment(Qt::AlignCenter);
    m_content = new MappedImageTextWidget(m_panel, {}, membershipBadgeIcons(), kContentStyle);

    m_cancelButton = createButton("cancelBtn", "取消", DialogStyle::confirmCancel());
    m_cancelButton->setClickHandler([this] {
        emit cancelled();
        dismiss();
    });
    m_confirmButton = createButton("confirmBtn", "确认", DialogStyle::confirmAccept());
    m_confirmButton->setClickHandler([this] { confirm(); });

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(px(kButtonGap));
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_confirmButton);
    buttons->addStretch();

    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(kPanelMargins * px.factor());
    column->setSpacing(0);
    column->addWidget(m_title);
    column->addSpacing(px(kTitleGap));
    column->addWidget(m_content, 0, Qt::AlignHCenter);
    column->addSpacing(px(kContentGap));
    column->addLayout(buttons);
    // Gives the panel a size and place even before setTexts is called.
    fitPanel();
}

void ConfirmDialog::createPanel()
{
    const DesignScale::Scaler px(this);
    m_panel = new QWidget(this);
    m_panel->setObjectName("confirmDialogPanel");
    // The width is fixed but the height is only a minimum, so long content makes the panel taller,
    // not wider.
    m_panel->setFixedWidth(px(kPanelSize.width()));
    m_panel->setMinimumHeight(px(kPanelSize.height()));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setStyleSheet(DialogStyle::confirmPanel(px(kPanelRadius)));

    auto* shadow = new QGraphicsDropShadowEffect(m_panel);
    shadow->setBlurRadius(kShadowBlur * px.factor());
    shadow->setColor(kShadowColor);
    shadow->setOffset(0, kShadowDrop * px.factor());
    // The panel takes ownership of the effect.
    m_panel->setGraphicsEffect(shadow);
}

ClickableLabel* ConfirmDialog::createButton(const QString& name, const QString& text,
                                            const QString& style)
{
    const DesignScale::Scaler px(this);
    auto* button = new ClickableLabel(m_panel);
    button->setObjectName(name);
    // Button and title texts are shown literally, so markup in them has no effect.
    button->setTextFormat(Qt::PlainText);
    button->setText(text);
    button->setStyleSheet(style);
    button->setFont(FontManager::font(FontManager::Medium, px(kButtonFontSize)));
    button->setAlignment(Qt::AlignCenter);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(px(kButtonSize.height()));
    // A short text leaves the button at its minimum of 200. With margins of 57 on both sides, 200
    // - 114 = 86 remains for the text at scale 1, and a wider text widens the button.
    button->setMinimumWidth(px(kButtonSize.width()));
    button->setContentsMargins(px(kButtonPadding), 0, px(kButtonPadding), 0);
    return button;
}

void ConfirmDialog::setTexts(const QString& title, const QString& content,
                             const QString& confirmText, const QString& cancelText)
{
    m_title->setText(title);
    m_content->setText(content);
    m_confirmButton->setText(confirmText);
    // The buttons are resized to their new texts before fitPanel measures the panel around them.
    m_confirmButton->adjustSize();
    m_cancelButton->setText(cancelText);
    m_cancelButton->adjustSize();
    fitPanel();
}

void ConfirmDialog::setConfirmHandler(std::function<void()> handler)
{
    // Replaces any earlier handler; an empty one means that confirming only emits the signal and
    // closes.
    m_confirmHandler = std::move(handler);
}

void ConfirmDialog::fitPanel()
{
    // The size must be settled before centring, which would otherwise place the panel by its old
    // size.
    m_panel->adjustSize();
    centre(m_panel);
}

void ConfirmDialog::confirm()
{
    // Moved into a local before anything is emitted. The handler thus runs at most once, even if a
    // slot leads back here, and it does not depend on the dialog's members after dismiss. A
    // handler set by a slot of `confirmed` comes too late for this run.
    const auto handler = std::exchange(m_confirmHandler, nullptr);
    emit confirmed();
    dismiss();
    // Nothing after dismiss touches the dialog itself, so the handler is free to open another one
    // or to tear down the parent.
    if (handler)
        handler();
}

void ConfirmDialog::resizeEvent(QResizeEvent* event)
{
    OverlayDialog::resizeEvent(event);
    centre(m_panel);
}

void ConfirmDialog::onOutsideClick()
{
    // Sends the same signal as the cancel button, so listeners need not tell the two apart. This
    // override does not call dismiss itself.
    emit cancelled();
}
