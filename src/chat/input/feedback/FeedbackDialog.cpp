#include "chat/input/feedback/FeedbackDialog.h"

#include "chat/input/ChatInputStyle.h"
#include "chat/input/feedback/TagButton.h"
#include "core/log/Log.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/text/PlainTextInput.h"

#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace lumiaro {

const QString defaultFeedbackTitle = QStringLiteral("为什么不喜欢这句回复?");
const QStringList defaultFeedbackReasons = {
    QStringLiteral("理解错误"),     QStringLiteral("敷衍无趣"),     QStringLiteral("内容引起不适"),
    QStringLiteral("不符合人设"),   QStringLiteral("敏感色情内容"), QStringLiteral("内容重复"),
    QStringLiteral("主动结束对话"),
};

namespace {

constexpr const char* kTag = "Feedback";

// The card's share of the dialog, its shape and its smallest size.
constexpr double kWidthShare = 0.375;
constexpr double kHeightShare = 0.4444444444444444;
constexpr double kAspect = 1.5;
constexpr int kMinWidth = 480;
constexpr int kMinHeight = 320;
constexpr double kDesignWidth = 720.0;

// Design geometry at scale 1.
constexpr int kPanelMargin = 20;
constexpr int kCornerRadius = 20;
constexpr int kTitlePixels = 20;
constexpr int kTitleHeight = 24;
constexpr int kCloseSide = 24;
constexpr int kTextPixels = 16;
constexpr int kReasonsHeight = 138;
constexpr int kTextSectionHeight = 170;
constexpr int kTopSpacer = 10;
constexpr int kMiddleSpacer = 18;
constexpr int kTagGapX = 15;
constexpr int kTagGapY = 12;
constexpr int kTagHeight = 40;
constexpr int kTagPadding = 16;
constexpr int kTagsMinHeight = 94;
constexpr int kEditRadius = 4;
constexpr int kSubmitWidth = 160;
constexpr int kSubmitHeight = 40;
constexpr double kCounterGap = 10;

const char* const kSubmitImage = ":/Lumiaro/resources/feedback_submit.png";
const char* const kSubmitEnabledImage = ":/Lumiaro/resources/feedback_submit_enabled.png";

}

int enforceMaxLength(QTextEdit* edit, int limit, QString& lastAcceptedText, int& lastCursorPosition,
                     bool* truncated)
{
    if (truncated)
        *truncated = false;
    const QString text = edit->toPlainText();
    if (text.size() > limit) {
        if (truncated)
            *truncated = true;
        {
            const QSignalBlocker blocker(edit);
            edit->setPlainText(lastAcceptedText);
        }
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(std::min<int>(lastCursorPosition, int(lastAcceptedText.size())));
        edit->setTextCursor(cursor);
        return int(lastAcceptedText.size());
    }
    lastAcceptedText = text;
    lastCursorPosition = edit->textCursor().position();
    return int(text.size());
}

FeedbackDialog::FeedbackDialog(QWidget* parent, const QString& title, const QStringList& reasons)
    : OverlayDialog(parent)
    , m_title(title.isEmpty() ? defaultFeedbackTitle : title)
    , m_reasons(reasons.isEmpty() ? defaultFeedbackReasons : reasons)
{
    setAttribute(Qt::WA_StyledBackground, false);
    setAttribute(Qt::WA_TranslucentBackground);
    buildUi();
    applyScale();
}

FeedbackDialog::~FeedbackDialog() = default;

void FeedbackDialog::buildUi()
{
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("feedbackDialogPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    auto* shadow = new QGraphicsDropShadowEffect(m_panel);
    shadow->setBlurRadius(20);
    shadow->setColor(Palette::withAlpha(Palette::kBlack, 25));
    shadow->setOffset(2, 2);
    m_panel->setGraphicsEffect(shadow);
    m_mainLayout = new QVBoxLayout(m_panel);
    m_mainLayout->setContentsMargins(kPanelMargin, kPanelMargin, kPanelMargin, kPanelMargin);
    m_mainLayout->setSpacing(0);

    buildTitleRow();
    m_topSpacer = new QSpacerItem(0, kTopSpacer, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_mainLayout->addItem(m_topSpacer);
    buildReasonsSection();
    m_middleSpacer = new QSpacerItem(0, kMiddleSpacer, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_mainLayout->addItem(m_middleSpacer);
    buildTextSection();

    m_mainLayout->addSpacing(20);
    m_mainLayout->addStretch();
    m_submitButton = new QPushButton(QStringLiteral("提交"), m_panel);
    m_submitButton->setObjectName(QStringLiteral("feedbackSubmitBtn"));
    m_submitButton->setCursor(Qt::PointingHandCursor);
    m_submitButton->setFixedSize(kSubmitWidth, kSubmitHeight);
    m_submitButton->setFont(FontManager::font(FontManager::Regular, kTextPixels));
    m_mainLayout->addWidget(m_submitButton, 0, Qt::AlignHCenter);
    updateSubmitButton();
    connect(m_submitButton, &QPushButton::clicked, this, &FeedbackDialog::onSubmit);
}

void FeedbackDialog::buildTitleRow()
{
    m_titleRow = new QWidget(m_panel);
    m_titleRow->setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(m_titleRow);
    row->setContentsMargins(0, 0, 0, 0);
    m_titleLabel = new QLabel(m_title, m_titleRow);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    row->addWidget(m_titleLabel, 1);
    m_closeButton = new QPushButton(m_titleRow);
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setIcon(QIcon(QStringLiteral(":/Lumiaro/resources/titlebar_close.png")));
    m_closeButton->setStyleSheet(ChatInputStyle::feedbackCloseButton());
    row->addWidget(m_closeButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    connect(m_closeButton, &QPushButton::clicked, this, &FeedbackDialog::dismiss);
    m_mainLayout->addWidget(m_titleRow);
}

void FeedbackDialog::buildReasonsSection()
{
    m_reasonsSection = new QWidget(m_panel);
    m_reasonsSection->setAttribute(Qt::WA_TranslucentBackground);
    auto* section = new QVBoxLayout(m_reasonsSection);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(10);
    m_reasonsHeading = new QLabel(QStringLiteral("内容反馈"), m_reasonsSection);
    section->addWidget(m_reasonsHeading);
    m_tagsContainer = new QWidget(m_reasonsSection);
    m_tagsContainer->setAttribute(Qt::WA_TranslucentBackground);
    section->addWidget(m_tagsContainer, 1);
    for (const QString& reason : m_reasons) {
        auto* tag = new TagButton(reason, m_tagsContainer);
        tag->setCheckable(true);
        tag->setCursor(Qt::PointingHandCursor);
        connect(tag, &TagButton::toggled, this, [this, tag] {
            tag->update();
            updateSubmitButton();
        });
        m_tags.append(tag);
    }
    m_mainLayout->addWidget(m_reasonsSection);
}

void FeedbackDialog::buildTextSection()
{
    m_textSection = new QWidget(m_panel);
    m_textSection->setAttribute(Qt::WA_TranslucentBackground);
    auto* section = new QVBoxLayout(m_textSection);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(8);
    m_textHeading = new QLabel(QStringLiteral("原因补充"), m_textSection);
    section->addWidget(m_textHeading);

    m_editBox = new QWidget(m_textSection);
    m_editBox->setObjectName(QStringLiteral("feedbackEditBox"));
    m_editBox->setAttribute(Qt::WA_StyledBackground);
    auto* box = new QVBoxLayout(m_editBox);
    box->setContentsMargins(16, 16, 16, 16);
    box->setSpacing(0);
    m_textEdit = new PlainTextInput(m_editBox);
    m_textEdit->setObjectName(QStringLiteral("feedbackTextEdit"));
    m_textEdit->setFrameShape(QFrame::NoFrame);
    // The comment is plain text: a paste from a page brings its words, not its look or pictures.
    m_textEdit->setAcceptRichText(false);
    m_textEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textEdit->setPlaceholderText(QStringLiteral("我要补充..."));
    m_textEdit->document()->setDocumentMargin(0);
    m_textEdit->installEventFilter(this);
    box->addWidget(m_textEdit);
    m_counter = new QLabel(QStringLiteral("0/%1").arg(kMaxCommentLength), m_editBox);
    m_counter->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_counter->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    m_editBox->installEventFilter(this);
    connect(m_textEdit, &QTextEdit::textChanged, this, &FeedbackDialog::onTextChanged);
    section->addWidget(m_editBox, 1);
    m_mainLayout->addWidget(m_textSection);
}

void FeedbackDialog::applyScale()
{
    const int dialogWidth = width();
    const int dialogHeight = height();
    int w = qRound(dialogWidth * kWidthShare);
    int h = qRound(dialogHeight * kHeightShare);
    if (h > 0 && double(w) / h > kAspect)
        w = qRound(h * kAspect);
    else
        h = qRound(w / kAspect);
    w = std::max(kMinWidth, w);
    h = std::max(kMinHeight, h);
    m_scale = w / kDesignWidth;
    m_panel->setFixedSize(w, h);
    m_panel->move((dialogWidth - w) / 2, (dialogHeight - h) / 2);

    const double s = m_scale;
    m_cornerRadius = qRound(kCornerRadius * s);
    m_panel->setStyleSheet(
        StyleSheet::card(Palette::kCream, m_cornerRadius, "QWidget#feedbackDialogPanel"));

    m_titleLabel->setFont(
        FontManager::font(FontManager::Bold, std::max(12, qRound(kTitlePixels * s))));
    m_titleLabel->setStyleSheet(StyleSheet::label(Palette::kInk));
    m_titleLabel->setFixedHeight(qRound(kTitleHeight * s) + 4);

    const int closeSide = std::max(20, qRound(kCloseSide * s));
    m_closeButton->setFixedSize(closeSide, closeSide);
    m_closeButton->setIconSize(QSize(closeSide, closeSide));

    const int t = std::max(11, qRound(kTextPixels * s));
    const QString headingStyle = StyleSheet::label(Palette::kInkMuted, t);
    for (QLabel* heading : {m_reasonsHeading, m_textHeading}) {
        heading->setFont(FontManager::font(FontManager::Regular, t));
        heading->setStyleSheet(headingStyle);
    }

    m_reasonsSection->setFixedHeight(qRound(kReasonsHeight * s));
    m_textSection->setFixedHeight(qRound(kTextSectionHeight * s));
    m_topSpacer->changeSize(0, qRound(kTopSpacer * s), QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_middleSpacer->changeSize(0, qRound(kMiddleSpacer * s), QSizePolicy::Minimum,
                               QSizePolicy::Fixed);
    m_mainLayout->invalidate();

    m_tagsContainer->setFixedWidth(w - 2 * m_cornerRadius);
    layoutTags(t);

    m_editBox->setStyleSheet(
        StyleSheet::card(Palette::kShadeFaint, qRound(kEditRadius * s), "QWidget#feedbackEditBox"));
    m_textEdit->setFont(FontManager::font(FontManager::Regular, t));
    m_textEdit->setStyleSheet(ChatInputStyle::feedbackTextEdit());
    m_counter->setFont(FontManager::font(FontManager::Regular, t));
    m_counter->setStyleSheet(StyleSheet::label(Palette::kInkHint));

    m_submitButton->setFixedSize(qRound(kSubmitWidth * s), qRound(kSubmitHeight * s));
    m_submitButton->setFont(FontManager::font(FontManager::Regular, t));
    updateCounter();
}

void FeedbackDialog::layoutTags(int textPixels)
{
    const double s = m_scale;
    const int gapX = std::max(8, qRound(kTagGapX * s));
    const int gapY = std::max(6, qRound(kTagGapY * s));
    const int tagHeight = std::max(28, qRound(kTagHeight * s));
    const int padding = std::max(8, qRound(kTagPadding * s));
    const int containerWidth = m_tagsContainer->width();
    const QFont font = FontManager::font(FontManager::Regular, textPixels);
    const QFontMetrics metrics(font);
    int x = 0;
    int y = 0;
    for (TagButton* tag : m_tags) {
        tag->setFont(font);
        tag->setFixedHeight(tagHeight);
        const int tagWidth = metrics.horizontalAdvance(tag->text()) + 2 * padding;
        if (x + tagWidth > containerWidth && x > 0) {
            x = 0;
            y += tagHeight + gapY;
        }
        tag->setFixedWidth(tagWidth);
        tag->setGeometry(x, y, tagWidth, tagHeight);
        x += tagWidth + gapX;
    }
    const int minimum = qRound(kTagsMinHeight * s);
    m_tagsContainer->setFixedHeight(m_tags.isEmpty() ? minimum : std::max(minimum, y + tagHeight));
    m_tagsContainer->setMinimumHeight(0);
}

QString FeedbackDialog::submitImage() const
{
    const bool any = std::any_of(m_tags.begin(), m_tags.end(),
                                 [](const TagButton* tag) { return tag->isChecked(); });
    return QString::fromLatin1(any ? kSubmitEnabledImage : kSubmitImage);
}

void FeedbackDialog::updateSubmitButton()
{
    m_submitButton->setStyleSheet(ChatInputStyle::feedbackSubmitButton(submitImage()));
}

void FeedbackDialog::updateCounter()
{
    m_counter->setText(
        QStringLiteral("%1/%2").arg(m_acceptedLength + m_preeditLength).arg(kMaxCommentLength));
    const QSize hint = m_counter->sizeHint();
    const double gap = std::max(6.0, kCounterGap * m_scale);
    m_counter->setGeometry(qRound(m_editBox->width() - hint.width() - gap),
                           qRound(m_editBox->height() - hint.height() - gap), hint.width(),
                           hint.height());
    m_counter->raise();
}

void FeedbackDialog::onTextChanged()
{
    if (!m_composing)
        m_acceptedLength = enforceMaxLength(m_textEdit, kMaxCommentLength, m_lastAcceptedText,
                                            m_lastCursorPosition);
    updateCounter();
}

bool FeedbackDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editBox && event->type() == QEvent::Resize)
        updateCounter();
    if (watched == m_textEdit && event->type() == QEvent::InputMethod) {
        const auto* input = static_cast<QInputMethodEvent*>(event);
        m_preeditLength = int(input->preeditString().size());
        m_composing = m_preeditLength > 0;
        if (!m_composing)
            m_acceptedLength = enforceMaxLength(m_textEdit, kMaxCommentLength, m_lastAcceptedText,
                                                m_lastCursorPosition);
        updateCounter();
    }
    return OverlayDialog::eventFilter(watched, event);
}

void FeedbackDialog::resizeEvent(QResizeEvent* event)
{
    OverlayDialog::resizeEvent(event);
    applyScale();
}

void FeedbackDialog::onSubmit()
{
    writeLog(LogInfo, kTag, "提交按钮被点击");
    QStringList reasons;
    for (const TagButton* tag : m_tags) {
        if (!tag->isChecked())
            continue;
        reasons.append(tag->text());
        writeLog(LogInfo, kTag, "反馈原因选中了 %s", tag->text().toUtf8().constData());
    }
    if (reasons.isEmpty()) {
        writeLog(LogInfo, kTag, "没有选择反馈原因");
        return;
    }
    const QString comment = m_textEdit->toPlainText().trimmed();
    writeLog(LogInfo, kTag, "提交反馈：选中的原因总数=%d", int(reasons.size()));
    emit feedbackSubmitted(reasons, comment);
    dismiss();
}

}
