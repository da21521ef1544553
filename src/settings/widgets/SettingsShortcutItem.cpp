#include "settings/widgets/SettingsShortcutItem.h"

#include "core/log/Log.h"
#include "settings/host/SettingsHost.h"
#include "settings/widgets/DesignPx.h"
#include "settings/widgets/SettingsRowStyle.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/toast/ToastWidget.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace lumiaro {

using settings::px;

namespace {

constexpr char kTag[] = "SettingsShortcutItem";
constexpr int kColumnSpacing = 4;
const QString kPrompt = QStringLiteral("请键入...");
const QString kCapturing = QStringLiteral("请按键...");
const QString kBareKeyToast = QStringLiteral("不支持单独使用字母或数字作为快捷键，建议更换");

/// The lengths that differ between a normal and a compact row.
struct Measures {
    int sideMargin;
    int verticalMargin;
    int keyHeight;
    int keyMinWidth;
};

Measures measures(bool compact, double s)
{
    return compact ? Measures{px(28, s, 4), px(10, s, 4), px(35, s, 18), px(140, s, 60)}
                   : Measures{px(16, s, 4), px(16, s, 4), px(36, s, 18), px(142, s, 60)};
}

bool isModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta
           || key == Qt::Key_Alt;
}

}

SettingsShortcutItem::SettingsShortcutItem(settings::SettingsHost& host, const QString& title,
                                           const QString& description, QWidget* parent)
    : SettingsRow("shortcutRow", QBoxLayout::LeftToRight, title, description, parent)
    , m_host(host)
    , m_conflictLabel(new QLabel(QStringLiteral("快捷键冲突")))
    , m_left(new QWidget(this))
    , m_keyArea(new QWidget)
    , m_keyText(new QLabel(m_keyArea))
    , m_clearButton(new QPushButton(QStringLiteral("✕"), m_keyArea))
    , m_clearSpacer(new QWidget(m_keyArea))
    , m_texts(new QVBoxLayout(m_left))
    , m_column(new QVBoxLayout)
    , m_keyLayout(new QHBoxLayout(m_keyArea))
{
    setFocusPolicy(Qt::ClickFocus);

    m_left->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_left->setStyleSheet(StyleSheet::clear());
    m_texts->setContentsMargins(0, 0, 0, 0);
    titleLabel()->setWordWrap(true);
    titleLabel()->setMinimumSize(1, 1);
    m_texts->addWidget(titleLabel());
    descriptionLabel()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    descriptionLabel()->setMinimumSize(1, 1);
    m_texts->addWidget(descriptionLabel());
    // A row without a description is its title alone.
    if (description.isEmpty())
        descriptionLabel()->hide();

    m_keyArea->setObjectName(QStringLiteral("keyArea"));
    m_keyArea->setAttribute(Qt::WA_StyledBackground);
    m_keyArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_keyText->setAlignment(Qt::AlignCenter);
    m_clearButton->setCursor(Qt::PointingHandCursor);
    m_clearButton->setFocusPolicy(Qt::NoFocus);
    QSizePolicy keep = m_clearButton->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_clearButton->setSizePolicy(keep);
    m_clearSpacer->setStyleSheet(StyleSheet::clear());
    m_keyLayout->setSpacing(0);
    m_keyLayout->addWidget(m_clearSpacer);
    m_keyLayout->addWidget(m_keyText, 1);
    m_keyLayout->addWidget(m_clearButton);

    m_conflictLabel->setAlignment(Qt::AlignCenter);
    m_conflictLabel->hide();
    m_column->setSpacing(kColumnSpacing);
    m_column->addWidget(m_conflictLabel, 0, Qt::AlignHCenter);
    m_column->addWidget(m_keyArea, 0, Qt::AlignHCenter);
    rowLayout()->addWidget(m_left, 1, Qt::AlignVCenter);
    rowLayout()->addLayout(m_column, 0);
    rowLayout()->setAlignment(m_column, Qt::AlignVCenter);

    connect(m_clearButton, &QPushButton::clicked, this, &SettingsShortcutItem::onClearClicked);
    applyScale(1.0);
    // Until a key is given the field asks for one and has nothing to clear.
    refreshDisplay();
}

SettingsShortcutItem::~SettingsShortcutItem()
{
    if (!m_capturing)
        return;
    if (m_grabbedMouse)
        releaseMouse();
    qApp->removeEventFilter(this);
    m_host.resumeHotkeys();
}

GameMicKey SettingsShortcutItem::value() const
{
    if (m_kind == 1 || m_kind == 2)
        return {{}, GameMicKey::Kind(m_kind)};
    return {m_sequence, GameMicKey::Kind::Keyboard};
}

void SettingsShortcutItem::setKeySequence(const QKeySequence& sequence)
{
    m_sequence = sequence;
    m_kind = 0;
    refreshDisplay();
    refreshKeyAreaStyle();
}

void SettingsShortcutItem::setMouseSideKind(int kind)
{
    m_sequence = {};
    m_kind = kind == 1 || kind == 2 ? kind : 0;
    refreshDisplay();
    refreshKeyAreaStyle();
}

void SettingsShortcutItem::setConflict(bool conflict)
{
    m_conflict = conflict;
    refreshDisplay();
    refreshKeyAreaStyle();
}

void SettingsShortcutItem::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    applyScale(scale());
}

void SettingsShortcutItem::setEmbedded(bool embedded)
{
    if (embedded == m_embedded)
        return;
    m_embedded = embedded;
    if (embedded) {
        m_left->hide();
        m_conflictLabel->hide();
    }
    applyScale(scale());
}

bool SettingsShortcutItem::acceptsKey(int key, Qt::KeyboardModifiers modifiers, bool allowBareKeys)
{
    // A key the system could not name has no portable text: stored, it would read back as
    // nothing at all.
    if (key == 0 || key == Qt::Key_unknown)
        return false;
    if (allowBareKeys || (modifiers & ~Qt::KeypadModifier))
        return true;
    const bool letter = key >= Qt::Key_A && key <= Qt::Key_Z;
    const bool digit = key >= Qt::Key_0 && key <= Qt::Key_9;
    return !letter && !digit;
}

void SettingsShortcutItem::restyleTexts()
{
    const double s = scale();
    titleLabel()->setStyleSheet(settings::rowNameStyleSheet());
    QFont titleFont = FontManager::font(FontManager::Medium, px(18, s, 10));
    if (px(0.9, s) > 0)
        titleFont.setLetterSpacing(QFont::AbsoluteSpacing, px(0.9, s));
    titleLabel()->setFont(titleFont);
    const QString spacing = QString::number(0.8 * s, 'f', 2);
    descriptionLabel()->setStyleSheet(
        settings::shortcutTextStyleSheet(Palette::kInkHint, px(16, s, 10), spacing));
    m_conflictLabel->setStyleSheet(settings::shortcutTextStyleSheet(
        Palette::kSettingsShortcutConflict, px(16, s, 10), spacing));
    m_keyText->setStyleSheet(settings::shortcutTextStyleSheet(
        m_conflict ? Palette::kSettingsShortcutConflict : Palette::kInkMuted, px(18, s, 10),
        QString::number(1.8 * s, 'f', 2)));
    m_clearButton->setStyleSheet(settings::shortcutClearStyleSheet(px(14, s, 10)));
}

void SettingsShortcutItem::applyScale(double scale)
{
    if (!takeScale(scale))
        return;
    const double s = scale;
    setStyleSheet(settings::shortcutRowStyleSheet(m_embedded, s));
    const Measures m = measures(m_compact, s);
    if (m_embedded) {
        rowLayout()->setContentsMargins(0, 0, 0, 0);
        rowLayout()->setSpacing(0);
    } else {
        rowLayout()->setContentsMargins(m.sideMargin, m.verticalMargin, m.sideMargin,
                                        m.verticalMargin);
        rowLayout()->setSpacing(px(12, s, 4));
    }
    restyleTexts();
    m_texts->setSpacing(px(4, s, 1));
    m_keyArea->setFixedHeight(m.keyHeight);
    m_keyArea->setMinimumWidth(m.keyMinWidth);
    m_keyLayout->setContentsMargins(px(6, s, 2), 0, px(6, s, 2), 0);
    const int button = px(20, s, 12);
    m_clearButton->setFixedSize(button, button);
    m_clearSpacer->setFixedSize(button, button);
    refreshKeyAreaStyle();
    updateKeyLabel();
    capLeftContainer();
}

void SettingsShortcutItem::refreshKeyAreaStyle()
{
    QColor background = Palette::kSettingsShortcutKeyBg;
    QColor border = Palette::kSettingsShortcutKeyRim;
    if (m_capturing) {
        border = Palette::kSettingsShortcutCapturingRim;
    } else if (m_conflict) {
        background = Palette::kSettingsShortcutConflictBg;
        border = Palette::kSettingsShortcutConflict;
    }
    m_keyArea->setStyleSheet(
        settings::shortcutKeyAreaStyleSheet(background, border, px(8, scale(), 2)));
}

void SettingsShortcutItem::updateKeyLabel()
{
    m_keyText->setText(m_displayText);
    m_keyText->ensurePolished();
    int minimum = QFontMetrics(m_keyText->font()).horizontalAdvance(m_displayText);
    if (m_displayText.size() >= 2)
        minimum += int(std::lround((m_displayText.size() - 1) * 1.8 * scale()));
    m_keyText->setMinimumWidth(minimum);
    m_keyText->setToolTip({});
}

void SettingsShortcutItem::capLeftContainer()
{
    const QMargins margins = rowLayout()->contentsMargins();
    m_left->setMaximumWidth(std::max(1, width() - m_keyArea->sizeHint().width() - margins.left()
                                            - margins.right() - rowLayout()->spacing()));
}

void SettingsShortcutItem::refreshDisplay()
{
    setUpdatesEnabled(false);
    const bool hasValue = !m_sequence.isEmpty() || m_kind != 0;
    if (m_kind != 0)
        m_displayText = value().toDisplayString();
    else if (!m_sequence.isEmpty())
        m_displayText = m_sequence.toString(QKeySequence::NativeText);
    else
        m_displayText = kPrompt;
    m_clearButton->setVisible(hasValue && !m_capturing);
    restyleTexts();
    m_conflictLabel->setVisible(m_conflict && !m_embedded);
    refreshKeyAreaStyle();
    updateKeyLabel();
    capLeftContainer();
    rowLayout()->activate();
    m_keyLayout->activate();
    updateGeometry();
    setUpdatesEnabled(true);
}

void SettingsShortcutItem::mousePressEvent(QMouseEvent* event)
{
    if (!m_capturing && event->button() == Qt::LeftButton
        && m_keyArea->geometry().contains(event->position().toPoint())) {
        startCapture();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SettingsShortcutItem::startCapture()
{
    m_capturing = true;
    m_savedSequence = m_sequence;
    m_savedKind = m_kind;
    m_host.suspendHotkeys();
    qApp->installEventFilter(this);
    m_displayText = kCapturing;
    m_clearButton->hide();
    refreshKeyAreaStyle();
    updateKeyLabel();
    capLeftContainer();
    rowLayout()->activate();
    m_keyLayout->activate();
    setFocus(Qt::MouseFocusReason);
    if (m_allowMouseSideButtons) {
        grabMouse();
        m_grabbedMouse = true;
    }
}

void SettingsShortcutItem::finishCapture(bool restore)
{
    if (m_grabbedMouse) {
        releaseMouse();
        m_grabbedMouse = false;
    }
    m_capturing = false;
    qApp->removeEventFilter(this);
    if (restore) {
        m_sequence = m_savedSequence;
        m_kind = m_savedKind;
    }
    refreshDisplay();
    m_host.resumeHotkeys();
}

void SettingsShortcutItem::keyPressEvent(QKeyEvent* event)
{
    if (!m_capturing) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        finishCapture(true);
        return;
    }
    if (isModifierKey(key))
        return;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (key == 0 || key == Qt::Key_unknown) {
        writeLog(LogWarning, kTag, "reject unknown key: nativeVK=0x%X", event->nativeVirtualKey());
        return;
    }
    if (!acceptsKey(key, modifiers, m_allowBareKeys)) {
        writeLog(LogWarning, kTag, "reject bare letter/digit: key=0x%X mods=0x%X nativeVK=0x%X",
                 key, uint(modifiers), event->nativeVirtualKey());
        ToastWidget::show(this, kBareKeyToast);
        return;
    }
    m_kind = 0;
    // Shift+Tab arrives as its own key; it is kept as the Tab key it is, with Shift held.
    const Qt::Key pressed = key == Qt::Key_Backtab ? Qt::Key_Tab : Qt::Key(key);
    m_sequence = QKeySequence(QKeyCombination(modifiers, pressed));
    finishCapture(false);
    emit keySequenceChanged(m_sequence);
}

bool SettingsShortcutItem::eventFilter(QObject* watched, QEvent* event)
{
    if (m_capturing && event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        const Qt::MouseButton button = press->button();
        if (m_allowMouseSideButtons && (button == Qt::BackButton || button == Qt::ForwardButton)) {
            press->accept();
            const int kind = button == Qt::BackButton ? 1 : 2;
            m_sequence = {};
            m_kind = kind;
            finishCapture(false);
            emit mouseSideButtonChanged(kind);
            return true;
        }
        const QRect area(m_keyArea->mapToGlobal(QPoint()), m_keyArea->size());
        if (!area.contains(press->globalPosition().toPoint()))
            finishCapture(true);
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsShortcutItem::focusOutEvent(QFocusEvent* event)
{
    if (m_capturing)
        finishCapture(true);
    QWidget::focusOutEvent(event);
}

bool SettingsShortcutItem::focusNextPrevChild(bool next)
{
    return !m_capturing && QWidget::focusNextPrevChild(next);
}

void SettingsShortcutItem::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    capLeftContainer();
}

void SettingsShortcutItem::onClearClicked()
{
    m_sequence = {};
    m_kind = 0;
    m_capturing = false;
    refreshDisplay();
    emit keySequenceCleared();
}

int SettingsShortcutItem::preferredHeight(int width) const
{
    const double s = scale();
    const Measures m = measures(m_compact, s);
    const int keyWidth = std::max(px(142, s, 60), m_keyArea->sizeHint().width());
    const int textWidth = std::max(1, width - 2 * m.sideMargin - px(12, s, 4) - keyWidth);
    const auto wrapped = [textWidth](const QLabel* label) {
        if (!label || label->text().isEmpty())
            return 0;
        label->ensurePolished();
        return QFontMetrics(label->font())
            .boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, label->text())
            .height();
    };
    int textHeight = wrapped(titleLabel());
    if (const int description = wrapped(descriptionLabel()); description > 0)
        textHeight += px(4, s, 1) + description;
    int keyColumn = m.keyHeight;
    if (m_conflictLabel->isVisibleTo(this))
        keyColumn += QFontMetrics(m_conflictLabel->font()).height() + kColumnSpacing;
    return std::max(textHeight, keyColumn) + 2 * m.verticalMargin;
}

}
