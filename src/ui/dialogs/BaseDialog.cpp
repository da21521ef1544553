/*
 * Builds a fixed-size panel with a picture, a wrapped message and one button, and centres it over
 * the overlay. Sizes are worked out once in the constructor from the parent's scale; a later
 * resize only centres the panel again. The button closes the dialog for good.
 */
#include "ui/dialogs/BaseDialog.h"

#include "ui/dialogs/DialogStyle.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QLabel>
#include <QPushButton>

namespace {

constexpr QSize kPanelSize{550, 350};
constexpr QSize kPictureSize{100, 100};
constexpr int kPictureTop = 44;
constexpr QSize kMessageSize{415, 60};
constexpr int kMessageTop = 164;
constexpr QSize kButtonSize{189, 45};
constexpr int kButtonBottomMargin = 48;
constexpr int kFontSize = 20;

void placeCentredAt(QWidget& child, QSize size, int top)
{
    // The parent must already have its final width. In the 550 wide panel the 415 wide message
    // lands at x = (550 - 415) / 2 = 67.
    child.setFixedSize(size);
    child.move((child.parentWidget()->width() - size.width()) / 2, top);
}

}

BaseDialog::BaseDialog(const QString& message, QWidget* parent)
    : OverlayDialog(parent)
    , m_panel(new QWidget(this))
{
    const DesignScale::Scaler px(parent);
    setAttribute(Qt::WA_TranslucentBackground);
    m_panel->setObjectName("background");
    m_panel->setFixedSize(px(kPanelSize));
    m_panel->setStyleSheet(DialogStyle::basePanel());
    centre(m_panel);

    auto* picture = new QLabel(m_panel);
    picture->setStyleSheet(DialogStyle::basePicture());
    placeCentredAt(*picture, px(kPictureSize), px(kPictureTop));

    auto* text = new QLabel(message, m_panel);
    // Markup in a message is shown as typed, not interpreted.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setFont(FontManager::font(FontManager::Regular, px(kFontSize)));
    text->setStyleSheet(StyleSheet::label(Palette::kWhite));
    placeCentredAt(*text, px(kMessageSize), px(kMessageTop));

    auto* button = new QPushButton("我知道了", m_panel);
    button->setFont(FontManager::font(FontManager::Medium, px(kFontSize)));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(DialogStyle::baseButton());
    placeCentredAt(*button, px(kButtonSize),
                   m_panel->height() - px(kButtonSize.height()) - px(kButtonBottomMargin));
    connect(button, &QPushButton::clicked, this, [this] {
        hide();
        // The button belongs to the dialog and is still emitting its signal here, so deletion
        // waits for the event loop. The dialog must therefore live on the heap, and callers should
        // not keep a plain pointer to it.
        deleteLater();
    });
}

QColor BaseDialog::overlayColor() const
{
    return {80, 80, 80, 153};
}

void BaseDialog::resizeEvent(QResizeEvent* event)
{
    OverlayDialog::resizeEvent(event);
    centre(m_panel);
}
