#pragma once

#include "ui/dialogs/OverlayDialog.h"

#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class QSpacerItem;
class QTextEdit;
class QVBoxLayout;

namespace lumiaro {

class TagButton;

/// What the dialog asks when the page passes no title or no reasons.
extern const QString defaultFeedbackTitle;
extern const QStringList defaultFeedbackReasons;

/// Holds the edit's plain text to `limit` code units: a change that goes over it is undone whole
/// (an over-long paste is rejected, not cut), otherwise the text and its cursor become the last
/// accepted ones. Returns the accepted length.
int enforceMaxLength(QTextEdit* edit, int limit, QString& lastAcceptedText, int& lastCursorPosition,
                     bool* truncated = nullptr);

/// Asks why the user disliked a reply: reason tags, a short free text and a submit button, on a
/// card over the dimmed page. Submitting with at least one reason emits `feedbackSubmitted` and
/// closes; the close button and a press beside the card close without it. The caller shows it.
class FeedbackDialog : public OverlayDialog {
    Q_OBJECT
public:
    static constexpr int kMaxCommentLength = 120;

    FeedbackDialog(QWidget* parent, const QString& title, const QStringList& reasons);
    ~FeedbackDialog() override;

    /// The message the feedback is about, carried for the caller; 0 until set.
    void setMessageElementId(qint64 elementId) { m_messageElementId = elementId; }
    qint64 messageElementId() const { return m_messageElementId; }

    QWidget* panel() const { return m_panel; }
    QList<TagButton*> tags() const { return m_tags; }
    QTextEdit* textEdit() const { return m_textEdit; }
    QLabel* counter() const { return m_counter; }
    QPushButton* submitButton() const { return m_submitButton; }
    QPushButton* closeButton() const { return m_closeButton; }
    QWidget* tagsContainer() const { return m_tagsContainer; }
    double layoutScale() const { return m_scale; }
    /// The picture behind the submit button: brighter once a reason is checked.
    QString submitImage() const;

signals:
    void feedbackSubmitted(const QStringList& selectedItems, const QString& comment);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildUi();
    void buildTitleRow();
    void buildReasonsSection();
    void buildTextSection();
    void applyScale();
    void layoutTags(int textPixels);
    void updateSubmitButton();
    void updateCounter();
    void onTextChanged();
    void onSubmit();

    QWidget* m_panel = nullptr;
    QVBoxLayout* m_mainLayout = nullptr;
    QSpacerItem* m_topSpacer = nullptr;
    QSpacerItem* m_middleSpacer = nullptr;
    QWidget* m_titleRow = nullptr;
    QLabel* m_titleLabel = nullptr;
    QPushButton* m_closeButton = nullptr;
    QWidget* m_reasonsSection = nullptr;
    QLabel* m_reasonsHeading = nullptr;
    QWidget* m_tagsContainer = nullptr;
    QList<TagButton*> m_tags;
    QWidget* m_textSection = nullptr;
    QLabel* m_textHeading = nullptr;
    QWidget* m_editBox = nullptr;
    QTextEdit* m_textEdit = nullptr;
    QLabel* m_counter = nullptr;
    QPushButton* m_submitButton = nullptr;
    QString m_lastAcceptedText;
    int m_lastCursorPosition = 0;
    int m_preeditLength = 0;
    int m_acceptedLength = 0;
    bool m_composing = false;
    QString m_title;
    QStringList m_reasons;
    double m_scale = 1.0;
    int m_cornerRadius = 20;
    qint64 m_messageElementId = 0;
};

}
